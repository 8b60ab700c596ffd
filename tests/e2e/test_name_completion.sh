#!/usr/bin/env bash
# Tab completes the names of pages 2 and 3 in a real terminal: a name with
# an umlaut, a folder and the folder in it, and the file the run then
# creates is the one completed. Tab on page 1 does nothing.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
cd "$E2E_WORKDIR" || exit 1
printf 'Grüße aus der Datei\n' >"Grüße.txt"
printf 'anderes\n' >"Brief.txt"
mkdir -p akten/2024

e2e_start
e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
e2e_keys Enter
e2e_wait_for "Datei ver- oder entschlüsseln (V/E)"
# Were Tab taken as a character, the one-letter field would end on it and
# refuse it, and the v would only close the notice.
e2e_keys Tab v
e2e_wait_for "Name der zu verschlüsselenden Datei"
e2e_wait_cursor_row 11
e2e_keys G r Tab
e2e_wait_row 11 "Grüße.txt."
# The cursor stands after the name: what is typed next is added to it.
[ "$(e2e_tmux display -p -t e2e '#{cursor_x}')" = $((5 + 9)) ] ||
  e2e_fail "the cursor is in column $(($(e2e_tmux display -p -t e2e '#{cursor_x}') + 1)), expected 15"
e2e_keys Enter
e2e_wait_cursor_row 17
e2e_keys a k Tab
e2e_wait_row 17 "akten/."
e2e_keys 2 Tab
e2e_wait_row 17 "akten/2024/."
e2e_keys g r u s s . z u l Enter
e2e_wait_for "Eingabe des Verfahrens"
e2e_keys a
e2e_wait_for "Eingabe der Kodierungsart"
e2e_keys a 3
e2e_wait_for "Noch eine Datei ver- oder entschlüsseln? j" 30
[ -f akten/2024/gruss.zul ] || e2e_fail "akten/2024/gruss.zul was not created"
[ $(($(stat -c %s akten/2024/gruss.zul) - $(stat -c %s "Grüße.txt"))) -eq 80 ] ||
  e2e_fail "akten/2024/gruss.zul is not the encryption of Grüße.txt"
e2e_keys n
e2e_expect_exit_zero
echo "PASS: Tab completes the names in the form"
