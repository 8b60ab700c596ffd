#!/usr/bin/env bash
# The encrypted files' MIME type (data/domavex-mime.xml) in a shared MIME
# database of its own, asked through xdg-mime as a file manager's desktop
# would: a file zul wrote is known by its suffix and, renamed, by its
# header; a header of another version or minor version, or a file without
# the mark, is not taken for one.
# Usage: test_mime_type.sh <path-to-domavex> <build-dir> (the build's zul
# writes the files)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
zul=$(realpath "$2")/zul
work=$(mktemp -d "${TMPDIR:-/tmp}/domavex-mime.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/share/mime/packages" "$work/files"
cp "$root/data/domavex-mime.xml" "$work/share/mime/packages/domavex.xml"
update-mime-database "$work/share/mime" >"$work/log" 2>&1 || fail "update-mime-database: $(cat "$work/log")"

cd "$work/files"
echo "Ein Brief." >letter
"$zul" encrypt -q -t A2 -o letter.zul letter
"$zul" encrypt -q -d -t A9 -o direct letter
with_header() { printf "$1" | cat - <(tail -c +6 letter.zul) >"$2"; }
with_header 'ZUL\1\0' version-1
with_header 'ZUL\3\0' version-3
with_header 'ZUL\2\1' minor-1
with_header 'ZUX\2\0' other-mark

# file | type
cases=("letter.zul|application/x-zul" "direct|application/x-zul" "version-1|application/x-zul"
  "version-3|application/octet-stream" "minor-1|application/octet-stream"
  "other-mark|application/octet-stream" "letter|text/plain")
for case in "${cases[@]}"; do
  file=${case%|*} expected=${case#*|}
  type=$(env -i PATH=/usr/bin:/bin HOME="$work" XDG_DATA_HOME="$work/share" XDG_DATA_DIRS="$work/share" \
    xdg-mime query filetype "$file" 2>&1) || fail "xdg-mime query filetype $file: $type"
  [ "$type" = "$expected" ] || fail "$file is '$type', expected $expected"
done
echo "PASS: the MIME type knows encrypted files by suffix and header, and only them"
