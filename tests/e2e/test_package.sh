#!/usr/bin/env bash
# The Debian package as a packager builds it (make package, without the
# tests), checked as Debian checks one and run without installing it:
# lintian shows no tag but the documented override, every program is
# hardened and stripped, the manual pages (English and German) and the
# changelog are compressed with gzip -9n, zul's bash completion is where
# bash-completion looks, the German message catalogue where gettext looks,
# and the programs unpacked into a private root find their help file and
# catalogue there. Nothing is installed on the host and no package
# database is touched.
# Usage: test_package.sh <path-to-domavex> <build-dir> (the packaged program
# is under test; the package is built in <build-dir>/package-test)
source "$(dirname "$0")/lib.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)
e2e_init "$@"
package_build=$E2E_BUILD_DIR/package-test
unpacked=$(mktemp -d "${TMPDIR:-/tmp}/domavex-package.XXXXXX")
trap 'e2e_cleanup; rm -rf "$unpacked"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

make -C "$root" package PACKAGE_BUILD="$package_build" >"$package_build.log" 2>&1 ||
  { cat "$package_build.log"; fail "make package"; }
debs=("$package_build"/domavex_2.01_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "make package made ${debs[*]}"
deb=${debs[0]}

# --- built without the test tools ---
! grep -qE '^(GTest_DIR|DOMAVEX_TMUX):' "$package_build/CMakeCache.txt" ||
  fail "the package build looked for GoogleTest or tmux"

# --- lintian: nothing but the overridden German word ---
tags=$(lintian -I --pedantic --fail-on error,warning,info,pedantic "$deb" 2>/dev/null) ||
  fail "lintian failed: $tags"
[ -z "$tags" ] || fail "lintian reports:"$'\n'"$tags"
others=$(lintian -I --pedantic --show-overrides "$deb" 2>/dev/null | grep '^O: ' |
  grep -vxE 'O: domavex: spelling-error-in-binary Programm Program \[usr/bin/[a-z]+\]')
[ -z "$others" ] || fail "lintian overrides more than the German word:"$'\n'"$others"

# --- control fields ---
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Maintainer) =~ ^DOMAVEX\ developers\ \<[^@\ ]+@[^@\ ]+\.[a-z]+\>$ ]] ||
  fail "Maintainer is '$(field Maintainer)'"
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
[ "$(sort <<<"$depends" | uniq -d)" = "" ] || fail "a library is named twice in Depends: $(field Depends)"
for library in libc6 libncursesw6; do
  grep -qx "$library" <<<"$depends" || fail "Depends lacks $library: $(field Depends)"
done
field Depends | grep -q "libncursesw6 (>= " || fail "Depends gives no version: $(field Depends)"

# --- the files, unpacked into a private root ---
dpkg-deb -x "$deb" "$unpacked" || fail "dpkg-deb -x $deb"
doc=$unpacked/usr/share/doc/domavex
programs=(domavex)
[ ! -e "$unpacked/usr/bin/zul" ] || programs+=(zul)
files=(usr/share/domavex/hilfdoma usr/share/doc/domavex/README usr/share/doc/domavex/copyright
  usr/share/doc/domavex/changelog.gz usr/share/lintian/overrides/domavex
  usr/share/locale/de/LC_MESSAGES/domavex.mo)
for program in "${programs[@]}"; do
  files+=("usr/bin/$program" "usr/share/man/man1/$program.1.gz" "usr/share/man/de/man1/$program.1.gz")
done
[ ! -e "$unpacked/usr/bin/zul" ] || files+=(usr/share/bash-completion/completions/zul)
for f in "${files[@]}"; do [ -f "$unpacked/$f" ] || fail "the package lacks /$f"; done
for f in usr/bin/hilfdoma usr/share/doc/domavex/README.md usr/share/doc/domavex/LICENSE; do
  [ ! -e "$unpacked/$f" ] || fail "the package holds /$f"
done

for program in "${programs[@]}"; do
  for tree in "" de/; do
    gzip -9n -c "$root/doc/$tree$program.1" | cmp -s - "$unpacked/usr/share/man/${tree}man1/$program.1.gz" ||
      fail "doc/$tree$program.1 is not packaged compressed with gzip -9n"
  done
done
[ ! -e "$unpacked/usr/bin/zul" ] ||
  cmp -s "$root/completion/zul.bash" "$unpacked/usr/share/bash-completion/completions/zul" ||
  fail "the package's completion for zul is not completion/zul.bash"
gzip -9n -c "$root/packaging/changelog" | cmp -s - "$doc/changelog.gz" ||
  fail "the changelog is not compressed with gzip -9n"
[ "$(zcat "$doc/changelog.gz" | dpkg-parsechangelog -l- -S Version)" = 2.01 ] ||
  fail "the changelog's latest entry is not 2.01"
[ "$(head -1 "$doc/copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "the copyright file is not machine-readable"

# --- every program hardened and stripped ---
for program in "${programs[@]}"; do
  binary=$unpacked/usr/bin/$program
  # Debian 12's C start files carry no CET note, so no program can show
  # control-flow protection there; the rest must all be there.
  report=$(hardening-check --nocfprotection "$binary") || fail "hardening-check $program:"$'\n'"$report"
  for check in "Position Independent Executable" "Stack protected" "Fortify Source functions" \
    "Read-only relocations" "Immediate binding"; do
    grep -q "^ $check: yes" <<<"$report" || fail "hardening-check $program:"$'\n'"$report"
  done
  sections=$(readelf -SW "$binary" | grep -oE '\.(comment|symtab|debug_[a-z]+)' | sort -u | tr '\n' ' ')
  [ -z "$sections" ] || fail "$program is not stripped: it has $sections"
done

# --- the unpacked program in tmux, from an empty directory ---
# The help file can only come from the unpacked tree: none is beside the
# program, and the working directory is empty.
E2E_PROGRAM=$unpacked/usr/bin/domavex
rm -f "$E2E_WORKDIR/hilfdoma"
e2e_start
e2e_expect_help_on_f1
e2e_tmux kill-server
e2e_expect_german_help "$unpacked/usr/bin"

# Without the unpacked tree's help file there is none, whatever the host has.
rm "$unpacked/usr/share/domavex/hilfdoma"
e2e_start
e2e_expect_no_help_file
echo "PASS: the package is lintian-clean, hardened and stripped, and runs unpacked"
