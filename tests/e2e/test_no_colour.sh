#!/usr/bin/env bash
# Without colours (NO_COLOR, or a terminal that has none) the field being
# edited stands apart from the screen it is on, and the texts look like
# the screen behind them: the main screen and the windows of pages 4 and
# 5 in normal video, their texts bold, the field and the notices over the
# form in reverse video.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
cd "$E2E_WORKDIR" || exit 1
echo Hallo >klar.txt

check_form() {
  local name=$1
  e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
  e2e_keys Enter
  e2e_wait_for "Datei ver- oder entschlüsseln (V/E)"
  # A notice over the main screen.
  e2e_keys x
  e2e_wait_for "Nur Eingabe V oder E erlaubt."
  e2e_expect_colours 20 25 "39 49 reverse"
  e2e_expect_colours 20 22 "39 49"
  e2e_keys Enter
  e2e_wait_gone "HINWEIS"
  # Page 2: the field being edited, the page texts and the screen.
  e2e_keys v
  e2e_wait_cursor_row 11
  e2e_keys k l
  e2e_wait_row 11 "kl..."
  e2e_expect_colours 11 6 "39 49 reverse"
  e2e_expect_colours 11 40 "39 49 reverse"
  e2e_expect_colours 12 40 "39 49"
  e2e_expect_colours 9 5 "39 49 bold"
  e2e_expect_colours 6 4 "39 49 bold"
  e2e_expect_colours 6 69 "39 49 bold"
  # Page 4: the field in its window.
  e2e_keys a r . t x t Enter ziel.zul Enter
  e2e_wait_for "Eingabe des Verfahrens"
  e2e_wait_cursor_row 7
  e2e_expect_colours 7 56 "39 49 reverse"
  e2e_expect_colours 7 10 "39 49 bold"
  e2e_expect_colours 8 10 "39 49 bold"
  e2e_keys Escape
  e2e_wait_for "Eingaben der Seite überprüfen ?"
  e2e_keys n
  e2e_expect_exit_zero "$name"
  e2e_tmux kill-server
}

NO_COLOR=1 e2e_start tmux-256color
check_form "NO_COLOR"
e2e_start vt100
check_form "vt100"
echo "PASS"
