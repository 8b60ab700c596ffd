# The title screen in a real terminal: frames, texts and colours, then any
# key ends the program with exit code 0. Under each kind of terminal, with
# the colours it can show.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# TERM, then the colours of: the title window's inside (black on light
# grey), the box's text (bright white on blue) and the box's frame (light
# grey on blue).
check_title() {
  local term=$1 inside=$2 text=$3 frame=$4
  e2e_start "$term"
  e2e_wait_row 17 "WEITER MIT BELIEBIGER TASTE"
  e2e_row 17 | grep -qF "║              WEITER MIT BELIEBIGER TASTE" ||
    e2e_fail "$term: row 17 is '$(e2e_row 17)'"
  e2e_row 1 | grep -qx "┌─*DOMAVEX 2.01─*┐" || e2e_fail "$term: row 1 is '$(e2e_row 1)'"
  e2e_row 25 | grep -qx "└─*┘" || e2e_fail "$term: row 25 is '$(e2e_row 25)'"
  e2e_row 5 | grep -qx "│   ╔═*DOMAVEX 2.01═*╗    │" || e2e_fail "$term: row 5 is '$(e2e_row 5)'"
  e2e_row 18 | grep -qx "│   ╚═*╝    │" || e2e_fail "$term: row 18 is '$(e2e_row 18)'"
  e2e_screen | grep -qF "Entschlüsselung" || e2e_fail "$term: umlauts are not shown"
  e2e_expect_colours 10 2 "$inside"
  e2e_expect_colours 17 20 "$text"
  e2e_expect_colours 17 5 "$frame"
  e2e_leave_title x
  e2e_expect_exit_zero "$term after a key"
  e2e_tmux kill-server
}

# 256 colours: the VGA colours' nearest entries (black 16, light grey
# 248, white 231, blue 19); 8 colours: the terminal's own.
check_title tmux-256color "38;5;16 48;5;248" "38;5;231 48;5;19" "38;5;248 48;5;19"
check_title xterm-256color "38;5;16 48;5;248" "38;5;231 48;5;19" "38;5;248 48;5;19"
check_title screen "30 47" "37 44 bold" "37 44"
check_title linux "30 47" "37 44 bold" "37 44"
check_title vt100 "39 49 reverse" "39 49 bold" "39 49"
# NO_COLOR asks for the monochrome look whatever the terminal can show;
# set but empty it asks for nothing.
NO_COLOR=1 check_title tmux-256color "39 49 reverse" "39 49 bold" "39 49"
NO_COLOR= check_title tmux-256color "38;5;16 48;5;248" "38;5;231 48;5;19" "38;5;248 48;5;19"
# No locale chosen (C) falls back to C.UTF-8: still frames and umlauts.
E2E_LANG=C check_title tmux-256color "38;5;16 48;5;248" "38;5;231 48;5;19" "38;5;248 48;5;19"
echo "PASS"
