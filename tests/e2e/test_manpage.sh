#!/usr/bin/env bash
# The manual page: groff finds nothing to warn about, and man renders the
# sections a reader looks for.
# Usage: test_manpage.sh [path-to-domavex] [build-dir] (both unused)
set -euo pipefail
page="$(cd "$(dirname "$0")/../.." && pwd)/doc/domavex.1"

need() {  # command, Debian package
  command -v "$1" >/dev/null || { echo "FAIL: $1 is missing: apt-get install $2"; exit 1; }
}
need groff groff-base
need man man-db

warnings=$(groff -ww -z -man "$page" 2>&1)
[ -z "$warnings" ] || { echo "FAIL: groff warns:"; echo "$warnings"; exit 1; }

text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>&1)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES "FILE FORMAT" DIAGNOSTICS "EXIT STATUS" \
  ENVIRONMENT SECURITY NOTES "SEE ALSO"; do
  grep -qx "$section" <<<"$text" || { echo "FAIL: section $section not rendered"; exit 1; }
done
# German screen texts come through with their umlauts.
grep -q "überprüfen" <<<"$text" || { echo "FAIL: umlauts lost"; exit 1; }
wide=$(LC_ALL=C.UTF-8 grep -E '^.{81,}' <<<"$text" || true)
[ -z "$wide" ] || { echo "FAIL: lines wider than 80 columns:"; echo "$wide"; exit 1; }
echo "PASS: manual page"
