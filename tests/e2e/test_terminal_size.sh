# Terminal sizes: larger shows the screen at the top left, 80 x 24 all but
# the bottom row, smaller a notice until it is made large enough again.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

NOTICE="Bitte das Terminal auf mindestens 80 x 25 Zeichen vergrößern."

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

# Too small at the start; a key typed meanwhile waits for the screen.
e2e_start tmux-256color 60 20
e2e_wait_for "mindestens 80 x 25"
e2e_screen | tr '\n' ' ' | tr -s ' ' | grep -qF "$NOTICE" || e2e_fail "the notice is not whole"
e2e_resize 80 25
e2e_wait_row 17 "WEITER MIT BELIEBIGER TASTE"
e2e_row 1 | grep -qx "┌─*DOMAVEX 2.01─*┐" || e2e_fail "after growing: row 1 is '$(e2e_row 1)'"
e2e_resize 70 25
e2e_wait_for "mindestens 80 x 25"
e2e_keys x
# A negative check needs a span of time: the program must outlive it.
e2e_poll 2 e2e_title_left && e2e_fail "a key typed into the notice reached the program"
e2e_resize 80 25
e2e_leave_title
code=$(e2e_wait_exit)
[ "$code" = 0 ] || e2e_fail "exit code $code, expected 0"
echo "PASS"
