#!/usr/bin/env bash
# SIGTERM, SIGHUP and SIGINT end the program in order, on the form,
# during a run and at its stop question: exit code 128 + signal, nothing on standard error, the
# terminal given back, the source untouched, and the target only the header
# and the bytes converted so far.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
cd "$E2E_WORKDIR" || exit 1
e2e_zero_sources

# The whole encryption of zero bytes to compare with.
e2e_reference_encryption null.bin null.zul

for signal in TERM HUP INT; do
  code=$((128 + $(kill -l "$signal")))

  e2e_start_form
  e2e_keys v gross
  e2e_wait_for "gross"
  kill "-$signal" "$(e2e_program_pid)"
  e2e_expect_end "SIG$signal on the form" "$code"
  e2e_tmux kill-server

  e2e_start_form
  e2e_encrypt_form gross.bin ziel.zul
  e2e_wait_run
  kill "-$signal" "$(e2e_program_pid)"
  e2e_expect_end "SIG$signal during the run" "$code"
  size=$(stat -c %s ziel.zul)
  [ "$size" -lt $((80 + 4 * 1024 * 1024 * 1024)) ] || e2e_fail "SIG$signal: the run had ended"
  e2e_expect_zeros_encrypted "SIG$signal during the run" ziel.zul null.zul
  [ "$(stat -c %s gross.bin)" = $((4 * 1024 * 1024 * 1024)) ] && [ "$(du -k gross.bin | cut -f1)" = 0 ] ||
    e2e_fail "SIG$signal: the source was changed"
  echo "SIG$signal during the run: exit $code, the target holds the header and $((size - 80)) converted bytes"
  rm -f ziel.zul
  e2e_tmux kill-server
done

# While the stop question waits over the run.
e2e_start_form
e2e_encrypt_form gross.bin ziel.zul
e2e_wait_run
e2e_keys x
e2e_wait_for "Verschlüsselung Beenden? j"
kill -TERM "$(e2e_program_pid)"
e2e_expect_end "SIGTERM at the stop question" 143
e2e_expect_zeros_encrypted "SIGTERM at the stop question" ziel.zul null.zul
echo "PASS"
