# The title screen in a real terminal: frames, texts and colours, then any
# key ends the program with exit code 0.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start

e2e_wait_row 17 "WEITER MIT BELIEBIGER TASTE"
e2e_row 17 | grep -qF "║              WEITER MIT BELIEBIGER TASTE" ||
  e2e_fail "row 17 is '$(e2e_row 17)'"
e2e_row 1 | grep -qx "┌─*DOMAVEX 2.01─*┐" || e2e_fail "row 1 is not the title window's top frame: '$(e2e_row 1)'"
e2e_row 25 | grep -qx "└─*┘" || e2e_fail "row 25 is not the bottom frame: '$(e2e_row 25)'"
e2e_row 5 | grep -qF "╔═════" || e2e_fail "row 5 lacks the info box frame: '$(e2e_row 5)'"
e2e_row 5 | grep -qF "DOMAVEX 2.01" || e2e_fail "row 5 lacks the title: '$(e2e_row 5)'"
e2e_screen | grep -qF "Entschlüsselung" || e2e_fail "umlauts are not shown"

# Black on light grey in the title window, bright white on blue in the box.
e2e_expect_colours 10 2 "30 47"
e2e_expect_colours 17 20 "97 44"
e2e_expect_colours 17 5 "37 44"

e2e_keys x
code=$(e2e_wait_exit)
[ "$code" = 0 ] || e2e_fail "exit code $code after a key, expected 0"
echo "PASS"
