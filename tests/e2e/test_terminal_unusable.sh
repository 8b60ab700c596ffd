#!/usr/bin/env bash
# A terminal the program cannot draw on is refused before anything is
# sent to it, with one line on standard error that says what to do and
# exit code 1: standard output that is no terminal (the screen would go
# into a file), a terminal type without cursor addressing (TERM=dumb), and
# a type the terminfo database does not know. The line is in the user's
# language: English under C.UTF-8, German with LANGUAGE=de.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
cd "$E2E_WORKDIR" || exit 1

# Nothing but the shell's two lines after the program: the modes and the exit code.
only_the_shell_wrote() { [ "$(e2e_screen | grep -c .)" = 2 ]; }

# The environment the program gets, the redirection, and the line.
refusals=(
  '|>ausgabe.txt|Standard output is not a terminal. Please start domavex in a terminal, without redirecting its output.'
  'LANGUAGE=de|>ausgabe.txt|Die Standardausgabe ist kein Terminal. Bitte starten Sie domavex in einem Terminal, ohne die Ausgabe umzuleiten.'
  'TERM=dumb||The terminal type "dumb" cannot place the cursor (TERM). Please use a terminal with cursor addressing and set TERM to its type, for example xterm-256color.'
  'TERM=dumb LANGUAGE=de||Der Terminaltyp „dumb“ kann den Cursor nicht setzen (TERM). Bitte verwenden Sie ein Terminal mit Cursorsteuerung und setzen Sie TERM auf seinen Typ, etwa xterm-256color.'
  'TERM=kein-solches-terminal||The terminal type "kein-solches-terminal" is unknown (TERM). Please set TERM to the terminal'"'"'s type, for example xterm-256color.'
  'TERM=kein-solches-terminal LANGUAGE=de||Der Terminaltyp „kein-solches-terminal“ ist unbekannt (TERM). Bitte setzen Sie TERM auf den Typ des Terminals, etwa xterm-256color.'
  'TERM=||The environment variable TERM is empty or not set. Please set TERM to the terminal'"'"'s type, for example xterm-256color.'
  'TERM= LANGUAGE=de||Die Umgebungsvariable TERM ist leer oder nicht gesetzt. Bitte setzen Sie TERM auf den Typ des Terminals, etwa xterm-256color.'
)
for refusal in "${refusals[@]}"; do
  IFS='|' read -r settings redirect line <<<"$refusal"
  name="${settings:-the environment as it is}${redirect:+, standard output into a file}"
  rm -f ausgabe.txt
  E2E_RUN_PREFIX="env $settings" E2E_RUN_REDIRECT=$redirect
  e2e_start_logged
  e2e_expect_end "$name" 1 "domavex: $line"
  only_the_shell_wrote || e2e_fail "$name: the screen was written"
  if [ -n "$redirect" ]; then
    [ -e ausgabe.txt ] && [ ! -s ausgabe.txt ] || e2e_fail "$name: the file holds $(wc -c <ausgabe.txt) bytes"
  fi
  e2e_tmux kill-server
done

# Under Latin-1, which lacks „ and “, the type stands in »…«, as an option
# does in zul's messages there.
locales=$E2E_BUILD_DIR/test-locales
if [ -d "$locales/de_DE.ISO-8859-1" ]; then
  E2E_RUN_PREFIX="env LOCPATH=$locales LC_ALL=de_DE.ISO-8859-1 TERM=kein-solches-terminal"
  E2E_RUN_REDIRECT=""
  e2e_start_logged
  e2e_wait_for "EXIT=" 15
  line=$(iconv -f ISO-8859-1 -t UTF-8 "$E2E_STDERR")
  [ "$line" = "domavex: Der Terminaltyp »kein-solches-terminal« ist unbekannt (TERM). Bitte setzen Sie TERM auf den Typ des Terminals, etwa xterm-256color." ] ||
    e2e_fail "a refusal under Latin-1: '$line'"
  e2e_tmux kill-server
else
  echo "NOTE: no Latin-1 refusal: the tests' de_DE.ISO-8859-1 locale is not built"
fi
echo "PASS"
