#!/usr/bin/env bash
# Under each kind of terminal the function keys, arrows, paging and editing
# keys and ESC reach the form as the right keys, and frames and umlauts show
# as themselves. Each terminal is driven twice: with the keys as tmux sends
# them, and with the bytes the terminal's own terminfo gives them.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
cd "$E2E_WORKDIR" || exit 1
# The name the editing keys below leave in the field of page 2.
printf 'Grüße\n' >"date x"

# The finished field's colours (white on cyan) as each terminal shows them:
# with 256 colours the VGA colours' nearest entries; with screen's eight,
# in xterm's palette, black, which keeps the PC's contrast there; on the
# Linux console, which paints the VGA's palette, as on the PC.
declare -A FIELD_DONE=([tmux-256color]="38;5;231 48;5;37" [xterm-256color]="38;5;231 48;5;37"
  [screen]="30 46" [linux]="37 46 bold" [vt100]="39 49 bold")

DOTS=$(printf '.%.0s' $(seq 64))

check_terminal() {
  local term=$1 mode=$2
  local what="$term ($mode keys)"
  press() { if [ "$mode" = tmux ]; then e2e_keys "$@"; else e2e_send_as "$term" "$@"; fi; }

  echo "-- $what" >&2
  e2e_start "$term"
  e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
  e2e_keys Enter
  e2e_wait_for "Datei ver- oder entschlüsseln (V/E)"

  # Help and information, paged; each key waits for the window before it.
  press F1
  e2e_wait_for "Ende=ESC - Vor=PgDn  1/2"
  e2e_row 4 | grep -qx "║ *╔═* Ende=ESC - Vor=PgDn  1/2═*╗ *║" || e2e_fail "$what: row 4 is '$(e2e_row 4)'"
  press PageDown
  e2e_wait_for " Ende=ESC - Zurück=PgUp  2/2═"
  press PageUp
  e2e_wait_gone "Zurück=PgUp  2/2"
  e2e_screen_has "Ende=ESC - Vor=PgDn  1/2" || e2e_fail "$what: PgUp did not uncover page 1"
  press Escape
  e2e_wait_gone "Ende=ESC"
  press F2
  e2e_wait_for "DOMAVEX - Dateien verschlüsseln und entschlüsseln"
  press Escape
  e2e_wait_gone "Ende=ESC"

  # Page 2: Left at the first cell beeps, then the editing keys.
  e2e_keys v
  e2e_wait_cursor_row 11
  e2e_clear_bell
  press Left
  e2e_poll 5 e2e_bell_rang || e2e_fail "$what: Left at the first cell did not beep"
  e2e_keys d a t e i 1 2
  press Left Left DC IC BSpace Right
  e2e_keys x
  e2e_wait_row 11 "date x"
  [ "$(e2e_row 11)" = "║    date x$DOTS    ║" ] ||
    e2e_fail "$what: the field shows '$(e2e_row 11)', expected 'date x' and full stops"
  press Down
  e2e_wait_cursor_row 17
  e2e_expect_colours 11 6 "${FIELD_DONE[$term]}"
  press Up
  e2e_wait_cursor_row 11

  # F3 asks; yes starts the form again with the mode kept, the names empty.
  press F3
  e2e_wait_for "Eingaben der Seite überprüfen ? j"
  e2e_keys j
  e2e_wait_cursor_row 6
  e2e_keys Enter
  e2e_wait_cursor_row 11
  [ "$(e2e_row 11)" = "║    ${DOTS}......    ║" ] || e2e_fail "$what: page 2 kept '$(e2e_row 11)'"
  e2e_keys "date x" Enter
  e2e_wait_cursor_row 17
  e2e_keys z . z u l Enter
  e2e_wait_for "Wählen Sie das Verschlüsselungsverfahren aus:"
  e2e_keys a
  e2e_wait_for "╔══════════════════Eingabe der Kodierungsart══════════════════╗"
  # The window beneath shows a single frame.
  e2e_row 5 | grep -qx "║ ┌─*Eingabe des Verfahrens─*┐ *║" ||
    e2e_fail "$what: row 5 is '$(e2e_row 5)'"

  # F4 lists the coding types and, unlike a refusal, does not beep.
  e2e_clear_bell
  press F4
  e2e_wait_for "║   A1 A2 A3 A4 A5 A6 A7 A8 A9 "
  e2e_screen_has "═Erlaubte Kodierungsarten═" || e2e_fail "$what: no title on the list"
  ! e2e_bell_rang || e2e_fail "$what: F4 beeped"
  e2e_keys Enter
  e2e_wait_gone "Erlaubte Kodierungsarten"

  # ESC ends the field; no ends the program.
  press Escape
  e2e_wait_for "Eingaben der Seite überprüfen ? j"
  e2e_keys n
  e2e_expect_exit_zero "$what"
  e2e_tmux kill-server
}

for term in tmux-256color xterm-256color screen linux vt100; do
  for mode in tmux terminfo; do check_terminal "$term" "$mode"; done
done
echo "PASS: keys, frames and umlauts under every terminal"
