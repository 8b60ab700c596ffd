#!/usr/bin/env bash
# Devices as source and target. The program's own terminal (/dev/tty,
# /dev/stdin) is refused as a source at the form's test open with the STOP
# box and error number 16, and as a target with "Runtime error 16" before
# a byte reaches it. Another terminal that gives nothing keeps the run
# waiting with its window drawn and keys heard; what it gives is
# converted. /dev/zero and /dev/urandom are endless sources that a key
# stops; /dev/null takes a whole run.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
cd "$E2E_WORKDIR" || exit 1
printf 'Hallo\n' >hallo.txt
head -c 1000 /dev/zero >null.bin
e2e_random_source daten.bin 300000

# The references: "Hallo" and 1000 zero bytes, encrypted whole.
e2e_start_form
e2e_encrypt_form hallo.txt hallo.zul
e2e_wait_for "Noch eine Datei ver- oder entschlüsseln? j" 30
e2e_keys j
e2e_encrypt_form null.bin null.zul
e2e_wait_for "Noch eine Datei ver- oder entschlüsseln? j" 30
e2e_keys n
e2e_expect_end "references" 0
e2e_tmux kill-server

# The program's own terminal as source, for encrypting and for decrypting.
for name in /dev/tty /dev/stdin; do
  e2e_start_form
  e2e_keys v
  e2e_wait_for "Name der zu verschlüsselenden Datei"
  e2e_keys "$name" Enter
  e2e_wait_for "IOResult = 16"
  e2e_keys Enter
  e2e_wait_gone "IOResult"
  e2e_end_from_form
  e2e_expect_end "$name as source" 0
  e2e_tmux kill-server
done
e2e_start_form
e2e_keys e
e2e_wait_for "Name der verschlüsselten Datei"
e2e_keys klar.txt Enter /dev/tty Enter
e2e_wait_for "IOResult = 16"
e2e_keys Enter
e2e_wait_gone "IOResult"
e2e_end_from_form
e2e_expect_end "/dev/tty as encrypted file" 0
[ ! -e klar.txt ] || e2e_fail "/dev/tty as encrypted file: a plain file was made"
e2e_tmux kill-server

# The program's own terminal as target: everything the terminal is sent
# is logged, and the header is not among it.
e2e_start_form
e2e_tmux pipe-pane -t e2e -o "cat >>'$E2E_WORKDIR/ausgabe.log'"
e2e_encrypt_form daten.bin /dev/tty
e2e_expect_end "/dev/tty as target" 16 "Runtime error 16"
e2e_tmux pipe-pane -t e2e
[ -s ausgabe.log ] || e2e_fail "/dev/tty as target: nothing was logged"
if LC_ALL=C grep -qa $'ZUL\x02' ausgabe.log; then e2e_fail "/dev/tty as target: the header reached the terminal"; fi
e2e_tmux kill-server

# Another terminal, silent at first: the run waits for it and hears keys.
e2e_start_form
e2e_tmux new-window -d -t e2e: -n quelle "exec sleep 600"
other=$(e2e_tmux display -p -t e2e:quelle '#{pane_tty}')
e2e_encrypt_form "$other" ziel.zul
e2e_wait_run
e2e_wait_for "Unterbrechung mit beliebiger Taste"
e2e_keys x
e2e_wait_for "Verschlüsselung Beenden? j"
e2e_keys n
e2e_wait_gone "Verschlüsselung Beenden?"
e2e_tmux send-keys -t e2e:quelle Hallo Enter
e2e_poll "$E2E_TIMEOUT" sh -c "tmux -L '$E2E_SOCKET' capture-pane -p -t e2e | grep -qE 'Zeichen: +6 '" ||
  e2e_fail "another terminal: the count does not show the 6 bytes it gave"
e2e_stop_run
e2e_keys n
e2e_expect_end "another terminal as source" 0
cmp -s ziel.zul hallo.zul || e2e_fail "another terminal: the target is not the encryption of what it gave"
e2e_tmux kill-server

# Endless sources, stopped by a key.
e2e_start_form
e2e_encrypt_form /dev/zero null-ziel.zul
e2e_wait_run
e2e_stop_run
[ "$(stat -c %s null-ziel.zul)" = $((80 + E2E_STOPPED_COUNT)) ] ||
  e2e_fail "/dev/zero: the target holds $(stat -c %s null-ziel.zul) bytes, the count was $E2E_STOPPED_COUNT"
e2e_expect_zeros_encrypted "/dev/zero" null-ziel.zul null.zul
e2e_keys j
e2e_encrypt_form /dev/urandom zufall.zul
e2e_wait_run
e2e_stop_run
[ "$(stat -c %s zufall.zul)" = $((80 + E2E_STOPPED_COUNT)) ] ||
  e2e_fail "/dev/urandom: the target holds $(stat -c %s zufall.zul) bytes, the count was $E2E_STOPPED_COUNT"
cmp -s -n 80 zufall.zul null.zul || e2e_fail "/dev/urandom: the target does not begin with the header"

# /dev/null takes a whole run.
e2e_keys j
e2e_encrypt_form daten.bin /dev/null
e2e_wait_for "Noch eine Datei ver- oder entschlüsseln? j" 30
e2e_keys n
e2e_expect_end "the devices" 0
cmp -s daten.bin original.bin || e2e_fail "the source was changed"
[ -c /dev/null ] || e2e_fail "/dev/null is no device any more"
echo "PASS"
