#!/usr/bin/env bash
# A target that has lost its last name during the run (its directory
# removed, or another file moved onto its name) has lost its bytes: the
# run ends as a failed file operation, "Runtime error 2", exit code 2, with
# the terminal given back. A target that was only renamed keeps its bytes
# under the new name, and the run ends as usual.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
cd "$E2E_WORKDIR" || exit 1
e2e_zero_sources
printf 'anders' >anders.zul
cp anders.zul anders.orig

start_run() {
  e2e_start_logged
  e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
  e2e_keys Enter
  e2e_encrypt_form gross.bin "$1"
  e2e_wait_run
}

stop_run() {
  e2e_keys x
  e2e_wait_for "Verschlüsselung Beenden? j"
  e2e_keys j
}

e2e_reference_encryption null.bin null.zul

mkdir d
start_run d/t.zul
rm -r d
stop_run
e2e_expect_end "the directory removed" 2 "Runtime error 2"
[ ! -e d ] || e2e_fail "the directory removed: it is there again"
e2e_tmux kill-server

start_run t.zul
mv anders.zul t.zul
stop_run
e2e_expect_end "another file moved onto the name" 2 "Runtime error 2"
cmp -s t.zul anders.orig || e2e_fail "another file moved onto the name: that file was changed"
e2e_tmux kill-server

start_run alt.zul
mv alt.zul neu.zul
stop_run
e2e_wait_for "Noch eine Datei ver- oder entschlüsseln? j"
e2e_keys n
e2e_expect_end "the target renamed" 0
[ ! -e alt.zul ] || e2e_fail "the target renamed: the old name is there again"
e2e_expect_zeros_encrypted "the target renamed" neu.zul null.zul
echo "PASS"
