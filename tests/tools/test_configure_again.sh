#!/usr/bin/env bash
# A configure that failed or was interrupted leaves nothing stale: the same
# command works as soon as the cause is gone, with no clean-up in between.
# Runs the Makefile's configure on a copy of the source in a folder of its
# own, without the package set-up (tools/ensure-packages has its own test):
# what is missing is left to CMake to find.
# Usage: test_configure_again.sh <source-dir>
set -euo pipefail
source_dir=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/domavex-configure.XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/source" "$work/wrapper"
tar -C "$source_dir" --exclude-vcs --exclude='./build*' --exclude='./obj-*' --exclude=./debian/.debhelper \
  --exclude=./debian/domavex -cf - . | tar -C "$work/source" -xf -
real_cmake=$(command -v cmake)

# A cmake that breaks the configure once: as a missing package would
# (ncursesw not found, the option that says so cached), or by an interrupt
# once the cache is written.
cat >"$work/wrapper/cmake" <<SCRIPT
#!/usr/bin/env bash
case \$(cat "$work/fault") in
  missing) exec "$real_cmake" "\$@" -DCMAKE_DISABLE_FIND_PACKAGE_\${PACKAGE:-Curses}=ON ;;
  interrupt)
    "$real_cmake" "\$@" >/dev/null &
    while [ ! -s "$work/build/CMakeCache.txt" ]; do sleep 0.01; done
    kill -INT \$! 2>/dev/null
    wait \$!
    exit 130 ;;
esac
SCRIPT
chmod +x "$work/wrapper/cmake"

configure() {
  make -s -C "$work/source" "$@" BUILD="$work/build" ENSURE=true >"$work/log" 2>&1
}

for fault in missing interrupt; do
  rm -rf "$work/build"
  echo "$fault" >"$work/fault"
  PATH="$work/wrapper:$PATH" configure configure && fail "$fault: the broken configure succeeded"
  [ "$fault" = missing ] && ! grep -q 'Curses' "$work/log" &&
    fail "missing: the failure does not name Curses: $(cat "$work/log")"
  configure configure || fail "$fault: the second configure failed: $(cat "$work/log")"
  cmake --build "$work/build" --target helpfile >"$work/log" 2>&1 ||
    fail "$fault: the build after it failed: $(cat "$work/log")"
  [ -s "$work/build/hilfdoma" ] || fail "$fault: no help file built"
done

# A configure for the tests that fails (GoogleTest not found) does not
# break the programs' build that was there before.
echo missing >"$work/fault"
PACKAGE=GTest PATH="$work/wrapper:$PATH" configure test && fail "the broken test configure succeeded"
grep -q 'GTest' "$work/log" || fail "the test configure's failure does not name GTest: $(cat "$work/log")"
configure configure || fail "the programs' configure after a failed test configure: $(cat "$work/log")"
cmake --build "$work/build" --target helpfile >"$work/log" 2>&1 || fail "the build after it failed"
grep -q '^BUILD_TESTING:BOOL=OFF' "$work/build/CMakeCache.txt" ||
  fail "the programs' configure kept the tests"
echo "PASS: a failed or interrupted configure leaves nothing stale"
