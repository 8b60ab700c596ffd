#!/usr/bin/env bash
# A file encrypted and decrypted back through the whole form comes back
# byte for byte; the encrypted file is the 80-byte header and one byte for
# every byte of the original.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
cd "$E2E_WORKDIR" || exit 1
{ printf 'Grüße aus der Datei\n\0\377'; head -c 300000 /dev/urandom; } >brief.txt

e2e_start
e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
e2e_keys Enter
e2e_wait_for "Datei ver- oder entschlüsseln (V/E)"
e2e_keys v
e2e_wait_for "Name der zu verschlüsselenden Datei"
e2e_keys "brief.txt" Enter "brief.zul" Enter
e2e_wait_for "Eingabe des Verfahrens"
e2e_keys a
e2e_wait_for "Eingabe der Kodierungsart"
# Nothing is typed while the run goes: a key would stop it.
e2e_keys a 7
e2e_wait_for "Noch eine Datei ver- oder entschlüsseln? j" 30
[ "$(head -c 3 brief.zul)" = "ZUL" ] || e2e_fail "the encrypted file does not begin with ZUL"
[ $(($(stat -c %s brief.zul) - $(stat -c %s brief.txt))) -eq 80 ] ||
  e2e_fail "the encrypted file is not 80 bytes longer"
cmp -s brief.txt <(tail -c +81 brief.zul) && e2e_fail "the encrypted bytes equal the plain ones"

e2e_keys j
e2e_wait_for "Datei ver- oder entschlüsseln (V/E)"
e2e_keys e
e2e_wait_for "Name der zu erstellenden, unverschlüsselten Datei"
e2e_keys "zurueck.txt" Enter "brief.zul" Enter
e2e_wait_for "Noch eine Datei ver- oder entschlüsseln? j" 30
cmp -s brief.txt zurueck.txt || e2e_fail "the decrypted file differs from the original"

e2e_keys n
e2e_expect_exit_zero
echo "PASS: encrypted and decrypted back through the form"
