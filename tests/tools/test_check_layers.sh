#!/usr/bin/env bash
# tools/check_layers.sh on a copy of src/: the tree as it is passes, and
# each way of going against the link lines fails it with the place named:
# an include of a library the folder's library does not link, curses
# outside the library that links it, a folder in no library, and an
# include that a link line taken away no longer allows, which shows the
# rule is read from the link lines and not kept beside them.
# Usage: test_check_layers.sh <source-dir> <build's layers.txt>
set -euo pipefail
source_dir=$(realpath "$1")
layers=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/domavex-layers.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A fresh copy of src/ and the check; the layers file as given.
fresh_copy() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/tools"
  cp -r "$source_dir/src" "$work/tree/src"
  cp "$source_dir/tools/check_layers.sh" "$work/tree/tools/"
  cp "$layers" "$work/layers.txt"
}
check() { bash "$work/tree/tools/check_layers.sh" "$work/layers.txt" >"$work/out" 2>&1; }

fresh_copy
check || fail "the tree as it is: $(cat "$work/out")"

# name | what is done to the copy | what the check must say
while IFS='|' read -r name change expected; do
  fresh_copy
  (cd "$work/tree/src" && eval "$change")
  status=0
  check || status=$?
  [ $status -eq 1 ] || fail "$name: exit status $status, not 1: $(cat "$work/out")"
  grep -qF -- "$expected" "$work/out" || fail "$name: no '$expected' in: $(cat "$work/out")"
  echo "$name: refused"
done <<'CASES'
zul reaches the screen|sed -i '1a #include "form/ui/ui.h"' zul/info.cpp|src/zul/info.cpp:2: zul/ includes "form/ui/ui.h"
the format reaches the terminal|sed -i '1a #include "platform/terminal/terminal_device.h"' format/header.cpp|src/format/header.cpp:2: format/ includes "platform/terminal/terminal_device.h"
the file layer reaches up|sed -i '1a #include "form/help/help_file.h"' platform/files/descriptor.cpp|src/platform/files/descriptor.cpp:2: platform/files/ includes "form/help/help_file.h"
curses outside the terminal|sed -i '1a #include <curses.h>' form/ui/console.cpp|src/form/ui/console.cpp:2: form/ui/ includes <curses.h>
a folder in no library|mkdir extra && echo '#pragma once' >extra/extra.h|src/extra/: in no library
a nested folder in no library|mkdir form/extra && echo '#pragma once' >form/extra/extra.h|src/form/extra/: in no library
a link taken away|sed -i -E '/^domavex_form_help\t/s/domavex_form_ui ?//g' ../../layers.txt|src/form/help/help_viewer.cpp
CASES

rm -f "$work/layers.txt"
status=0
check || status=$?
[ $status -eq 2 ] || fail "without a layers file: exit status $status, not 2"
echo "without a layers file: refused"
