#!/usr/bin/env bash
# The Debian package: built with make package, installed with dpkg, the
# installed program run from an empty directory (so the help file must come
# from /usr/share/domavex) up to the help window and an orderly end, and the
# package removed again.
# Usage: test_package.sh [path-to-domavex] [build-dir] (both unused: the
# installed program is under test)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

if [ "$(id -u)" != 0 ] || ! command -v dpkg >/dev/null; then
  echo "SKIP: installing a package needs root and dpkg"
  exit 0
fi

work=$(mktemp -d)
sock="domavex-package-$$"
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  dpkg -s domavex >/dev/null 2>&1 && dpkg -r domavex >/dev/null
  rm -rf "$work" "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

make -C "$root" package >"$work/package.log" 2>&1 || { cat "$work/package.log"; fail "make package"; }
deb=$(ls "$root"/build-package/domavex_2.01_*.deb)
dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i $deb"; }

files=(/usr/bin/domavex /usr/share/domavex/hilfdoma /usr/share/man/man1/domavex.1
  /usr/share/doc/domavex/LICENSE)
[ -f "$root/README.md" ] && files+=(/usr/share/doc/domavex/README.md)
for f in "${files[@]}"; do [ -f "$f" ] || fail "the package did not install $f"; done
[ -x /usr/bin/domavex ] || fail "/usr/bin/domavex is not executable"
[ ! -e /usr/bin/hilfdoma ] || fail "a help file beside the executable would hide the data directory"

# --- the installed program in tmux, 80 x 25 ---
mkdir "$work/empty"
cat >"$work/tmux.conf" <<'EOF'
set -g escape-time 0
set -g status off
set -g default-terminal tmux-256color
set -g remain-on-exit on
EOF
tmux_() { tmux -L "$sock" "$@"; }
screen() { tmux_ capture-pane -p -t domavex; }
# Polls the screen every 50 ms until it shows the text, for at most 10 s.
wait_for() {
  local deadline=$((SECONDS + 10))
  until screen | grep -qF -- "$1"; do
    ((SECONDS < deadline)) || { screen; fail "timed out waiting for $2"; }
    sleep 0.05
  done
}
wait_gone() {
  local deadline=$((SECONDS + 10))
  while screen | grep -qF -- "$1"; do
    ((SECONDS < deadline)) || { screen; fail "timed out waiting for $2 to close"; }
    sleep 0.05
  done
}
# tmux 3.3 now and then misses the SIGCHLD of a program that ends just as
# its terminal closes: the pane is dead but has no status yet. Another
# SIGCHLD to the server makes it reap the process.
wait_exit() {
  local deadline=$((SECONDS + 10))
  until [ "$(tmux_ display -p -t domavex '#{pane_dead}')" = 1 ] &&
    [ -n "$(tmux_ display -p -t domavex '#{pane_dead_status}')" ]; do
    ((SECONDS < deadline)) || { screen; fail "the program did not end"; }
    kill -CHLD "$(tmux_ display -p '#{pid}')" 2>/dev/null
    sleep 0.05
  done
}

LANG=C.UTF-8 LC_ALL=C.UTF-8 tmux -u -L "$sock" -f "$work/tmux.conf" \
  new-session -d -s domavex -x 80 -y 25 -c "$work/empty" /usr/bin/domavex
wait_for "WEITER MIT BELIEBIGER TASTE" "the title screen"
tmux_ send-keys -t domavex Enter
# A missing help file shows its STOP box before page 1 is written.
deadline=$((SECONDS + 10))
until screen | grep -qF "Datei ver- oder entschlüsseln (V/E)"; do
  screen | grep -qF "hilfdoma" && { screen; fail "the installed help file was not found"; }
  ((SECONDS < deadline)) || { screen; fail "timed out waiting for page 1"; }
  sleep 0.05
done
tmux_ send-keys -t domavex F1
wait_for "Ende=ESC" "the help window"
tmux_ send-keys -t domavex Escape
wait_gone "Ende=ESC" "the help window"
tmux_ send-keys -t domavex Escape
wait_for "Eingaben der Seite überprüfen ?" "the question after ESC"
tmux_ send-keys -t domavex n
wait_exit
status=$(tmux_ display -p -t domavex '#{pane_dead_status}')
[ "$status" = 0 ] || { screen; fail "exit code $status, expected 0"; }
tmux_ kill-server

# --- removal ---
dpkg -r domavex >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r domavex"; }
for f in "${files[@]}"; do [ ! -e "$f" ] || fail "$f is left after dpkg -r"; done
[ ! -e /usr/share/domavex ] || fail "/usr/share/domavex is left after dpkg -r"
echo "PASS: package installs, runs from /usr and removes cleanly"
