#!/usr/bin/env bash
# A file size limit (ulimit -f) reached during the run is reported like a
# full disk: "Runtime error 101", exit code 101, the terminal given back,
# and the target holds exactly the limit's bytes of the whole encryption.
# The limit's signal, SIGXFSZ, does not kill the program first.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
cd "$E2E_WORKDIR" || exit 1
e2e_random_source quelle.bin 2000000
readonly LIMIT=1000000

e2e_start_logged
e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
e2e_keys Enter
e2e_encrypt_form quelle.bin voll.zul
e2e_wait_for "Noch eine Datei ver- oder entschlüsseln? j" 30
e2e_keys n
e2e_expect_end "reference" 0
e2e_tmux kill-server

E2E_RUN_PREFIX="prlimit --fsize=$LIMIT"
e2e_start_logged
e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
e2e_keys Enter
e2e_encrypt_form quelle.bin ziel.zul
e2e_expect_end "the size limit" 101 "Runtime error 101"
[ "$(stat -c %s ziel.zul)" = "$LIMIT" ] ||
  e2e_fail "the size limit: the target holds $(stat -c %s ziel.zul) bytes, not $LIMIT"
e2e_expect_prefix "the size limit" ziel.zul voll.zul
cmp -s quelle.bin original.bin || e2e_fail "the size limit: the source was changed"
echo "PASS"
