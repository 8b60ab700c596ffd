#!/usr/bin/env bash
# The Debian package: built with make package, installed with dpkg, the
# installed program run from an empty directory (so the help file must come
# from /usr/share/domavex) up to the help window and an orderly end, and the
# package removed again.
# Usage: test_package.sh <path-to-domavex> <build-dir> (the installed
# program is under test; the build's is not used)
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${2:-$root/build}

if [ "$(id -u)" != 0 ] || ! command -v dpkg >/dev/null; then
  echo "SKIP: installing a package needs root and dpkg"
  exit 0
fi

work=$(mktemp -d)
cleanup() {
  dpkg -s domavex >/dev/null 2>&1 && dpkg -r domavex >/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

make -C "$root" package >"$work/package.log" 2>&1 || { cat "$work/package.log"; fail "make package"; }
deb=$(ls "$root"/build-package/domavex_2.01_*.deb)
dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i $deb"; }

files=(/usr/bin/domavex /usr/share/domavex/hilfdoma /usr/share/man/man1/domavex.1
  /usr/share/doc/domavex/LICENSE)
[ -f "$root/README.md" ] && files+=(/usr/share/doc/domavex/README.md)
for f in "${files[@]}"; do [ -f "$f" ] || fail "the package did not install $f"; done
[ -x /usr/bin/domavex ] || fail "/usr/bin/domavex is not executable"
/usr/bin/zul --version | grep -q '^zul ' || fail "/usr/bin/zul does not run"
[ ! -e /usr/bin/hilfdoma ] || fail "a help file beside the executable would hide the data directory"

# --- the installed program in tmux, 80 x 25, from an empty directory ---
source "$root/tests/e2e/lib.sh"
e2e_init /usr/bin/domavex "$build_dir"
trap 'e2e_cleanup; cleanup' EXIT
# The help file must come from /usr/share/domavex, not from the working
# directory: without it a STOP box naming "hilfdoma" stands before page 1.
rm -f "$E2E_WORKDIR/hilfdoma"
e2e_start
e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
e2e_keys Enter
e2e_wait_for "Datei ver- oder entschlüsseln (V/E)"
e2e_keys F1
e2e_wait_for "Ende=ESC"
e2e_keys Escape
e2e_wait_gone "Ende=ESC"
e2e_keys Escape
e2e_wait_for "Eingaben der Seite überprüfen ?"
e2e_keys n
status=$(e2e_wait_exit)
[ "$status" = 0 ] || e2e_fail "exit code $status, expected 0"
e2e_tmux kill-server

# --- removal ---
dpkg -r domavex >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r domavex"; }
for f in "${files[@]}"; do [ ! -e "$f" ] || fail "$f is left after dpkg -r"; done
[ ! -e /usr/share/domavex ] || fail "/usr/share/domavex is left after dpkg -r"
echo "PASS: package installs, runs from /usr and removes cleanly"
