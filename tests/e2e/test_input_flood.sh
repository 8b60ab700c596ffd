#!/usr/bin/env bash
# Input that no key table lists, typed into the real program: random
# printable and control characters, escape sequences, characters outside
# code page 437, broken UTF-8 and random bytes, in bursts on every page of
# the form. The program never crashes or hangs, idles without spinning,
# and answers afterwards: it is brought to a question and ends with exit
# code 0. The keys come from a fixed seed, printed, so that every run types
# the same; E2E_SEED=N types another run's; E2E_FLOOD_SECONDS sets its
# length. '/' and '.' are never typed, so a typed name stays in the test's
# directory.
# The terminal starts without signal keys and without flow control, and
# must be given back so: a Ctrl+C typed while the program is ending (after
# it has restored the modes it found) would otherwise kill it, and a Ctrl+S
# would stop the shell's output that tells how it ended, a race no program
# can win.
E2E_START_MODES="-isig -ixon"
E2E_SANE_MODES="-isig icanon iexten echo -ixon icrnl"
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
cd "$E2E_WORKDIR" || exit 1

SEED=${E2E_SEED:-20261225}
RANDOM=$SEED
FLOOD_SECONDS=${E2E_FLOOD_SECONDS:-15}
echo "seed $SEED (another with E2E_SEED=N)"

PRINTABLE=' !"#$%&()*+,-0123456789:<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_`abcdefghijklmnopqrstuvwxyz{|}~'"'"
NAMED=(Enter Escape Tab BTab BSpace Space Up Down Left Right Home End PageUp PageDown IC DC
  F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12 C-a C-b C-c C-d C-e C-g C-h C-j C-k C-l C-n C-o
  C-q C-r C-s C-u C-v C-w C-x C-z 'C-\' C-] C-Up C-Left S-F3 M-a M-x M-F1 C-F5 M-Enter)
SEQUENCES=("1b 5b 31 3b 35 41" "1b 4f 50" "1b" "1b 5b" "1b 4f" "1b 1b" "1b 5b 32 30 30 7e"
  "1b 5b 4d 20 21 21" "1b 5b 3c 30 3b 31 30 3b 35 4d" "1b 5b 39 39 39 39 39 39 39 39 39 39 39 41"
  "1b 5d 30 3b 78 07" "1b 5b 3f 31 3b 32 63" "1b 5b 31 35 3b 32 7e" "1b 5b 5b 41" "9b 41"
  "e2 82 ac" "e6 bc a2" "f0 9f 98 80" "c5 91" "c3" "ff" "fe" "c0 af" "c0 ae" "e0 80 af"
  "ed a0 80" "f8 88 80 80 80" "c3 a4" "e2 95 94" "00" "7f" "1b 7f")

# A direct-entry encrypted file of coding type A3: on it the flood meets the
# coding-type check, up to the third wrong entry.
make_direct_file() {
  { printf 'ZUL\002\000\001\000\003'; head -c 72 /dev/zero; printf 'geheim'; } >geheim.zul
}
printf 'Klartext zum Verschlüsseln\n' >daten

# In a calm round the keys that answer "no" to the end questions (ESC, F3,
# n, N) are left out, so that the flood gets deeper into the form.
CALM=0
one_event() {
  local kind=$((RANDOM % 20)) text="" i n key sequence
  if [ "$kind" -lt 7 ]; then
    n=$((1 + RANDOM % 6))
    for ((i = 0; i < n; i++)); do text+=${PRINTABLE:RANDOM % ${#PRINTABLE}:1}; done
    [ "$CALM" = 0 ] || text=${text//[nN]/x}
    e2e_tmux send-keys -t e2e -l -- "$text"
  elif [ "$kind" -lt 13 ]; then
    key=${NAMED[RANDOM % ${#NAMED[@]}]}
    [ "$CALM" = 1 ] && case $key in Escape | F3 | M-*) return ;; esac
    e2e_keys "$key"
  elif [ "$kind" -lt 16 ]; then
    sequence=${SEQUENCES[RANDOM % ${#SEQUENCES[@]}]}
    [ "$CALM" = 1 ] && case $sequence in 1b | "1b 1b" | "1b 7f") return ;; esac
    # shellcheck disable=SC2086  # the bytes are separate arguments
    e2e_tmux send-keys -t e2e -H $sequence
  else
    local bytes=() byte
    n=$((1 + RANDOM % 4))
    for ((i = 0; i < n; i++)); do
      byte=$((RANDOM % 256))
      case $byte in 46 | 47) byte=65 ;; esac # never '.' or '/'
      [ "$CALM" = 1 ] && case $byte in 27 | 78 | 110) byte=65 ;; esac
      bytes+=("$(printf '%02x' "$byte")")
    done
    e2e_tmux send-keys -t e2e -H "${bytes[@]}"
  fi
}

program_alive() {
  e2e_dead && return 1
  e2e_screen_has "EXIT=" && return 1
  return 0
}

# CPU time (user and system, in clock ticks) the program has used so far.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# The program used no CPU time between two looks a fifth of a second
# apart, or is gone: one that waits for a key uses none, one that spins
# always some, however loaded the machine.
resting() {
  local before
  before=$(cpu_ticks "$1" 2>/dev/null) || return 0
  sleep 0.2
  [ "$(cpu_ticks "$1" 2>/dev/null || echo "$before")" = "$before" ]
}

check_idle() {
  local pid
  pid=$(e2e_program_pid) || return 0
  e2e_poll 10 resting "$pid" || e2e_fail "round $round: the program never rested at a question"
}

# Until the program has taken the keys typed so far and waits again.
caught_up() { ! program_alive || resting "$1"; }

# The form at page 1 to 5 when encrypting, or at the coding type of a
# direct-entry file when decrypting.
steer_to() {
  e2e_wait_for "Datei ver- oder entschlüsseln (V/E)"
  case $1 in
    1) ;;
    2) e2e_keys v; e2e_wait_for "Name der zu verschlüsselenden Datei" ;;
    3) e2e_keys v daten Enter ;;
    4 | 5) e2e_keys v daten Enter ziel Enter; e2e_wait_for "Eingabe des Verfahrens" ;;&
    5) e2e_keys a; e2e_wait_for "Eingabe der Kodierungsart" ;;
    6) e2e_keys e klar Enter geheim.zul Enter; e2e_wait_for "Eingabe der Kodierungsart" ;;
  esac
}

