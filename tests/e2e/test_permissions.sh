#!/usr/bin/env bash
# A converted file is no more readable than the file it came from: a new
# target takes its source's read and write bits (less the umask), an
# existing one loses every bit its source lacks (execute too), and an
# ordinary 0644 file gives an ordinary 0644 one.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
cd "$E2E_WORKDIR" || exit 1
umask 022
printf 'nur fuer mich\n' >privat.txt && chmod 600 privat.txt
printf 'fuer die Gruppe\n' >gruppe.txt && chmod 640 gruppe.txt
printf 'fuer alle\n' >offen.txt && chmod 644 offen.txt
printf 'alter Inhalt\n' >alt.zul && chmod 777 alt.zul

mode() { stat -c %a "$1"; }
expect_mode() { [ "$(mode "$1")" = "$2" ] || e2e_fail "$1 has mode $(mode "$1"), expected $2"; }

another() {
  e2e_wait_for "Noch eine Datei ver- oder entschlüsseln? j" 30
  e2e_keys j
}
encrypt() {
  e2e_encrypt_form "$1" "$2"
  another
}
decrypt() {
  e2e_wait_for "Datei ver- oder entschlüsseln (V/E)"
  e2e_keys e
  e2e_wait_for "Name der zu erstellenden, unverschlüsselten Datei"
  e2e_keys "$1" Enter "$2" Enter
  another
}

e2e_start
e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
e2e_keys Enter
encrypt privat.txt privat.zul
expect_mode privat.zul 600
decrypt zurueck.txt privat.zul
expect_mode zurueck.txt 600
cmp -s privat.txt zurueck.txt || e2e_fail "the private file did not come back"
encrypt gruppe.txt gruppe.zul
expect_mode gruppe.zul 640
encrypt privat.txt alt.zul
expect_mode alt.zul 600
cmp -s privat.zul alt.zul || e2e_fail "the narrowed target does not hold the encryption"
encrypt offen.txt offen.zul
expect_mode offen.zul 644

e2e_wait_for "Datei ver- oder entschlüsseln (V/E)"
e2e_keys Escape
e2e_wait_for "Eingaben der Seite überprüfen ?"
e2e_keys n
e2e_expect_exit_zero
echo "PASS: targets take their sources' permissions"
