# End-to-end test helpers: the real program in its own tmux server at
# 80 x 25, in a fresh working directory. Source it, then call e2e_init "$@".
#
#   e2e_start [TERM] [COLUMNS ROWS]   start the program (TERM default tmux-256color)
#   e2e_start_in_shell [TERM] [C R]   the same under a shell that afterwards shows
#                                     "EXIT=<code>" and the terminal modes (stty)
#   e2e_program_pid                   the program's process id (under e2e_start_in_shell)
#   e2e_keys KEY...                   tmux send-keys
#   e2e_screen / e2e_screen_colours   the screen as text / with SGR colours
#   e2e_row N                         screen row N (1-based) as text
#   e2e_wait_for TEXT [SECONDS]       until TEXT is on screen
#   e2e_wait_screen TEXT [SECONDS]    the same, and the screen that showed it is
#                                     left in $E2E_SCREEN (for what shows only
#                                     briefly beside TEXT)
#   e2e_wait_row N TEXT [SECONDS]     until row N contains TEXT
#   e2e_colours_at ROW COLUMN         "FG BG" SGR codes of one cell, e.g. "97 44"
#   e2e_wait_exit [SECONDS]           until the program ends; prints its exit code
#                                     ("signal N" when a signal killed it)
#   e2e_expect_exit_zero [WHAT]       until the program ends, which must be with
#                                     status 0 (WHAT begins the failure's message)
#   e2e_leave_title KEY...            press KEY on the title screen and end the
#                                     program (through the form's ESC and "n"
#                                     where the session follows the title)
#   e2e_fail MESSAGE                  print MESSAGE and the screen, exit 1
#   e2e_wait_gone TEXT [SECONDS]      until TEXT is no longer on screen
#   e2e_wait_cursor_row N [SECONDS]   until the cursor is on row N (1-based)
#   e2e_clear_bell / e2e_bell_rang    forget the bell / whether it rang since
#   e2e_send_as TERM KEY...           press tmux KEYs, each as the bytes TERM's
#                                     terminfo gives it where it has the key
#   e2e_expect_help_on_f1             after e2e_start: past the title to page 1,
#                                     its help on F1, then an orderly end (exit 0)
#   e2e_expect_no_help_file           after e2e_start: the STOP box of a help
#                                     file not found (IOResult = 2), then the end
#   e2e_expect_german_help BIN        --help of BIN/domavex and BIN/zul begins in
#                                     German under the tests' German locale (a
#                                     note says so where it is not built)

set -u
# Frame characters and umlauts are compared as UTF-8, and messages in
# English: LANGUAGE would choose another language even under C.UTF-8.
export LC_ALL=C.UTF-8
unset LANGUAGE
# Colours are compared as the terminal type alone gives them: COLORTERM
# would ask for RGB values.
unset COLORTERM

E2E_TIMEOUT=${E2E_TIMEOUT:-10}