# ESC until a question that "n" answers shows, then "n" ends the program.
end_from_anywhere() {
  local deadline=$((SECONDS + 20)) before
  while program_alive; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "round $round: the program did not come to an end"
    before=$(e2e_screen)
    if e2e_screen_has "Eingaben der Seite überprüfen ?" ||
      e2e_screen_has "Noch eine Datei ver- oder entschlüsseln?"; then
      check_idle
      e2e_keys n
    elif e2e_screen_has "Beenden? "; then
      e2e_keys j
    elif e2e_screen_has "WEITER MIT BELIEBIGER TASTE"; then
      e2e_keys Enter
    else
      e2e_keys Escape
    fi
    e2e_poll 1 sh -c '[ "$(tmux -L "$1" capture-pane -p -t e2e)" != "$2" ]' - "$E2E_SOCKET" "$before"
  done
}

round=0 ends_by_flood=0
flood_until=$((SECONDS + FLOOD_SECONDS))
while [ "$SECONDS" -lt "$flood_until" ]; do
  round=$((round + 1))
  page=$((1 + RANDOM % 6))
  CALM=$((round % 2))
  make_direct_file
  e2e_start_logged
  e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
  e2e_keys Enter
  steer_to "$page"
  pid=$(e2e_program_pid)
  for ((burst = 0; burst < 4 && SECONDS < flood_until; burst++)); do
    # Once the flood has ended the program, nothing more is typed.
    for ((event = 0; event < 25; event++)); do kill -0 "$pid" 2>/dev/null && one_event; done
    # Let the program keep up, so that the keys land on many screens.
    e2e_poll 20 caught_up "$pid" || e2e_fail "round $round: the program did not catch up with the keys"
    program_alive || break
  done
  if program_alive; then
    echo "round $round: page $page, calm $CALM: the program took the flood"
  else
    echo "round $round: page $page, calm $CALM: the flood ended the program"
    ends_by_flood=$((ends_by_flood + 1))
  fi
  end_from_anywhere
  e2e_expect_end "round $round (page $page)" 0
  e2e_tmux kill-server
done
[ "$round" -gt 0 ] || e2e_fail "no round ran"
echo "PASS: $round rounds, $ends_by_flood ended by the flood's own keys (seed $SEED)"
