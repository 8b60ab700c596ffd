#!/usr/bin/env bash
# tools/ensure-packages, against a stand-in package system: each command
# asks for its own packages only; root installs them with apt-get (the lists
# refreshed first when they do not know a package), a user with sudo through
# sudo, anyone else gets the one line to run. Nothing real is installed:
# dpkg-query, apt-get, apt-cache, sudo and id are shell stand-ins that log
# their calls, and the package system's locks are files of the test's.
# Usage: test_ensure_packages.sh <source-dir>
set -euo pipefail
ensure=$(realpath "$1")/tools/ensure-packages
work=$(mktemp -d "${TMPDIR:-/tmp}/domavex-packages.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

fake=$work/bin
mkdir "$fake"
stand_in() { printf '#!/bin/bash\n%s\n' "$2" >"$fake/$1"; chmod +x "$fake/$1"; }
# dpkg-query answers "ARCHITECTURE STATUS" for each installed instance: a
# package of $MISSING is not installed, one of $TWO_ARCHES is installed for
# amd64 and arm64, one of $FOREIGN_ONLY for arm64 alone, one of $ARCH_ALL
# for all; any other for amd64, the stand-in machine's own.
stand_in dpkg 'echo amd64'
stand_in dpkg-query 'among() { [[ " $1 " == *" ${@: -1} "* ]]; }
if among "$MISSING" "$@"; then echo "amd64 not-installed"
elif among "${TWO_ARCHES:-}" "$@"; then printf "amd64 installed\narm64 installed\n"
elif among "${FOREIGN_ONLY:-}" "$@"; then echo "arm64 installed"
elif among "${ARCH_ALL:-}" "$@"; then echo "all installed"
else echo "amd64 installed"; fi'
stand_in apt-get 'echo "apt-get $*" >>"$LOG"; [[ " $* " != *" install "* ]] || [ -z "${APT_FAILS:-}" ]'
stand_in apt-cache '[ -z "${LISTS_EMPTY:-}" ]'
stand_in sudo 'echo "sudo $*" >>"$LOG"; [ "$1" = -n ] && { [ -n "${HAS_SUDO:-}" ]; exit; }; "$@"'
stand_in id 'echo "${FAKE_UID:-1000}"'

# name | command and needs | missing | uid | sudo | empty lists | expected status | expected output | expected calls
cases=(
  "user, make run|make run;build|libncurses-dev tmux acl|1000|||1|sudo apt-get install libncurses-dev|sudo -n true"
  "user, make test|make test;build test|libncurses-dev tmux acl|1000|||1|sudo apt-get install libncurses-dev tmux acl|sudo -n true"
  "user, make package|make package;build package|tmux clang-format-14 debhelper|1000|||1|sudo apt-get install tmux debhelper|sudo -n true"
  "nothing missing|make test;build test||1000|||0||"
  "root, fresh lists|make run;build|libncurses-dev tmux|0||yes|0|make run: installing libncurses-dev (the terminal, through ncursesw)|apt-get -o DPkg::Lock::Timeout=300 update -qq;apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends libncurses-dev"
  "root, lists known|make test;build test|tmux|0|||0|make test: installing tmux (end-to-end tests in a real terminal)|apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends tmux"
  "user with sudo|make run;build|libncurses-dev|1000|yes||0|make run: installing libncurses-dev (the terminal, through ncursesw) with sudo|sudo -n true;sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends libncurses-dev;apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends libncurses-dev"
  "root, install fails|make test;build test|tmux|0|||1|apt-get install tmux|apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends tmux;apt-get -o DPkg::Lock::Timeout=300 update -qq;apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends tmux"
  "check only, as root|make run;build|libncurses-dev|0|||1|apt-get install libncurses-dev|"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name command missing uid sudo empty status output calls <<<"$case"
  IFS=';' read -r command_name needs <<<"$command"
  check=
  [[ $name == "check only"* ]] && check=check
  : >"$work/log"
  set +e
  actual=$(env PATH="$fake:/usr/bin:/bin" LOG="$work/log" MISSING="$missing" FAKE_UID="$uid" \
    HAS_SUDO="$sudo" LISTS_EMPTY="$empty" APT_FAILS="$([[ $name == *fails ]] && echo yes)" DOMAVEX_PACKAGES="${check:-install}" \
    DOMAVEX_APT_LOCKS="$work/none" "$ensure" "$command_name" $needs 2>&1 </dev/null)
  actual_status=$?
  set -e
  [ "$actual_status" = "$status" ] || fail "$name: status $actual_status, expected $status: $actual"
  [ "$(tail -n 1 <<<"$actual")" = "$output" ] || fail "$name: last line '$(tail -n 1 <<<"$actual")', expected '$output'"
  [ "$(paste -sd ';' "$work/log")" = "$calls" ] || fail "$name: calls '$(paste -sd ';' "$work/log")', expected '$calls'"
done
# A machine set up for cross builds: a package installed for two
# architectures is there, one of another architecture alone is missing.
set +e
actual=$(env PATH="$fake:/usr/bin:/bin" LOG="$work/log" MISSING="" TWO_ARCHES="libncurses-dev" \
  FOREIGN_ONLY="tmux" ARCH_ALL="python3-pyte" DOMAVEX_APT_LOCKS="$work/none" \
  "$ensure" "make test" build test 2>&1 </dev/null)
actual_status=$?
set -e
[ "$actual_status" = 1 ] && [ "$(tail -n 1 <<<"$actual")" = "sudo apt-get install tmux" ] ||
  fail "two architectures: status $actual_status, '$actual', expected 1 and 'sudo apt-get install tmux'"

# Another package manager's lock (here flock's, on a file of the test's):
# one line says whom apt-get waits for; when apt-get fails with the lock
# still held, that is the reason given, with no second attempt.
: >"$work/lock"
setsid flock "$work/lock" sleep 300 &
holder=$!
trap 'kill -- -$holder 2>/dev/null; rm -rf "$work"' EXIT
lock_file=$(printf '%02x:%02x:%s' $(($(stat -c %d "$work/lock") >> 8)) $(($(stat -c %d "$work/lock") & 0xff)) "$(stat -c %i "$work/lock")")
for _ in $(seq 1000); do
  grep -q " $holder $lock_file " /proc/locks && break
  sleep 0.01
done
grep -q " $holder $lock_file " /proc/locks || fail "flock did not take its lock"
apt="apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends tmux"
waiting="make test: waiting up to 5 minutes for the package system's lock, held by process $holder (flock)"
for fails in "" yes; do
  : >"$work/log"
  set +e
  actual=$(env PATH="$fake:/usr/bin:/bin" LOG="$work/log" MISSING=tmux FAKE_UID=0 APT_FAILS="$fails" \
    DOMAVEX_APT_LOCKS="$work/none $work/lock" "$ensure" "make test" build test 2>&1 </dev/null)
  actual_status=$?
  set -e
  [[ $actual == *"$waiting"* ]] || fail "locked${fails:+, failing}: no line naming the lock's holder: $actual"
  [ "$(paste -sd ';' "$work/log")" = "$apt" ] || fail "locked${fails:+, failing}: calls '$(paste -sd ';' "$work/log")'"
  if [ -z "$fails" ]; then
    [ "$actual_status" = 0 ] || fail "locked: status $actual_status: $actual"
  else
    [ "$actual_status" = 1 ] || fail "locked, failing: status $actual_status"
    [[ $(tail -n 1 <<<"$actual") == "make test: the package system's lock is still held by process $holder (flock) after 5 minutes; "* ]] ||
      fail "locked, failing: last line '$(tail -n 1 <<<"$actual")'"
  fi
done
echo "PASS: each command installs or names exactly its own packages, and waits for a locked package system"
