#!/usr/bin/env bash
# A named pipe given as a file name does not hold the program at its open,
# deaf to keys and signals: as a source with no writer it is an empty file,
# as a target with no reader the run ends with "Runtime error 6" (no such
# device or address), and a writer that stays silent does not keep the run
# from hearing SIGTERM.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
cd "$E2E_WORKDIR" || exit 1
mkfifo rohr
head -c 5000 /dev/urandom >daten.bin
cp daten.bin original.bin

e2e_start_logged
e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
e2e_keys Enter
e2e_encrypt_form rohr ziel.zul
e2e_wait_for "Noch eine Datei ver- oder entschlüsseln? j" 10
[ "$(stat -c %s ziel.zul)" = 80 ] || e2e_fail "the pipe as source: the target is not the header alone"
[ -p rohr ] || e2e_fail "the pipe is gone"

e2e_keys j
e2e_encrypt_form daten.bin rohr
e2e_expect_end "the pipe as target" 6 "Runtime error 6"
cmp -s daten.bin original.bin || e2e_fail "the pipe as target: the source was changed"
[ -p rohr ] || e2e_fail "the pipe is gone"
e2e_tmux kill-server

# A writer that keeps the pipe open but stays silent: the run shows what
# came so far, and SIGTERM still ends it in order.
printf 'Hallo' >hallo.txt
exec 3<>rohr
printf 'Hallo' >&3
e2e_start_logged
e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
e2e_keys Enter
e2e_encrypt_form hallo.txt hallo.zul
e2e_wait_for "Noch eine Datei ver- oder entschlüsseln? j" 10
e2e_keys j
e2e_encrypt_form rohr ziel.zul
e2e_wait_run
e2e_poll "$E2E_TIMEOUT" sh -c "tmux -L '$E2E_SOCKET' capture-pane -p -t e2e | grep -qE 'Zeichen: +5 '" ||
  e2e_fail "the silent pipe: the count does not show the 5 bytes it gave"
kill -TERM "$(e2e_program_pid)"
e2e_expect_end "SIGTERM while the pipe is silent" 143
exec 3>&-
cmp -s ziel.zul hallo.zul || e2e_fail "the silent pipe: the target is not the encryption of what came"
echo "PASS"
