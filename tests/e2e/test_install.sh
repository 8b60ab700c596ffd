#!/usr/bin/env bash
# cmake --install into a prefix the build was not configured for, the tree
# then moved elsewhere: the installed program, started from an empty
# directory, finds its help file in the tree beside it and shows the help
# on F1, and both programs speak German from the tree's catalogue. A
# stripped install (make install's) carries no symbols.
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
for f in bin/domavex bin/zul share/domavex/hilfdoma share/man/man1/domavex.1 share/man/man1/zul.1 \
  share/man/de/man1/domavex.1 share/man/de/man1/zul.1 share/doc/domavex/README \
  share/bash-completion/completions/zul share/locale/de/LC_MESSAGES/domavex.mo \
  share/mime/packages/domavex.xml; do
  [ -f "$tree/$f" ] || e2e_fail "the install lacks $f"
done
# No help file lies beside the program, so it can only be the tree's.
[ ! -e "$tree/bin/hilfdoma" ] || e2e_fail "a help file was installed beside the program"

E2E_PROGRAM=$tree/bin/domavex
rm -f "$E2E_WORKDIR/hilfdoma"
e2e_start
e2e_expect_help_on_f1
e2e_expect_german_help "$tree/bin"

cmake --install "$E2E_BUILD_DIR" --prefix "$trees/stripped" --strip >"$trees/install.log" 2>&1 ||
  { cat "$trees/install.log"; e2e_fail "cmake --install --strip"; }
for program in domavex zul; do
  sections=$(readelf -SW "$trees/stripped/bin/$program" | grep -oE '\.(symtab|debug_[a-z]+)' | sort -u)
  [ -z "$sections" ] || e2e_fail "the stripped install of $program keeps" $sections
done
echo "PASS: an install anywhere, moved anywhere, finds its help file and its catalogue"
