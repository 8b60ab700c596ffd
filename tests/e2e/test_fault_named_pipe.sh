#!/usr/bin/env bash
# Named pipes. As a source or as the encrypted file a pipe is refused at
# the form's test open with the STOP box and error number 29: it cannot be
# read from its start twice, and a writer waiting at it keeps its stream
# (the test does not open it). As a target it is written: with nobody at
# the other end the run ends with "Runtime error 6"; a reader that reads
# nothing keeps the run waiting, but keys, a resize, SIGTERM and the
# terminal closing are all heard, and a stop leaves in the pipe exactly the
# bytes counted; a reader that goes away early ends the run with
# "Runtime error 32", after a prefix of the encryption.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
# A writer or reader of the pipe that a failure leaves waiting goes too.
trap 'kill $(jobs -p) 2>/dev/null; e2e_cleanup' EXIT
cd "$E2E_WORKDIR" || exit 1
mkfifo rohr
e2e_random_source daten.bin 3000000

# Until the process waits at the pipe's open for its other end (where the
# kernel shows that), so that it is there before the program comes.
at_pipe() { grep -qx wait_for_partner "/proc/$1/wchan" 2>/dev/null; }
wait_at_pipe() { e2e_poll "$E2E_TIMEOUT" at_pipe "$1" || echo "note: process $1 not seen at the pipe"; }

# The pipe's content so far, without waiting for its end.
drain_pipe() { dd iflag=nonblock bs=65536 <&3 >"$1" 2>/dev/null; }

# The whole encryption to compare with.
e2e_start_form
e2e_encrypt_form daten.bin voll.zul
e2e_wait_for "Noch eine Datei ver- oder entschlüsseln? j" 30
e2e_keys n
e2e_expect_end "reference" 0
e2e_tmux kill-server

# Refused as a source and as the encrypted file, with a writer waiting.
for mode in v e; do
  printf 'Hallo' >rohr &
  writer=$!
  wait_at_pipe "$writer"
  e2e_start_form
  e2e_keys "$mode"
  e2e_wait_for "Name der"
  if [ "$mode" = v ]; then
    e2e_keys rohr Enter
  else
    e2e_keys klar.txt Enter rohr Enter
  fi
  e2e_wait_for "IOResult = 29"
  e2e_wait_for "Achtung, Massiver Fehler beim Öffnen der Datei rohr!"
  e2e_keys Enter
  e2e_wait_gone "IOResult"
  e2e_end_from_form
  e2e_expect_end "the pipe as source ($mode)" 0
  [ "$(timeout 10 cat rohr)" = Hallo ] || e2e_fail "the pipe as source ($mode): the writer lost its stream"
  wait "$writer" || e2e_fail "the pipe as source ($mode): the writer failed"
  [ ! -e klar.txt ] || e2e_fail "the pipe as encrypted file: a plain file was made"
  e2e_tmux kill-server
done

# Nobody reads.
e2e_start_form
e2e_encrypt_form daten.bin rohr
e2e_expect_end "the pipe as target, no reader" 6 "Runtime error 6"
e2e_tmux kill-server

# A reader that reads nothing: the run waits, and hears everything. The
# count shows what the pipe took while it waits (tens of KiB), not only
# the blocks it finished.
exec 3<>rohr
e2e_start_form
e2e_encrypt_form daten.bin rohr
e2e_wait_run
e2e_poll "$E2E_TIMEOUT" sh -c "tmux -L '$E2E_SOCKET' capture-pane -p -t e2e | grep -qE 'Zeichen: +[1-9][0-9]{4,} '" ||
  e2e_fail "the waiting pipe: the count does not show what the pipe took"
e2e_keys x
e2e_wait_for "Verschlüsselung Beenden? j"
e2e_keys n
e2e_wait_gone "Verschlüsselung Beenden?"
e2e_resize 40 10
e2e_wait_for "Sie das Terminal"
e2e_resize 80 25
e2e_wait_for "Unterbrechung mit beliebiger Taste"
e2e_stop_run
count=$E2E_STOPPED_COUNT
e2e_keys n
e2e_expect_end "the waiting pipe, stopped" 0
drain_pipe got.bin
[ "$(stat -c %s got.bin)" = $((80 + count)) ] ||
  e2e_fail "the waiting pipe: it holds $(stat -c %s got.bin) bytes, the count was $count"
e2e_expect_prefix "the waiting pipe" got.bin voll.zul
echo "the waiting pipe: stopped with $count bytes counted, and the pipe holds the header and those"
e2e_tmux kill-server

# SIGTERM while the pipe keeps the run waiting.
e2e_start_form
e2e_encrypt_form daten.bin rohr
e2e_wait_run
e2e_poll "$E2E_TIMEOUT" sh -c "tmux -L '$E2E_SOCKET' capture-pane -p -t e2e | grep -qE 'Zeichen: +[1-9]'" ||
  e2e_fail "SIGTERM at the waiting pipe: nothing was counted"
kill -TERM "$(e2e_program_pid)"
e2e_expect_end "SIGTERM at the waiting pipe" 143
drain_pipe got.bin
e2e_expect_prefix "SIGTERM at the waiting pipe" got.bin voll.zul
e2e_tmux kill-server

# The terminal closes while the pipe keeps the run waiting: no orphan.
e2e_start_detached
e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
e2e_keys Enter
e2e_encrypt_form daten.bin rohr
e2e_wait_run
pid=$(e2e_program_pid_here)
[ -n "$pid" ] || e2e_fail "the closing terminal: the program is not running"
e2e_tmux kill-server
e2e_poll "$E2E_TIMEOUT" e2e_gone "$pid" || e2e_fail "the closing terminal: the program lives on"
e2e_poll 5 test -s .exit || e2e_fail "the closing terminal: no exit code was noted"
[ "$(cat .exit)" = 129 ] || e2e_fail "the closing terminal: exit code $(cat .exit), expected 129"
exec 3>&-

# A reader that goes away after 1000 bytes.
head -c 1000 rohr >anfang.bin &
reader=$!
wait_at_pipe "$reader"
e2e_start_form
e2e_encrypt_form daten.bin rohr
e2e_expect_end "the reader gone" 32 "Runtime error 32"
wait "$reader"
[ "$(stat -c %s anfang.bin)" = 1000 ] || e2e_fail "the reader gone: it read $(stat -c %s anfang.bin) bytes"
e2e_expect_prefix "the reader gone" anfang.bin voll.zul
cmp -s daten.bin original.bin || e2e_fail "the source was changed"
[ -p rohr ] || e2e_fail "the pipe is gone"
echo "PASS"
