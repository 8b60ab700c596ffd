#!/usr/bin/env bash
# A terminal the program cannot draw on is refused before anything is
# sent to it, with one line on standard error that says what to do and
# exit code 1: standard output that is no terminal (the screen would go
# into a file), a terminal type without cursor addressing (TERM=dumb), and
# a type the terminfo database does not know.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
cd "$E2E_WORKDIR" || exit 1

# Nothing but the shell's two lines after the program: the modes and the exit code.
only_the_shell_wrote() { [ "$(e2e_screen | grep -c .)" = 2 ]; }

E2E_RUN_REDIRECT=">ausgabe.txt"
e2e_start_logged
e2e_expect_end "standard output into a file" 1 \
  "domavex: Die Standardausgabe ist kein Terminal. Bitte domavex in einem Terminal starten, ohne die Ausgabe umzuleiten."
[ -e ausgabe.txt ] && [ ! -s ausgabe.txt ] || e2e_fail "standard output into a file: the file holds $(wc -c <ausgabe.txt) bytes"
only_the_shell_wrote || e2e_fail "standard output into a file: the screen was written"
e2e_tmux kill-server
E2E_RUN_REDIRECT=""

# Each type with the line it is refused with.
refusals=(
  'dumb|Der Terminaltyp "dumb" kann den Cursor nicht setzen (TERM). Bitte ein Terminal mit Cursorsteuerung nehmen und TERM auf seinen Typ setzen, etwa xterm-256color.'
  'kein-solches-terminal|Der Terminaltyp "kein-solches-terminal" ist unbekannt (TERM). Bitte TERM auf den Typ des Terminals setzen, etwa xterm-256color.'
)
for refusal in "${refusals[@]}"; do
  type=${refusal%%|*}
  E2E_RUN_PREFIX="env TERM=$type"
  e2e_start_logged
  e2e_expect_end "TERM=$type" 1 "domavex: ${refusal#*|}"
  only_the_shell_wrote || e2e_fail "TERM=$type: the screen was written"
  e2e_tmux kill-server
done
echo "PASS"
