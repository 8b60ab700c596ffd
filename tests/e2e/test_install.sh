#!/usr/bin/env bash
# cmake --install into a prefix the build was not configured for, the tree
# then moved elsewhere: the installed program, started from an empty
# directory, finds its help file in the tree beside it and shows the help
# on F1, and both programs speak German from the tree's catalogue. A
# stripped install carries no .comment note.
# Usage: test_install.sh <path-to-domavex> <build-dir> (the build's install
# is under test)
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
trees=$(mktemp -d "${TMPDIR:-/tmp}/domavex-install.XXXXXX")
trap 'e2e_cleanup; rm -rf "$trees"' EXIT

cmake --install "$E2E_BUILD_DIR" --prefix "$trees/installed" >"$trees/install.log" 2>&1 ||
  { cat "$trees/install.log"; e2e_fail "cmake --install"; }
mv "$trees/installed" "$trees/moved"
tree=$trees/moved
for f in bin/domavex share/domavex/hilfdoma share/man/man1/domavex.1.gz share/man/de/man1/domavex.1.gz \
  share/doc/domavex/README share/doc/domavex/copyright share/doc/domavex/changelog.gz \
  share/bash-completion/completions/zul share/locale/de/LC_MESSAGES/domavex.mo; do
  [ -f "$tree/$f" ] || e2e_fail "the install lacks $f"
done
# The lintian override is the package's alone; no help file lies beside the
# program, so it can only be the tree's.
[ ! -e "$tree/share/lintian" ] || e2e_fail "a plain install holds the lintian override"
[ ! -e "$tree/bin/hilfdoma" ] || e2e_fail "a help file was installed beside the program"

E2E_PROGRAM=$tree/bin/domavex
rm -f "$E2E_WORKDIR/hilfdoma"
e2e_start
e2e_expect_help_on_f1
e2e_expect_german_help "$tree/bin"

cmake --install "$E2E_BUILD_DIR" --prefix "$trees/stripped" --strip >"$trees/install.log" 2>&1 ||
  { cat "$trees/install.log"; e2e_fail "cmake --install --strip"; }
sections=$(readelf -SW "$trees/stripped/bin/domavex" | grep -oE '\.(comment|symtab|debug_[a-z]+)' | sort -u)
[ -z "$sections" ] || e2e_fail "the stripped install keeps" $sections
echo "PASS: an install anywhere, moved anywhere, finds its help file and its catalogue"
