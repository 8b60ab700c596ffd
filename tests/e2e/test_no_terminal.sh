# Without a terminal on standard input the program says so in one line, in
# the user's language, and exits 1.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

cases=(
  'LANG=C.UTF-8|Standard input is not a terminal. Please start domavex in a terminal, without redirecting its input.'
  'LANG=C.UTF-8 LANGUAGE=de|Die Standardeingabe ist kein Terminal. Bitte starten Sie domavex in einem Terminal, ohne die Eingabe umzuleiten.'
)
for case in "${cases[@]}"; do
  settings=${case%%|*} line=${case#*|}
  # shellcheck disable=SC2086 # the settings are words on purpose
  env -u LC_ALL $settings "$E2E_PROGRAM" </dev/null >"$E2E_WORKDIR/out" 2>"$E2E_WORKDIR/err"
  code=$?
  [ "$code" = 1 ] || e2e_fail "$settings: exit code $code, expected 1"
  [ "$(cat "$E2E_WORKDIR/err")" = "domavex: $line" ] ||
    e2e_fail "$settings: standard error is '$(cat "$E2E_WORKDIR/err")'"
  [ ! -s "$E2E_WORKDIR/out" ] || e2e_fail "$settings: wrote to standard output: $(cat "$E2E_WORKDIR/out")"
done
echo "PASS"
