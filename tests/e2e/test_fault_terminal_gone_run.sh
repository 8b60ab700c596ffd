#!/usr/bin/env bash
# The terminal goes away during a run: the program ends within a second
# with the hangup's exit code 129, both when the hangup signal comes (its
# controlling terminal) and when only end of input tells (a terminal that
# is not its controlling one). The target holds only converted bytes.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
cd "$E2E_WORKDIR" || exit 1
e2e_zero_sources

e2e_reference_encryption null.bin null.zul

now_ms() { echo $(($(date +%s%N) / 1000000)); }

check_gone() {
  local name=$1 prefix=$2 pid started took
  e2e_start_detached "$prefix"
  e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
  e2e_keys Enter
  e2e_encrypt_form gross.bin ziel.zul
  e2e_wait_run
  pid=$(e2e_program_pid_here)
  [ -n "$pid" ] || e2e_fail "$name: the program is not running"
  # Field 7 of stat: the controlling terminal, 0 for none.
  [ "$(($(cut -d' ' -f7 "/proc/$pid/stat") != 0))" = "$3" ] ||
    e2e_fail "$name: the terminal is not as meant the controlling one ($3)"
  started=$(now_ms)
  e2e_tmux kill-server
  until e2e_gone "$pid"; do
    [ $(($(now_ms) - started)) -lt 1000 ] || e2e_fail "$name: the program still runs a second after"
    sleep 0.02
  done
  took=$(($(now_ms) - started))
  e2e_poll 5 test -s .exit || e2e_fail "$name: no exit code was noted"
  [ "$(cat .exit)" = 129 ] || e2e_fail "$name: exit code $(cat .exit), expected 129"
  [ ! -s "$E2E_STDERR" ] || e2e_fail "$name: standard error: $(cat "$E2E_STDERR")"
  e2e_expect_zeros_encrypted "$name" ziel.zul null.zul
  echo "$name: ended after $took ms, exit 129, the target holds the header and $(($(stat -c %s ziel.zul) - 80)) converted bytes"
  rm -f ziel.zul
}

check_gone "hangup" "" 1
check_gone "end of input" "setsid -w" 0
echo "PASS"
