#!/usr/bin/env bash
# A target that cannot be created ends the run with the system's error
# number: 2 for a directory that does not exist, 21 for a target that is a
# directory. The terminal is given back and nothing else is touched.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
cd "$E2E_WORKDIR" || exit 1
e2e_random_source quelle.bin 20000
mkdir ordner
echo "bleibt" >ordner/inhalt

# Encrypts quelle.bin into the target and expects the program's end.
check_target() {
  local name=$1 target=$2 code=$3
  e2e_start_logged
  e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
  e2e_keys Enter
  e2e_encrypt_form quelle.bin "$target"
  e2e_expect_end "$name" "$code" "Runtime error $code"
  cmp -s quelle.bin original.bin || e2e_fail "$name: the source was changed"
  e2e_tmux kill-server
}

check_target "missing directory" fehlt/ziel.zul 2
[ ! -e fehlt ] || e2e_fail "missing directory: it was created"
check_target "a directory" ordner 21
[ "$(ls ordner)" = inhalt ] && [ "$(cat ordner/inhalt)" = bleibt ] ||
  e2e_fail "a directory: its contents changed"

# Decrypting into a missing directory: the encrypted source stays as it is.
e2e_start_logged
e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
e2e_keys Enter
e2e_encrypt_form quelle.bin quelle.zul
e2e_wait_for "Noch eine Datei ver- oder entschlüsseln? j" 30
cp quelle.zul quelle.zul.vorher
e2e_keys j
e2e_wait_for "Datei ver- oder entschlüsseln (V/E)"
e2e_keys e
e2e_wait_for "Name der zu erstellenden, unverschlüsselten Datei"
e2e_keys fehlt/zurueck.bin Enter quelle.zul Enter
e2e_expect_end "decrypting into a missing directory" 2 "Runtime error 2"
cmp -s quelle.zul quelle.zul.vorher || e2e_fail "decrypting: the encrypted file was changed"
echo "PASS"
