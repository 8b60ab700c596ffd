#!/usr/bin/env bash
# Resizing the terminal on the form and during a run, down to 40 x 10 and
# back to 80 x 25, and through a burst of sizes: the program goes on, and the screen comes back whole,
# as it was before (in the run, all but the count and the markers, which
# have moved on).
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
cd "$E2E_WORKDIR" || exit 1
e2e_zero_sources

notice_shown() { e2e_screen | tr -d '\n ' | grep -qF "mindestens80Spaltenund24Zeilen"; }
# The screen without the run window's count (row 16) and markers (row 18).
steady_rows() { e2e_screen | sed '16d;18d'; }
same_steady_rows() { [ "$(steady_rows)" = "$1" ]; }
same_screen() { [ "$(e2e_screen)" = "$1" ]; }

# Down to 40 x 10, then back; the screen must come back as CHECK finds it.
shrink_and_grow() {
  local name=$1 check=$2 before=$3
  e2e_resize 40 10
  e2e_poll "$E2E_TIMEOUT" notice_shown || e2e_fail "$name: no notice at 40 x 10"
  e2e_resize 80 25
  e2e_poll "$E2E_TIMEOUT" "$check" "$before" ||
    e2e_fail "$name: the screen did not come back; before it was:
$before"
}

e2e_start_logged
e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
e2e_keys Enter
e2e_encrypt_form null.bin null.zul
e2e_wait_for "Noch eine Datei ver- oder entschlüsseln? j" 30
e2e_keys j
e2e_wait_for "Datei ver- oder entschlüsseln (V/E)"
e2e_keys v gross.b
e2e_wait_for "gross.b"
shrink_and_grow "on the form" same_screen "$(e2e_screen)"
# The form still takes keys where it was.
e2e_keys in Enter ziel.zul Enter
e2e_wait_for "Eingabe des Verfahrens"
e2e_keys a
e2e_wait_for "Eingabe der Kodierungsart"
e2e_keys a 3
e2e_wait_run
shrink_and_grow "during the run" same_steady_rows "$(steady_rows)"
# A burst of sizes without waiting for any of them.
before=$(steady_rows)
for size in 40x10 100x30 79x25 80x24 20x5 120x40 80x25 60x20 81x26 41x11; do
  e2e_resize "${size%x*}" "${size#*x}"
done
e2e_resize 80 25
e2e_poll "$E2E_TIMEOUT" same_steady_rows "$before" || e2e_fail "after a burst of sizes: the screen did not come back"
e2e_row 16 | grep -qE "Anzahl der Verschlüsselten Zeichen: +[0-9]+ " ||
  e2e_fail "during the run: the count row is '$(e2e_row 16)'"
# The run still answers: a key asks whether to stop, Enter says yes.
e2e_keys x
e2e_wait_for "Verschlüsselung Beenden? j"
e2e_keys Enter
e2e_wait_for "Noch eine Datei ver- oder entschlüsseln? j" 30
e2e_keys n
e2e_expect_end "after the resizes" 0
size=$(stat -c %s ziel.zul)
[ "$size" -lt $((80 + 4 * 1024 * 1024 * 1024)) ] || e2e_fail "the run was not stopped"
e2e_expect_zeros_encrypted "the stopped run" ziel.zul null.zul
echo "PASS"