e2e_init() {
  if [ $# -lt 2 ]; then
    echo "usage: $0 <path-to-domavex> <build-dir>" >&2
    exit 2
  fi
  E2E_PROGRAM=$(realpath "$1")
  E2E_BUILD_DIR=$(realpath "$2")
  [ -x "$E2E_PROGRAM" ] || { echo "FAIL: no program at $1" >&2; exit 1; }
  E2E_WORKDIR=$(mktemp -d "${TMPDIR:-/tmp}/domavex-e2e.XXXXXX")
  E2E_SOCKET="domavex-e2e-$$-$RANDOM"
  if [ -f "$E2E_BUILD_DIR/hilfdoma" ]; then cp "$E2E_BUILD_DIR/hilfdoma" "$E2E_WORKDIR/"; fi
  trap e2e_cleanup EXIT
}

# A killed server leaves its socket file behind; it goes too.
e2e_cleanup() {
  tmux -L "$E2E_SOCKET" kill-server 2>/dev/null
  rm -rf "$E2E_WORKDIR"
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$E2E_SOCKET"
}

e2e_tmux() { tmux -L "$E2E_SOCKET" "$@"; }

e2e_start() {
  printf 'exec "%s"\n' "$E2E_PROGRAM" >"$E2E_WORKDIR/.run.sh"
  e2e_launch "${1:-tmux-256color}" "${2:-80}" "${3:-25}"
}

e2e_start_in_shell() {
  cat >"$E2E_WORKDIR/.run.sh" <<SCRIPT
"$E2E_PROGRAM"
code=\$?
stty -a | tr -s ' ;\n' '\n\n\n' | grep -xE -- '-?(isig|icanon|iexten|echo|ixon|icrnl)' | tr '\n' ' '
echo
echo "EXIT=\$code"
exec sleep 600
SCRIPT
  e2e_launch "${1:-tmux-256color}" "${2:-80}" "${3:-25}"
}

e2e_program_pid() {
  local shell_pid
  shell_pid=$(e2e_tmux display -p -t e2e '#{pane_pid}')
  pgrep -P "$shell_pid" -x domavex
}

e2e_launch() {
  local term=$1 columns=$2 rows=$3
  cat >"$E2E_WORKDIR/.tmux.conf" <<CONF
set -g escape-time 0
set -g status off
set -g default-terminal "$term"
set -g remain-on-exit on
set -g default-size ${columns}x${rows}
CONF
  # A server killed just before may still be shutting down on the same
  # socket ("server exited unexpectedly"); the start is tried again then.
  # The user's shell runs the pane's command; exec makes the script the
  # pane's own process whatever that shell is (dash as /bin/sh forks
  # otherwise), so the program is the pane's child.
  local tries=0
  until e2e_tmux -f "$E2E_WORKDIR/.tmux.conf" new-session -d -s e2e -x "$columns" -y "$rows" \
    -c "$E2E_WORKDIR" "exec env -u LC_ALL LANG=${E2E_LANG:-C.UTF-8} sh ./.run.sh"; do
    tries=$((tries + 1))
    [ "$tries" -lt 40 ] || e2e_fail "tmux did not start"
    e2e_tmux kill-server 2>/dev/null
    sleep 0.05
  done
}

e2e_keys() { e2e_tmux send-keys -t e2e "$@"; }
e2e_screen() { e2e_tmux capture-pane -p -t e2e; }
e2e_screen_colours() { e2e_tmux capture-pane -p -e -t e2e; }
e2e_row() { e2e_screen | sed -n "${1}p"; }
e2e_resize() { e2e_tmux resize-window -t e2e -x "$1" -y "$2"; }

e2e_fail() {
  echo "FAIL: $*" >&2
  if [ -n "${E2E_SOCKET:-}" ] && e2e_tmux has-session -t e2e 2>/dev/null; then
    echo "--- screen ---" >&2
    e2e_screen >&2
    echo "--------------" >&2
  fi
  exit 1
}

# Polls every 50 ms until the command succeeds or the time is up.
e2e_poll() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

e2e_screen_has() { e2e_screen | grep -qF -- "$1"; }
e2e_row_has() { e2e_row "$1" | grep -qF -- "$2"; }
e2e_exit_status() { e2e_tmux display -p -t e2e '#{?pane_dead_signal,signal #{pane_dead_signal},#{pane_dead_status}}'; }

# The exit status is known once tmux has reaped the process. tmux 3.3
# now and then misses the SIGCHLD of a process that ends just as its
# terminal closes, and leaves it a zombie; a second SIGCHLD to our own
# server makes it look again.
e2e_dead() {
  [ "$(e2e_tmux display -p -t e2e '#{pane_dead}')" = 1 ] || return 1
  [ -n "$(e2e_exit_status)" ] && return 0
  kill -CHLD "$(e2e_tmux display -p '#{pid}')" 2>/dev/null
  return 1
}

e2e_title_left() {
  e2e_dead && return 0
  e2e_screen_has "EXIT=" && return 0
  e2e_screen_has "ESC=Ende" && ! e2e_screen_has "WEITER MIT BELIEBIGER TASTE"
}

e2e_leave_title() {
  [ $# -eq 0 ] || e2e_keys "$@"
  e2e_poll "$E2E_TIMEOUT" e2e_title_left || e2e_fail "the title screen did not end"
  if ! e2e_dead && ! e2e_screen_has "EXIT="; then
    e2e_keys Escape
    e2e_wait_for "Eingaben der Seite überprüfen ?"
    e2e_keys n
  fi
}

e2e_wait_for() {
  e2e_poll "${2:-$E2E_TIMEOUT}" e2e_screen_has "$1" || e2e_fail "'$1' did not appear on screen"
}

E2E_SCREEN=""
e2e_screen_kept_has() {
  E2E_SCREEN=$(e2e_screen)
  [[ $E2E_SCREEN == *"$1"* ]]
}

e2e_wait_screen() {
  e2e_poll "${2:-$E2E_TIMEOUT}" e2e_screen_kept_has "$1" || e2e_fail "'$1' did not appear on screen"
}

e2e_wait_row() {
  e2e_poll "${3:-$E2E_TIMEOUT}" e2e_row_has "$1" "$2" ||
    e2e_fail "row $1 did not show '$2' (it shows '$(e2e_row "$1")')"
}

e2e_wait_exit() {
  e2e_poll "${1:-$E2E_TIMEOUT}" e2e_dead || e2e_fail "the program did not end"
  e2e_exit_status
}

e2e_expect_exit_zero() {
  local code
  code=$(e2e_wait_exit)
  [ "$code" = 0 ] || e2e_fail "${1:+$1: }exit code $code, expected 0"
}

# The foreground and background SGR codes in effect at one cell of the
# colour capture ("39" and "49" for the defaults, "38;5;N" for 256 colours),
# and "bold" or "reverse" when set. tmux sends only changes, also across
# lines, so the capture is read from its first line on.
e2e_colours_at() {
  local row=$1 column=$2 fg=39 bg=49 bold="" reverse="" n=0 line
  while IFS= read -r line; do
    n=$((n + 1))
    local i=0 column_now=0 ch
    while [ $i -lt ${#line} ]; do
      ch=${line:i:1}
      if [ "$ch" = $'\e' ] && [ "${line:i+1:1}" = "[" ]; then
        local rest=${line:i+2} params
        params=${rest%%m*}
        i=$((i + 2 + ${#params} + 1))
        local IFS=';' p list k=0
        read -ra list <<<"$params"
        while [ $k -lt ${#list[@]} ]; do
          p=${list[k]:-0}
          case $p in
            0) fg=39 bg=49 bold="" reverse="" ;;
            1) bold=" bold" ;;
            22) bold="" ;;
            7) reverse=" reverse" ;;
            27) reverse="" ;;
            3[0-7] | 39 | 9[0-7]) fg=$p ;;
            4[0-7] | 49 | 10[0-7]) bg=$p ;;
            38) fg="38;5;${list[k + 2]}" k=$((k + 2)) ;;
            48) bg="48;5;${list[k + 2]}" k=$((k + 2)) ;;
          esac
          k=$((k + 1))
        done
        continue
      fi
      column_now=$((column_now + 1))
      if [ "$n" -eq "$row" ] && [ "$column_now" -eq "$column" ]; then break; fi
      i=$((i + 1))
    done
    # Past the last character, trailing blanks keep the colours.
    if [ "$n" -eq "$row" ]; then
      echo "$fg $bg$bold$reverse"
      return 0
    fi
  done < <(e2e_screen_colours)
  echo "$fg $bg$bold$reverse"
}

