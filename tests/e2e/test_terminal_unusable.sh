#!/usr/bin/env bash
# A terminal the program cannot draw on is refused before anything is
# sent to it, with one line on standard error and exit code 1: standard
# output that is no terminal (the screen would go into a file), and a
# terminal type without cursor addressing (TERM=dumb).
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
cd "$E2E_WORKDIR" || exit 1

# Nothing but the shell's two lines after the program: the modes and the exit code.
only_the_shell_wrote() { [ "$(e2e_screen | grep -c .)" = 2 ]; }

E2E_RUN_REDIRECT=">ausgabe.txt"
e2e_start_logged
e2e_expect_end "standard output into a file" 1 "domavex: Die Standardausgabe ist kein Terminal."
[ -e ausgabe.txt ] && [ ! -s ausgabe.txt ] || e2e_fail "standard output into a file: the file holds $(wc -c <ausgabe.txt) bytes"
only_the_shell_wrote || e2e_fail "standard output into a file: the screen was written"
e2e_tmux kill-server
E2E_RUN_REDIRECT=""

E2E_RUN_PREFIX="env TERM=dumb"
e2e_start_logged
e2e_expect_end "TERM=dumb" 1 'domavex: Der Terminaltyp "dumb" kann den Cursor nicht setzen (TERM).'
only_the_shell_wrote || e2e_fail "TERM=dumb: the screen was written"
echo "PASS"
