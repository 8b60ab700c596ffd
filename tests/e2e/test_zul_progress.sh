#!/usr/bin/env bash
# zul's progress line: on a terminal it shows once the run has taken half
# a second, counting the run's files, and is gone at the end; with
# standard error not a terminal it never shows. Both runs read from pipes held open until the terminal's
# line has shown.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
zul="$E2E_BUILD_DIR/zul"
cd "$E2E_WORKDIR" || exit 1
mkfifo on-terminal.fifo to-file.fifo
exec 3<>to-file.fifo 4<>on-terminal.fifo

# Neither zul nor the tmux server may hold the pipes open for writing.
"$zul" encrypt -o b.zul - <to-file.fifo 2>b.err 3>&- 4>&- &
quiet_pid=$!
printf 'exec "%s" encrypt -o a.zul - <on-terminal.fifo\n' "$zul" >"$E2E_WORKDIR/.run.sh"
e2e_launch tmux-256color 80 25 3>&- 4>&-
# A block at a time to each, until the terminal shows the line: zul
# redraws it as blocks come in.
blocks=0
until e2e_screen_has "/s"; do
  [ "$blocks" -lt 4000 ] || e2e_fail "no progress line after $blocks blocks"
  head -c 262144 /dev/zero >&3
  head -c 262144 /dev/zero >&4
  blocks=$((blocks + 1))
done
e2e_row_has 1 "0 of 1 files, " || e2e_fail "the line shows '$(e2e_row 1)'"
exec 4>&- 3>&-
e2e_expect_exit_zero "on the terminal"
e2e_screen_lacks "MiB" || e2e_fail "the progress line stayed: '$(e2e_row 1)'"
wait "$quiet_pid" || e2e_fail "zul with standard error in a file failed"
[ ! -s b.err ] || e2e_fail "progress written where standard error is no terminal: $(cat b.err)"
size=$((blocks * 262144 + 80))
[ "$(stat -c %s a.zul)" = "$size" ] && [ "$(stat -c %s b.zul)" = "$size" ] ||
  e2e_fail "the targets are not complete"
echo "PASS: zul shows progress on a terminal only, and removes it"
