#!/usr/bin/env bash
# Stopped and continued under a shell with job control (bash, fg): the
# program puts its terminal modes back and shows again exactly the screen
# the user left, whether it was stopped by SIGTSTP (which it hands to the
# shell with the terminal as it found it) or by SIGSTOP (which it cannot
# catch): on the form, in a help window and during a run.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
cd "$E2E_WORKDIR" || exit 1
e2e_zero_sources

# What the program sets, and what a shell gives its commands.
readonly RAW="-isig -icanon -iexten -echo -ixon -icrnl"

start_in_bash() {
  # Without line editing bash reads its lines in the terminal's own line mode.
  printf 'PS1="$ " exec bash --norc --noprofile --noediting -i\n' >"$E2E_WORKDIR/.run.sh"
  e2e_launch tmux-256color 80 25
  e2e_wait_for '$'
  e2e_keys "'$E2E_PROGRAM' 2>'$E2E_WORKDIR/.stderr'" Enter
  e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
  tty_of_pane=$(e2e_tmux display -p -t e2e '#{pane_tty}')
}

modes_are() {
  local modes word
  modes=" $(stty -a -F "$tty_of_pane" | tr -s ' ;\n' '\n\n\n' | tr '\n' ' ') "
  for word in $1; do
    case $modes in *" $word "*) ;; *) return 1 ;; esac
  done
}

# The screen without the rows that a run changes by itself (count, markers).
steady_screen() { e2e_screen | sed "${1:-}"; }
screen_is() { [ "$(steady_screen "$2")" = "$1" ]; }

stop_and_continue() {
  local name=$1 signal=$2 moving=${3:-} before
  before=$(steady_screen "$moving")
  modes_are "$RAW" || e2e_fail "$name: the program's modes are not set before the stop"
  kill "-$signal" "$(e2e_program_pid)"
  e2e_wait_for "Stopped"
  e2e_poll "$E2E_TIMEOUT" modes_are "icanon echo isig" || e2e_fail "$name: the shell kept the program's modes"
  if [ "$signal" = TSTP ]; then
    [ "$(e2e_tmux display -p -t e2e '#{alternate_on}')" = 0 ] ||
      e2e_fail "$name: the shell is not given its own screen for the stop"
  fi
  e2e_keys fg Enter
  e2e_poll "$E2E_TIMEOUT" screen_is "$before" "$moving" || {
    diff <(echo "$before") <(steady_screen "$moving") >&2
    e2e_fail "$name: the screen did not come back as it was"
  }
  e2e_poll "$E2E_TIMEOUT" modes_are "$RAW" || e2e_fail "$name: the program's modes did not come back"
  [ "$(e2e_tmux display -p -t e2e '#{alternate_on}')" = 1 ] || e2e_fail "$name: not on the alternate screen"
  echo "$name: the screen and the modes came back"
}

end_in_bash() {
  e2e_wait_gone "ESC=Ende"
  e2e_keys 'echo EXIT=$?' Enter
  e2e_wait_for "EXIT=$1"
  [ ! -s "$E2E_WORKDIR/.stderr" ] || e2e_fail "standard error: $(cat "$E2E_WORKDIR/.stderr")"
  e2e_tmux kill-server
}

for signal in STOP TSTP; do
  # On the form, then a plain key acts at once, without Enter or echo.
  start_in_bash
  e2e_keys Enter
  e2e_wait_for "Datei ver- oder entschlüsseln (V/E)"
  stop_and_continue "SIG$signal on the form" "$signal"
  e2e_keys v
  e2e_wait_for "Name der zu verschlüsselenden Datei"
  # In a help window, which then still pages and closes.
  e2e_keys F1
  e2e_wait_for "Ende=ESC"
  stop_and_continue "SIG$signal in a help window" "$signal"
  e2e_keys Escape
  e2e_wait_gone "Ende=ESC"
  e2e_keys Escape
  e2e_wait_for "Eingaben der Seite überprüfen ?"
  e2e_keys n
  end_in_bash 0
done

# During a run, which goes on afterwards and stops at a key.
start_in_bash
e2e_keys Enter
e2e_encrypt_form null.bin null.zul
e2e_wait_for "Noch eine Datei ver- oder entschlüsseln? j" 30
e2e_keys j
e2e_encrypt_form gross.bin ziel.zul
e2e_wait_run
stop_and_continue "SIGSTOP during a run" STOP "16d;18d"
stop_and_continue "SIGTSTP during a run" TSTP "16d;18d"
e2e_keys x
e2e_wait_for "Verschlüsselung Beenden? j"
e2e_keys j
e2e_wait_for "Noch eine Datei ver- oder entschlüsseln? j" 30
e2e_keys n
end_in_bash 0
e2e_expect_zeros_encrypted "the stopped run" ziel.zul null.zul
echo "PASS"