e2e_expect_colours() {
  local row=$1 column=$2 expected=$3 got
  got=$(e2e_colours_at "$row" "$column")
  [ "$got" = "$expected" ] || e2e_fail "cell $column,$row has colours '$got', expected '$expected'"
}

e2e_screen_lacks() { ! e2e_screen_has "$1"; }
e2e_wait_gone() {
  e2e_poll "${2:-$E2E_TIMEOUT}" e2e_screen_lacks "$1" || e2e_fail "'$1' stayed on screen"
}

e2e_cursor_row() { echo $(($(e2e_tmux display -p -t e2e '#{cursor_y}') + 1)); }
e2e_cursor_on() { [ "$(e2e_cursor_row)" = "$1" ]; }
e2e_wait_cursor_row() {
  e2e_poll "${2:-$E2E_TIMEOUT}" e2e_cursor_on "$1" ||
    e2e_fail "the cursor is on row $(e2e_cursor_row), expected row $1"
}

# tmux marks the bell on a window of a detached session until the window is
# selected again, so a look at a scratch window and back clears it.
e2e_clear_bell() {
  e2e_tmux new-window -d -t e2e: -n scratch "exec sleep 60"
  e2e_tmux select-window -t e2e:scratch
  e2e_tmux select-window -l
  e2e_tmux kill-window -t e2e:scratch
}
e2e_bell_rang() { [ "$(e2e_tmux display -p -t e2e '#{window_bell_flag}')" = 1 ]; }

