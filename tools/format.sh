#!/usr/bin/env bash
# Every C++ file of the tree in the project's one style (.clang-format,
# clang-format 14): rewritten in place, or with --check only looked at, as
# the test suite does. Without clang-format 14 the check says so and counts
# as skipped (exit 77); CLANG_FORMAT names another binary.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=${CLANG_FORMAT:-clang-format-14}
check=false
[ "${1:-}" = --check ] && check=true
if ! command -v "$formatter" >/dev/null; then
  if $check; then
    echo "$formatter not found: the style is not checked (sudo apt-get install clang-format-14)"
    exit 77
  fi
  echo "formatting needs $formatter: sudo apt-get install clang-format-14" >&2
  exit 1
fi
mapfile -t files < <(find src tests bench fuzz tools -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
if $check; then
  "$formatter" --dry-run -Werror "${files[@]}"
  echo "${#files[@]} files in the project's style"
else
  "$formatter" -i "${files[@]}"
fi
