#!/usr/bin/env bash
# make run starts the program in the directory make was run from: a file
# there is encrypted by its bare name and the encrypted file lands beside
# it, while the help file is found beside the executable in the build
# folder.
# Usage: test_make_run.sh <path-to-domavex> <build-dir>
# make run configures and builds a folder of its own, fresh: the build
# folder under test is left alone, as a reconfigure of it for the program
# alone would leave the other tests running stale test programs.
source "$(dirname "$0")/lib.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)
e2e_init "$@"
run_build=$(mktemp -d "${TMPDIR:-/tmp}/domavex-make-run.XXXXXX")
trap 'e2e_cleanup; rm -rf "$run_build"' EXIT
cd "$E2E_WORKDIR" || exit 1
rm -f hilfdoma
printf 'Ein Brief an niemanden.\n' >brief.txt

cat >.run.sh <<SCRIPT
exec make -s -f "$root/Makefile" run BUILD="$run_build" JOBS=4
SCRIPT
e2e_launch tmux-256color 80 25
e2e_wait_for "WEITER MIT BELIEBIGER TASTE" 240
e2e_keys Enter
e2e_wait_for "Datei ver- oder entschlüsseln (V/E)"
e2e_keys F1
e2e_wait_for "VERARBEITUNGSART"
e2e_keys Escape
e2e_wait_gone "VERARBEITUNGSART"
e2e_encrypt_form brief.txt brief.zul
e2e_wait_for "Noch eine Datei ver- oder entschlüsseln? j" 30
e2e_keys n
e2e_expect_exit_zero
[ -f brief.zul ] || e2e_fail "no brief.zul beside brief.txt"
[ $(($(stat -c %s brief.zul) - $(stat -c %s brief.txt))) -eq 80 ] ||
  e2e_fail "brief.zul is not brief.txt encrypted"
[ ! -e "$run_build/brief.zul" ] || e2e_fail "brief.zul was created in the build folder"
echo "PASS: make run starts the program where make runs"