# tmux itself sends the same bytes for a key whatever its default terminal;
# this sends the terminal's own ones (as terminfo names them) instead.
e2e_send_as() {
  local term=$1 key cap bytes
  shift
  for key; do
    case $key in
      F[1-9]) cap=kf${key#F} ;;
      Up) cap=kcuu1 ;; Down) cap=kcud1 ;; Left) cap=kcub1 ;; Right) cap=kcuf1 ;;
      PageUp) cap=kpp ;; PageDown) cap=knp ;; IC) cap=kich1 ;; DC) cap=kdch1 ;;
      BSpace) cap=kbs ;; *) cap="" ;;
    esac
    bytes=""
    [ -z "$cap" ] || bytes=$(tput -T"$term" "$cap" 2>/dev/null | od -An -tx1)
    if [ -n "$bytes" ]; then
      # shellcheck disable=SC2086 # one argument per byte
      e2e_keys -H $bytes
    else
      e2e_keys "$key"
    fi
  done
}
# Helpers for the fault tests.
#
#   e2e_start_logged [TERM] [C R]     e2e_start_in_shell with the program's
#                                     standard error in $E2E_STDERR; the terminal
#                                     starts with the modes $E2E_START_MODES
#                                     (stty words) and must end with
#                                     $E2E_SANE_MODES; $E2E_RUN_PREFIX (e.g.
#                                     "prlimit --fsize=N") runs the program and
#                                     $E2E_RUN_REDIRECT is added to its line
#   e2e_expect_end NAME CODE [TEXT]   the shell shows EXIT=CODE with the terminal
#                                     modes restored, and standard error is TEXT
#                                     (empty when not given)
#   e2e_encrypt_form SOURCE TARGET    from page 1: V, both names, A and A3; the
#                                     run starts
#   e2e_wait_run                      until the run window counts
#   e2e_gone PID                      true once the process no longer exists
#   e2e_expect_prefix NAME PART FULL  PART is a prefix of FULL (the bytes up to
#                                     its length are FULL's)
#   e2e_start_form                    e2e_start_logged, past the title to page 1
#   e2e_end_from_form                 ESC and "n": the orderly end from a page
#   e2e_shown_count [SCREEN]          the run window's count of converted bytes
#                                     (on SCREEN, else on the screen now)
#   e2e_stop_run                      x and j stop the encryption; the count it
#                                     ended with is left in $E2E_STOPPED_COUNT,
#                                     and the program asks for another file
#   e2e_reference_encryption SOURCE TARGET
#                                     TARGET := SOURCE encrypted with A3 through
#                                     the form, in a program run of its own
#   e2e_zero_sources                  in the working directory: gross.bin, 4 GiB
#                                     of zero bytes, sparse (reading it costs
#                                     no disk, and a run on it is still going
#                                     when the test acts), and null.bin, 1000
#                                     zero bytes, to encrypt whole and compare
#                                     with (e2e_expect_zeros_encrypted)
#   e2e_random_source NAME BYTES      in the working directory: NAME, BYTES
#                                     random bytes, and original.bin, a copy
#                                     to compare the source with afterwards

E2E_STDERR=""
E2E_SANE_MODES=${E2E_SANE_MODES:-"isig icanon iexten echo ixon icrnl"}
E2E_START_MODES=${E2E_START_MODES:-}
E2E_RUN_PREFIX=${E2E_RUN_PREFIX:-}
E2E_RUN_REDIRECT=${E2E_RUN_REDIRECT:-}

