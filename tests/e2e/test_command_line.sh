#!/usr/bin/env bash
# --help and --version answer on standard output with no terminal at all
# (no controlling terminal, no TERM that could be used, input and output not
# terminals); any other argument is ignored and the program starts as
# without one.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
out=$E2E_WORKDIR/out err=$E2E_WORKDIR/err

# Runs the program detached from every terminal; its exit code is printed.
run_detached() {
  TERM=dumb setsid -w "$E2E_PROGRAM" "$@" </dev/null >"$out" 2>"$err"
  echo $?
}

code=$(run_detached --help)
[ "$code" = 0 ] || e2e_fail "--help: exit code $code, expected 0"
[ ! -s "$err" ] || e2e_fail "--help wrote to standard error: $(cat "$err")"
for text in "Usage: domavex" "asked on the screen" "current directory" "beside the executable" \
  "../share/domavex/" "man domavex"; do
  grep -qF -- "$text" "$out" || e2e_fail "--help does not say '$text':"$'\n'"$(cat "$out")"
done
wide=$(grep -E '^.{80,}' "$out" || true)
[ -z "$wide" ] || e2e_fail "--help has lines of 80 columns or more: $wide"

code=$(run_detached --version)
[ "$code" = 0 ] || e2e_fail "--version: exit code $code, expected 0"
[ "$(cat "$out")" = "domavex 2.01" ] || e2e_fail "--version printed '$(cat "$out")'"
[ ! -s "$err" ] || e2e_fail "--version wrote to standard error: $(cat "$err")"

# The first of the two answers; arguments before it are ignored.
run_detached --unknown --version --help >/dev/null
[ "$(cat "$out")" = "domavex 2.01" ] || e2e_fail "--unknown --version --help printed '$(cat "$out")'"

# An answer that cannot be written is no success.
TERM=dumb setsid -w "$E2E_PROGRAM" --help </dev/null >/dev/full 2>/dev/null
code=$?
[ "$code" = 1 ] || e2e_fail "--help into a full disk: exit code $code, expected 1"

# Another argument is ignored: without a terminal the program refuses as it
# does without arguments, and in one it shows its title screen.
code=$(run_detached --frobnicate)
[ "$code" = 1 ] || e2e_fail "--frobnicate without a terminal: exit code $code, expected 1"
[ ! -s "$out" ] || e2e_fail "--frobnicate wrote to standard output: $(cat "$out")"
printf 'exec "%s" --frobnicate extra\n' "$E2E_PROGRAM" >"$E2E_WORKDIR/.run.sh"
e2e_launch tmux-256color 80 25
e2e_wait_row 17 "WEITER MIT BELIEBIGER TASTE"
e2e_leave_title x
e2e_expect_exit_zero "--frobnicate in a terminal"
echo "PASS: --help and --version without a terminal, other arguments ignored"
