# Without a terminal on standard input the program says so and exits 1.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

"$E2E_PROGRAM" </dev/null >"$E2E_WORKDIR/out" 2>"$E2E_WORKDIR/err"
code=$?
[ "$code" = 1 ] || e2e_fail "exit code $code, expected 1"
[ "$(wc -l <"$E2E_WORKDIR/err")" = 1 ] || e2e_fail "standard error is not one line: $(cat "$E2E_WORKDIR/err")"
grep -q "Terminal" "$E2E_WORKDIR/err" || e2e_fail "no word of the terminal: $(cat "$E2E_WORKDIR/err")"
[ ! -s "$E2E_WORKDIR/out" ] || e2e_fail "wrote to standard output: $(cat "$E2E_WORKDIR/out")"
echo "PASS"
