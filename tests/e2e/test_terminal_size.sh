# Terminal sizes: larger shows the screen at the top left, 80 x 24 all but
# the bottom row, smaller a notice until it is made large enough again.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

NOTICE="Bitte vergrößern Sie das Terminal auf mindestens 80 Spalten und 24 Zeilen; erst mit 25 Zeilen ist auch die unterste Zeile zu sehen."

e2e_start tmux-256color 100 30
e2e_wait_row 17 "WEITER MIT BELIEBIGER TASTE"
e2e_row 1 | grep -qx "┌─*DOMAVEX 2.01─*┐ *" || e2e_fail "100 x 30: row 1 is '$(e2e_row 1)'"
e2e_row 25 | grep -qx "└─*┘ *" || e2e_fail "100 x 30: row 25 is '$(e2e_row 25)'"
[ -z "$(e2e_row 26 | tr -d ' ')" ] || e2e_fail "100 x 30: row 26 is not blank"
e2e_tmux kill-server

e2e_start tmux-256color 80 24
e2e_wait_row 17 "WEITER MIT BELIEBIGER TASTE"
e2e_row 1 | grep -qx "┌─*DOMAVEX 2.01─*┐" || e2e_fail "80 x 24: row 1 is '$(e2e_row 1)'"
e2e_row 24 | grep -qx "│ *│" || e2e_fail "80 x 24: row 24 is '$(e2e_row 24)'"
e2e_tmux kill-server

# Too small at the start: keys typed into the notice are dropped, with
# the bell. An Enter there does not dismiss the title nobody saw.
e2e_start tmux-256color 60 20
e2e_wait_for "mindestens 80 Spalten"
e2e_screen | tr '\n' ' ' | tr -s ' ' | grep -qF "$NOTICE" || e2e_fail "the notice is not whole"
e2e_clear_bell
e2e_keys Enter
e2e_poll "$E2E_TIMEOUT" e2e_bell_rang || e2e_fail "no bell for the Enter typed into the notice"
e2e_resize 80 25
e2e_wait_row 17 "WEITER MIT BELIEBIGER TASTE"
e2e_row 1 | grep -qx "┌─*DOMAVEX 2.01─*┐" || e2e_fail "after growing: row 1 is '$(e2e_row 1)'"
# A negative check needs a span of time: the program must outlive it.
e2e_poll 2 e2e_title_left && e2e_fail "an Enter typed into the notice dismissed the title"

# On page 2, a Q, a name and Enter typed while too small: the field keeps
# what it had, and the form goes on where it was.
e2e_keys Enter
e2e_wait_for "Datei ver- oder entschlüsseln (V/E)"
e2e_keys v
e2e_wait_cursor_row 11
e2e_keys a b c
e2e_wait_row 11 "abc."
e2e_resize 70 25
e2e_wait_for "mindestens 80 Spalten"
e2e_clear_bell
e2e_keys Q
e2e_keys neu.txt Enter
e2e_poll "$E2E_TIMEOUT" e2e_bell_rang || e2e_fail "no bell for the keys typed into the notice"
e2e_resize 80 25
field=" abc$(printf '%67s' '' | tr ' ' .) "
e2e_wait_row 11 "$field"
field_changed() { ! e2e_row_has 11 "$field" || ! e2e_cursor_on 11; }
e2e_poll 2 field_changed && e2e_fail "keys typed into the notice reached the field: '$(e2e_row 11)'"
e2e_keys d
e2e_wait_row 11 "abcd."
e2e_keys Escape
e2e_wait_for "Eingaben der Seite überprüfen ?"
e2e_keys n
e2e_expect_exit_zero
echo "PASS"
