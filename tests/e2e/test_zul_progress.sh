#!/usr/bin/env bash
# zul's progress line: on a terminal it shows once the run has taken half
# a second, counting the run's files, and is gone at the end; with
# standard error not a terminal it never shows. Both runs read from pipes
# held open until the terminal's line has shown. On a terminal narrower
# than the line, each redraw stays on its one row. A file of known size
# shows the time left, also once the terminal is made narrower.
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
e2e_row_has 1 "0 of 1 file, " || e2e_fail "the line shows '$(e2e_row 1)'"
exec 4>&- 3>&-
e2e_expect_exit_zero "on the terminal"
e2e_screen_lacks "MiB" || e2e_fail "the progress line stayed: '$(e2e_row 1)'"
wait "$quiet_pid" || e2e_fail "zul with standard error in a file failed"
[ ! -s b.err ] || e2e_fail "progress written where standard error is no terminal: $(cat b.err)"
size=$((blocks * 262144 + 80))
[ "$(stat -c %s a.zul)" = "$size" ] && [ "$(stat -c %s b.zul)" = "$size" ] ||
  e2e_fail "the targets are not complete"

# 30 columns: the line fits, shortened, redraw after redraw.
e2e_tmux kill-server
mkfifo narrow.fifo
exec 5<>narrow.fifo
printf 'exec "%s" encrypt -o c.zul - <narrow.fifo\n' "$zul" >"$E2E_WORKDIR/.run.sh"
e2e_launch tmux-256color 30 25 5>&-
blocks=0
until e2e_row_has 1 " of 1 file"; do
  [ "$blocks" -lt 4000 ] || e2e_fail "no progress line at 30 columns after $blocks blocks"
  head -c 262144 /dev/zero >&5
  blocks=$((blocks + 1))
done
# A few more redraws, a quarter of a second apart.
end=$((SECONDS + 2))
while [ "$SECONDS" -lt "$end" ]; do head -c 262144 /dev/zero >&5; done
e2e_row_has 1 "0 of 1 file" || e2e_fail "at 30 columns the line shows '$(e2e_row 1)'"
[ -z "$(e2e_screen | sed 1d | tr -d ' \n')" ] ||
  e2e_fail "at 30 columns the redraws left lines behind: $(e2e_screen)"
exec 5>&-
e2e_expect_exit_zero "at 30 columns"

# A file of known size into a named pipe that the test reads a little at
# a time: the line gives the time left, and after the terminal is made
# narrower the redraws fit the new width, still with the time left.
e2e_tmux kill-server
size=$((64 << 20))
head -c "$size" /dev/zero >big
mkfifo slow.fifo
exec 7<>slow.fifo
printf 'exec "%s" encrypt -o slow.fifo big\n' "$zul" >"$E2E_WORKDIR/.run.sh"
e2e_launch tmux-256color 80 25 7>&-
taken=0
take() { head -c 65536 <&7 >/dev/null; taken=$((taken + 65536)); }
until e2e_row_has 1 " left"; do
  [ "$taken" -lt "$size" ] || e2e_fail "no time left in the line: '$(e2e_row 1)'"
  take
done
e2e_row_has 1 "0 of 1 file, " && e2e_row_has 1 "of 64.0 MiB (" ||
  e2e_fail "the line with the time left shows '$(e2e_row 1)'"
e2e_resize 24 25
# What the terminal itself does with the old line as it narrows (tmux
# wraps it anew) is its own; the line drawn after it fits.
until e2e_screen | grep -qxE '0 of 1 file, [0-9:]+ left *'; do
  [ "$taken" -lt "$size" ] || e2e_fail "no redraw at 24 columns: $(e2e_screen)"
  take
done
head -c $((size + 80 - taken)) <&7 >/dev/null
exec 7>&-
e2e_expect_exit_zero "into the named pipe"
echo "PASS: zul shows progress on a terminal only, fitted to it, and removes it"
