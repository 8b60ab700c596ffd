#!/usr/bin/env bash
# F1 shows the help of the field, pages forward with PgDn and closes with
# ESC; F2 shows the program information.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

e2e_start
e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
e2e_keys Enter
e2e_wait_for "Datei ver- oder entschlüsseln (V/E)"
e2e_keys F1
e2e_wait_for "Ende=ESC - Vor=PgDn  1/2"
e2e_wait_for "VERARBEITUNGSART"
# The help window spans columns 16 to 68 from row 4.
e2e_row 4 | grep -qF "╔" || e2e_fail "no help frame on row 4"
e2e_keys NPage
e2e_wait_for "Ende=ESC - Zurück=PgUp  2/2"
e2e_wait_for "TASTEN IM FORMULAR"
e2e_keys Escape
e2e_poll 5 sh -c "! tmux -L '$E2E_SOCKET' capture-pane -p -t e2e | grep -qF 'Ende=ESC'" ||
  e2e_fail "ESC did not close the help windows"

e2e_keys F2
e2e_wait_for "DOMAVEX - Dateien verschlüsseln und entschlüsseln"
e2e_wait_for "Ende=ESC - Vor=PgDn  1/2"
e2e_keys Escape
e2e_poll 5 sh -c "! tmux -L '$E2E_SOCKET' capture-pane -p -t e2e | grep -qF 'Ende=ESC'" ||
  e2e_fail "ESC did not close the information"

e2e_keys Escape
e2e_wait_for "Eingaben der Seite überprüfen ? j"
e2e_keys n
e2e_expect_exit_zero
echo "PASS: help and information windows"
