#!/usr/bin/env bash
# A direct-entry file asks for its coding type; the third wrong entry
# empties the encrypted file and ends the program with exit code 0.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
cd "$E2E_WORKDIR" || exit 1
printf 'Nur mit der richtigen Kodierungsart zu lesen.\n' >brief.txt

e2e_start
e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
e2e_keys Enter
e2e_wait_for "Datei ver- oder entschlüsseln (V/E)"
e2e_keys v "brief.txt" Enter "brief.zul" Enter
e2e_wait_for "Eingabe des Verfahrens"
e2e_keys d
e2e_wait_for "Eingabe der Kodierungsart"
e2e_keys a 3
e2e_wait_for "Noch eine Datei ver- oder entschlüsseln? j" 30
[ "$(stat -c %s brief.zul)" -gt 80 ] || e2e_fail "nothing was encrypted"

e2e_keys j
e2e_wait_for "Datei ver- oder entschlüsseln (V/E)"
e2e_keys e "zurueck.txt" Enter "brief.zul" Enter
e2e_wait_for "Eingabe der Kodierungsart"
for wrong in 1 2; do
  e2e_keys a "$wrong"
  e2e_wait_for "Die eingegebene Kodierungsart ist nicht korrekt!"
  e2e_keys Enter
  e2e_poll 5 sh -c "! tmux -L '$E2E_SOCKET' capture-pane -p -t e2e | grep -qF 'nicht korrekt'" ||
    e2e_fail "the warning did not close"
done
e2e_keys a 4
e2e_wait_for "Die eingegebene Kodierungsart war 3x nicht korrekt!"
[ "$(stat -c %s brief.zul)" -gt 80 ] || e2e_fail "the file was emptied before the key"
e2e_keys Enter
e2e_expect_exit_zero
[ -f brief.zul ] && [ ! -s brief.zul ] || e2e_fail "the encrypted file was not emptied"
[ ! -e zurueck.txt ] || e2e_fail "a plain file was created"
echo "PASS: three wrong coding types empty the file and end the program"
