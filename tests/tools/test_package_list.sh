#!/usr/bin/env bash
# The README's table of Debian packages is the one that tools/package-table
# prints from tools/debian-packages.
# Usage: test_package_table.sh <source-dir>
set -euo pipefail
source_dir=$(realpath "$1")
readme_table=$(sed -n '/^| package | needed by | for |$/,/^$/p' "$source_dir/README.md" | sed '/^$/d')
[ -n "$readme_table" ] || { echo "FAIL: the README has no package table" >&2; exit 1; }
if ! difference=$(diff <("$source_dir/tools/package-table") <(echo "$readme_table")); then
  echo "FAIL: the README's package table differs from tools/debian-packages (< the list, > the README):" >&2
  echo "$difference" >&2
  exit 1
fi
echo "PASS: the README's package table is the list's"
