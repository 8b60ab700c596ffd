#!/usr/bin/env bash
# A help file without the page asked for: the search goes round it for as
# long as no key comes, and its message about the long search stands on
# the status line where it can be read, until ESC breaks the search off.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# One 81-byte record: the length byte, the line, blanks to fill.
record() {
  printf "\\$(printf '%03o' ${#1})%s%*s" "$1" $((80 - ${#1})) ""
}
{
  record "## 2 1 1##0* 1"
  record "Information"
  record "##"
} >"$E2E_WORKDIR/hilfdoma"

e2e_start
e2e_wait_for "WEITER MIT BELIEBIGER TASTE"
e2e_keys Enter
e2e_wait_for "Datei ver- oder entschlüsseln (V/E)"
e2e_keys F1
e2e_wait_row 24 "Falls Suche nach Hilfetext zu lang, Abbruch mit ESC"
# Each reminder blanks the line for the length of its beep; apart from
# that moment the message must stand.
gone_since=""
for look in $(seq 1 20); do
  now=$(date +%s%3N)
  if e2e_row 24 | grep -qF "Falls Suche nach Hilfetext zu lang"; then
    gone_since=""
  elif [ -z "$gone_since" ]; then
    gone_since=$now
  elif [ $((now - gone_since)) -gt 500 ]; then
    e2e_fail "the message was gone for $((now - gone_since)) ms at look $look"
  fi
done
e2e_keys Escape
e2e_wait_row 24 "Suche abgebrochen, möglicherweise fehlt Hilfedatei oder ist fehlerhaft"
e2e_keys Escape
e2e_wait_for "Eingaben der Seite überprüfen ? j"
e2e_keys n
e2e_expect_exit_zero
echo "PASS: the long search's message stays readable"
