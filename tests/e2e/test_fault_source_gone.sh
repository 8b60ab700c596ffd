#!/usr/bin/env bash
# The source changes after the form accepted it and before the run. Removed:
# "Runtime error 2", exit 2 (21 when a directory took its place), and the
# old target is left as it was. Cut
# short: the run converts what is there, and its window shows that size
# and that count. An encrypted source cut below its header is refused as a
# foreign file and no plain file is written.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
cd "$E2E_WORKDIR" || exit 1
head -c 20000 /dev/urandom >original.bin
echo "alter Inhalt" >alt.txt

# Reference encryptions of the whole source: automatic and direct entry.
e2e_start_form
cp original.bin quelle.bin
e2e_encrypt_form quelle.bin voll.zul
e2e_wait_for "Noch eine Datei ver- oder entschlüsseln? j" 30
e2e_keys j
e2e_wait_for "Datei ver- oder entschlüsseln (V/E)"
e2e_keys v quelle.bin Enter direkt.zul Enter
e2e_wait_for "Eingabe des Verfahrens"
e2e_keys d
e2e_wait_for "Eingabe der Kodierungsart"
e2e_keys a 3
e2e_wait_for "Noch eine Datei ver- oder entschlüsseln? j" 30

# Encrypting, the source removed behind page 2.
cp alt.txt ziel.zul
e2e_keys j
e2e_wait_for "Datei ver- oder entschlüsseln (V/E)"
e2e_keys v quelle.bin Enter ziel.zul Enter
e2e_wait_for "Eingabe des Verfahrens"
rm quelle.bin
e2e_keys a
e2e_wait_for "Eingabe der Kodierungsart"
e2e_keys a 3
e2e_expect_end "removed source" 2 "Runtime error 2"
cmp -s ziel.zul alt.txt || e2e_fail "removed source: the old target was changed"
e2e_tmux kill-server

# Encrypting, the source replaced by a directory behind page 2.
e2e_start_form
cp original.bin quelle.bin
e2e_keys v quelle.bin Enter ziel.zul Enter
e2e_wait_for "Eingabe des Verfahrens"
rm quelle.bin
mkdir quelle.bin
e2e_keys a
e2e_wait_for "Eingabe der Kodierungsart"
e2e_keys a 3
e2e_expect_end "source now a directory" 21 "Runtime error 21"
cmp -s ziel.zul alt.txt || e2e_fail "source now a directory: the old target was changed"
rmdir quelle.bin
e2e_tmux kill-server

# Encrypting, the source cut to 1000 bytes behind page 2.
e2e_start_form
cp original.bin quelle.bin
e2e_keys v quelle.bin Enter kurz.zul Enter
e2e_wait_for "Eingabe des Verfahrens"
truncate -s 1000 quelle.bin
e2e_keys a
e2e_wait_for "Eingabe der Kodierungsart"
e2e_keys a 3
e2e_wait_screen "Verschlüsselung Beendet!"
grep -qE "Größe der zu verschlüsselnden Datei: +1000 " <<<"$E2E_SCREEN" ||
  e2e_fail "cut source: the run window does not show the size it converts"
grep -qE "Anzahl der Verschlüsselten Zeichen: +1000 " <<<"$E2E_SCREEN" ||
  e2e_fail "cut source: the count is not 1000"
e2e_wait_for "Noch eine Datei ver- oder entschlüsseln? j"
[ "$(stat -c %s kurz.zul)" = 1080 ] || e2e_fail "cut source: the target is not 1080 bytes"
e2e_expect_prefix "cut source" kurz.zul voll.zul
cmp -s quelle.bin <(head -c 1000 original.bin) || e2e_fail "cut source: the source was changed"

# Decrypting a direct-entry file, removed behind page 3.
decrypt_direct() {
  e2e_keys j
  e2e_wait_for "Datei ver- oder entschlüsseln (V/E)"
  e2e_keys e zurueck.bin Enter "$1" Enter
  e2e_wait_for "Eingabe der Kodierungsart"
}
cp alt.txt zurueck.bin
cp direkt.zul d1.zul
decrypt_direct d1.zul
truncate -s 580 d1.zul
e2e_keys a 3
e2e_wait_for "Noch eine Datei ver- oder entschlüsseln? j" 30
cmp -s zurueck.bin <(head -c 500 original.bin) || e2e_fail "cut encrypted file: not the first 500 bytes"

cp alt.txt zurueck.bin
cp direkt.zul d2.zul
decrypt_direct d2.zul
truncate -s 40 d2.zul
e2e_keys a 3
e2e_wait_for "Falsche Datei"
e2e_keys Enter
e2e_wait_for "Noch eine Datei ver- oder entschlüsseln? j" 30
cmp -s zurueck.bin alt.txt || e2e_fail "encrypted file cut below its header: the plain file was changed"

cp direkt.zul d3.zul
decrypt_direct d3.zul
rm d3.zul
e2e_keys a 3
e2e_expect_end "removed encrypted file" 2 "Runtime error 2"
cmp -s zurueck.bin alt.txt || e2e_fail "removed encrypted file: the plain file was changed"
echo "PASS"
