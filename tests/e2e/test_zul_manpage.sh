#!/usr/bin/env bash
# zul's manual page: groff finds nothing to warn about, man renders the
# sections a reader looks for, and every option of zul --help is in it.
# Usage: test_zul_manpage.sh path-to-domavex build-dir
set -euo pipefail
page="$(cd "$(dirname "$0")/../.." && pwd)/doc/zul.1"
zul="$2/zul"

for tool in groff man; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (groff-base, man-db)"; exit 1; }
done

warnings=$(groff -ww -z -man "$page" 2>&1)
[ -z "$warnings" ] || { echo "FAIL: groff warns:"; echo "$warnings"; exit 1; }

text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>&1)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS FOLDERS SAFETY PERMISSIONS TIMES "FILE FORMAT" \
  "EXIT STATUS" EXAMPLES SECURITY "SEE ALSO"; do
  grep -qx "$section" <<<"$text" || { echo "FAIL: section $section not rendered"; exit 1; }
done
for option in $("$zul" --help | grep -oE '^ +(-[a-zA-Z], )?--?[a-z]+' | grep -oE -- '--?[a-zA-Z][a-z]*'); do
  grep -qe "$option" <<<"$text" || { echo "FAIL: $option of zul --help is not in the manual page"; exit 1; }
done
wide=$(LC_ALL=C.UTF-8 grep -E '^.{81,}' <<<"$text" || true)
[ -z "$wide" ] || { echo "FAIL: lines wider than 80 columns:"; echo "$wide"; exit 1; }
echo "PASS: zul manual page"
