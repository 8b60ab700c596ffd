# The terminal is given back as it was on every way out: a normal end,
# SIGTERM, SIGHUP, SIGINT and the signals that kill; typed Ctrl+C is only a key.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

readonly SANE="isig icanon iexten echo ixon icrnl"

# Runs the program under a shell, ends it with the given action, and checks
# the exit code and the terminal modes the shell finds afterwards.
check_way_out() {
  local name=$1 expected=$2 action=$3
  e2e_start_in_shell
  e2e_wait_row 17 "WEITER MIT BELIEBIGER TASTE"
  [ "$(e2e_tmux display -p -t e2e '#{alternate_on}')" = 1 ] || e2e_fail "$name: no alternate screen"
  eval "$action"
  e2e_wait_for "EXIT="
  e2e_screen | grep -qx "EXIT=$expected" ||
    e2e_fail "$name: expected EXIT=$expected"
  local modes word
  modes=" $(e2e_screen | grep -E '(^| )-?icanon ') "
  for word in $SANE; do
    case $modes in *" $word "*) ;; *) e2e_fail "$name: terminal mode $word not restored" ;; esac
  done
  [ "$(e2e_tmux display -p -t e2e '#{alternate_on}')" = 0 ] ||
    e2e_fail "$name: still on the alternate screen"
  [ "$(e2e_tmux display -p -t e2e '#{cursor_flag}')" = 1 ] || e2e_fail "$name: cursor hidden"
  e2e_tmux kill-server
}

check_way_out "a key" 0 "e2e_leave_title Enter"
check_way_out "typed Ctrl+C" 0 "e2e_leave_title C-c"
check_way_out "SIGTERM" 143 'kill -TERM "$(e2e_program_pid)"'
check_way_out "SIGHUP" 129 'kill -HUP "$(e2e_program_pid)"'
check_way_out "SIGINT" 130 'kill -INT "$(e2e_program_pid)"'
check_way_out "SIGSEGV" 139 'kill -SEGV "$(e2e_program_pid)"'
check_way_out "SIGABRT" 134 'kill -ABRT "$(e2e_program_pid)"'
check_way_out "SIGQUIT" 131 'kill -QUIT "$(e2e_program_pid)"'
echo "PASS"
