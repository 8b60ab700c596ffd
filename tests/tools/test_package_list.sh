#!/usr/bin/env bash
# tools/debian-packages is the one list: the README's table of Debian
# packages is the one tools/package-table prints from it, and
# debian/control's Build-Depends are its rows for the package build, each
# with the profile the list gives (<!nocheck> for a test tool) and, where
# the list says so, :native, none more and none missing. A row the package build needs is one that make package
# installs too.
# Usage: test_package_list.sh <source-dir>
set -euo pipefail
source_dir=$(realpath "$1")
fail() { echo "FAIL: $*" >&2; exit 1; }

readme_table=$(sed -n '/^| package | needed by | for |$/,/^$/p' "$source_dir/README.md" | sed '/^$/d')
[ -n "$readme_table" ] || fail "the README has no package table"
if ! difference=$(diff <("$source_dir/tools/package-table") <(echo "$readme_table")); then
  fail "the README's package table differs from tools/debian-packages (< the list, > the README):"$'\n'"$difference"
fi

# From the list: "name", "name <!nocheck>" or "name:native <!nocheck>", as
# Build-Depends should name them.
expected=()
while read -r package needed_by control _purpose; do
  case $package in '' | '#'*) continue ;; esac
  case $control in
    Build-Depends) entry=$package ;;
    '<!nocheck>') entry="$package <!nocheck>" ;;
    ':native<!nocheck>') entry="$package:native <!nocheck>" ;;
    build-essential | -) continue ;;
    *) fail "$package: '$control' in the debian/control column" ;;
  esac
  [[ ,$needed_by, == *,build,* || ,$needed_by, == *,package,* ]] ||
    fail "$package is in Build-Depends, but make package does not install it (needed by: $needed_by)"
  expected+=("$entry")
done <"$source_dir/tools/debian-packages"

# From debian/control: the field with its continuation lines, each entry
# without its version; debhelper-compat is debhelper's.
field=$(sed -n '/^Build-Depends:/,/^[^ ]/p' "$source_dir/debian/control" | sed '1s/^Build-Depends://; /^[^ ]/d')
[ -n "$field" ] || fail "debian/control has no Build-Depends"
actual=()
while read -r entry; do
  [ -n "$entry" ] || continue
  name=${entry%% *} profile=
  [[ $entry == *'<!nocheck>'* ]] && profile=' <!nocheck>'
  [[ $entry =~ ^[a-z0-9.+-]+(:native)?( \([^\)]*\))?( <!nocheck>)?$ ]] || fail "debian/control: Build-Depends entry '$entry' is not understood here"
  [ "$name" = debhelper-compat ] && name=debhelper
  actual+=("$name$profile")
done < <(tr ',' '\n' <<<"$field" | sed 's/^ *//; s/ *$//')

if ! difference=$(diff <(printf '%s\n' "${expected[@]}" | sort) <(printf '%s\n' "${actual[@]}" | sort)); then
  fail "debian/control's Build-Depends differ from tools/debian-packages (< the list, > debian/control):"$'\n'"$difference"
fi
echo "PASS: the README's table and debian/control's Build-Depends are the list's"