e2e_start_logged() {
  E2E_STDERR="$E2E_WORKDIR/.stderr"
  : >"$E2E_STDERR"
  rm -f "$E2E_WORKDIR/.modes" "$E2E_WORKDIR/.exit"
  # The modes and the exit code go to files too: keys typed after the end
  # are echoed into the screen's lines. Nor may they kill the shell: a
  # Ctrl+C that lands just as the program ends is caught (the program
  # itself starts with the default actions), and the commands after it
  # ignore such keys.
  cat >"$E2E_WORKDIR/.run.sh" <<SCRIPT
trap : INT QUIT TSTP
${E2E_START_MODES:+stty $E2E_START_MODES}
$E2E_RUN_PREFIX "$E2E_PROGRAM" 2>"$E2E_STDERR" $E2E_RUN_REDIRECT
code=\$?
trap '' INT QUIT TSTP
stty -a | tr -s ' ;\n' '\n\n\n' | grep -xE -- '-?(isig|icanon|iexten|echo|ixon|icrnl)' | tr '\n' ' ' >"$E2E_WORKDIR/.modes"
echo "\$code" >"$E2E_WORKDIR/.exit"
cat "$E2E_WORKDIR/.modes"
echo
echo "EXIT=\$code"
exec sleep 600
SCRIPT
  e2e_launch "${1:-tmux-256color}" "${2:-80}" "${3:-25}"
}

e2e_expect_end() {
  local name=$1 code=$2 text=${3:-} modes word
  e2e_wait_for "EXIT=" 15
  [ "$(cat "$E2E_WORKDIR/.exit")" = "$code" ] ||
    e2e_fail "$name: expected exit code $code, got $(cat "$E2E_WORKDIR/.exit")"
  modes=" $(cat "$E2E_WORKDIR/.modes") "
  for word in $E2E_SANE_MODES; do
    case $modes in *" $word "*) ;; *) e2e_fail "$name: terminal mode $word not restored" ;; esac
  done
  [ "$(e2e_tmux display -p -t e2e '#{alternate_on}')" = 0 ] ||
    e2e_fail "$name: still on the alternate screen"
  [ "$(cat "$E2E_STDERR")" = "$text" ] ||
    e2e_fail "$name: standard error is '$(cat "$E2E_STDERR")', expected '$text'"
}

e2e_encrypt_form() {
  e2e_wait_for "Datei ver- oder entschlüsseln (V/E)"
  e2e_keys v
  e2e_wait_for "Name der zu verschlüsselenden Datei"
  e2e_keys "$1" Enter "$2" Enter
  e2e_wait_for "Eingabe des Verfahrens"
  e2e_keys a
  e2e_wait_for "Eingabe der Kodierungsart"
  e2e_keys a 3
}

e2e_start_form() {
  e2e_start_logged
  e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
  e2e_keys Enter
  e2e_wait_for "Datei ver- oder entschlüsseln (V/E)"
}

e2e_end_from_form() {
  e2e_keys Escape
  e2e_wait_for "Eingaben der Seite überprüfen ?"
  e2e_keys n
}

e2e_shown_count() { { [ $# -gt 0 ] && echo "$1" || e2e_screen; } | grep -o 'Zeichen: *[0-9]*' | grep -o '[0-9]*$'; }

E2E_STOPPED_COUNT=""
e2e_stop_run() {
  e2e_keys x
  e2e_wait_for "Verschlüsselung Beenden? j"
  e2e_keys j
  # The end shows for a second only, less than a busy machine may take
  # between two looks: the count is read from the screen that showed it.
  e2e_wait_screen "Verschlüsselung Beendet!"
  E2E_STOPPED_COUNT=$(e2e_shown_count "$E2E_SCREEN")
  e2e_wait_for "Noch eine Datei ver- oder entschlüsseln? j"
}

e2e_reference_encryption() {
  e2e_start_form
  e2e_encrypt_form "$1" "$2"
  e2e_wait_for "Noch eine Datei ver- oder entschlüsseln? j" 30
  e2e_keys n
  e2e_expect_end "reference" 0
  e2e_tmux kill-server
}

e2e_zero_sources() {
  truncate -s 4G "$E2E_WORKDIR/gross.bin"
  head -c 1000 /dev/zero >"$E2E_WORKDIR/null.bin"
}

e2e_random_source() {
  head -c "$2" /dev/urandom >"$E2E_WORKDIR/$1"
  cp "$E2E_WORKDIR/$1" "$E2E_WORKDIR/original.bin"
}

e2e_wait_run() { e2e_wait_for "Anzahl der Verschlüsselten Zeichen" "${1:-$E2E_TIMEOUT}"; }

e2e_gone() { ! kill -0 "$1" 2>/dev/null; }

e2e_expect_prefix() {
  local name=$1 part=$2 full=$3 size
  size=$(stat -c %s "$part")
  [ "$size" -le "$(stat -c %s "$full")" ] || e2e_fail "$name: $part is longer than $full"
  cmp -s -n "$size" "$part" "$full" || e2e_fail "$name: $part is not a prefix of $full"
}

#   e2e_expect_zeros_encrypted NAME PART REF
#                                     REF is the whole encryption of zero bytes:
#                                     PART holds REF's header and then only
#                                     REF's first encrypted byte, repeated
e2e_expect_zeros_encrypted() {
  local name=$1 part=$2 ref=$3 size octal
  size=$(stat -c %s "$part")
  [ "$size" -ge 80 ] || e2e_fail "$name: $part holds $size bytes, less than a header"
  cmp -s -n 80 "$part" "$ref" || e2e_fail "$name: $part does not begin with the header"
  octal=$(od -An -to1 -j80 -N1 "$ref" | tr -d ' ')
  cmp -s <(tail -c +81 "$part") <(head -c $((size - 80)) /dev/zero | tr '\0' "\\$octal") ||
    e2e_fail "$name: $part holds bytes that are not the encryption of its source"
}

#   e2e_start_detached [PREFIX]       the program alone, no shell to show the
#                                     end; PREFIX (e.g. "setsid -w") runs it;
#                                     its exit code lands in $E2E_WORKDIR/.exit
#                                     and its standard error in $E2E_STDERR
#   e2e_program_pid_here              the program's id, found by its working
#                                     directory
e2e_start_detached() {
  E2E_STDERR="$E2E_WORKDIR/.stderr"
  : >"$E2E_STDERR"
  rm -f "$E2E_WORKDIR/.exit"
  # The shell outlives the hangup to note the exit code; the program sets
  # its own handler for it.
  cat >"$E2E_WORKDIR/.run.sh" <<SCRIPT
trap '' HUP
${1:-} "$E2E_PROGRAM" 2>"$E2E_STDERR"
echo \$? >"$E2E_WORKDIR/.exit"
SCRIPT
  e2e_launch tmux-256color 80 25
}

e2e_program_pid_here() {
  local pid
  for pid in $(pgrep -x domavex); do
    [ "$(readlink "/proc/$pid/cwd")" = "$E2E_WORKDIR" ] && echo "$pid"
  done
}


e2e_expect_help_on_f1() {
  e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
  e2e_keys Enter
  e2e_wait_for "Datei ver- oder entschlüsseln (V/E)"
  e2e_keys F1
  e2e_wait_for "VERARBEITUNGSART"
  e2e_wait_for "Ende=ESC"
  e2e_keys Escape
  e2e_wait_gone "Ende=ESC"
  e2e_keys Escape
  e2e_wait_for "Eingaben der Seite überprüfen ?"
  e2e_keys n
  e2e_expect_exit_zero
}

e2e_expect_no_help_file() {
  e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
  e2e_keys Enter
  e2e_wait_for "Massiver Fehler beim Öffnen der Datei hilfdoma!"
  e2e_wait_for "IOResult = 2"
  e2e_keys Enter
  e2e_wait_gone "IOResult = 2"
  e2e_leave_title
  e2e_expect_exit_zero
}

e2e_expect_german_help() {
  local bin=$1 locales=$E2E_BUILD_DIR/test-locales program first
  if [ ! -d "$locales/de_DE.UTF-8" ]; then
    echo "NOTE: not tried in German: $(cat "$locales/missing" 2>/dev/null || echo "the tests' German locale is not built")"
    return 0
  fi
  for program in domavex zul; do
    [ -e "$bin/$program" ] || continue
    first=$(env -i LOCPATH="$locales" LANG=de_DE.UTF-8 "$bin/$program" --help | head -1)
    [[ $first == "Verwendung: $program "* ]] || e2e_fail "$bin/$program --help in German begins '$first'"
  done
}
