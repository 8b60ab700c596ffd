#!/usr/bin/env bash
# The build's check of a translation (cmake/CompileCatalogue.cmake) on a
# small catalogue of its own: complete, it is compiled; a message left
# untranslated, one marked fuzzy, or one the sources have and the
# translation lacks fails it, names the message, and writes no catalogue,
# under any locale.
# Usage: test_catalogue_check.sh <source-dir>
set -euo pipefail
source_dir=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/domavex-catalogue.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in msgfmt msgmerge msgattrib; do
  command -v "$tool" >/dev/null || fail "$tool is missing (package gettext)"
done

header='msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"
"Language: de\n"
"Plural-Forms: nplurals=2; plural=(n != 1);\n"
'
entry() { printf '\nmsgid "%s"\nmsgstr "%s"\n' "$1" "$2"; }
{ echo "$header"; entry "no FILE given" ""; entry "file gone" ""; } >"$work/template.pot"

# Under a locale that asks for German, as a German developer's would: the
# tools' own messages are then German, and the check must not be misled.
check() {
  rm -f "$work/out.mo"
  env -u LC_ALL LANG=C.UTF-8 LANGUAGE=de cmake -DMSGMERGE=msgmerge -DMSGFMT=msgfmt -DMSGATTRIB=msgattrib \
    -DTRANSLATION="$work/de.po" -DTEMPLATE="$work/template.pot" -DMERGED="$work/merged.po" \
    -DCATALOGUE="$work/out.mo" -P "$source_dir/cmake/CompileCatalogue.cmake" >"$work/log" 2>&1
}

# name | the translation's entries (after the header) | the message named
cases=(
  "untranslated|$(entry "no FILE given" "keine DATEI angegeben"; entry "file gone" "")|file gone"
  "fuzzy|$(entry "no FILE given" "keine DATEI angegeben"; printf '\n#, fuzzy'; entry "file gone" "Datei weg")|file gone"
  "missing|$(entry "no FILE given" "keine DATEI angegeben")|file gone"
)
for case in "${cases[@]}"; do
  name=${case%%|*} message=${case##*|} entries=${case#*|}
  entries=${entries%|*}
  printf '%s\n%s\n' "$header" "$entries" >"$work/de.po"
  check && fail "$name: the check passed:"$'\n'"$(cat "$work/log")"
  grep -qF "msgid \"$message\"" "$work/log" || fail "$name: the failure does not name '$message':"$'\n'"$(cat "$work/log")"
  [ ! -e "$work/out.mo" ] && [ ! -e "$work/out.mo.new" ] || fail "$name: a catalogue was written"
done

{ echo "$header"; entry "no FILE given" "keine DATEI angegeben"; entry "file gone" "Datei weg"; } >"$work/de.po"
check || fail "a complete translation fails:"$'\n'"$(cat "$work/log")"
grep -q "2 translated messages" "$work/log" || fail "no statistics:"$'\n'"$(cat "$work/log")"
[ -s "$work/out.mo" ] || fail "no catalogue written"
echo "PASS: the catalogue check fails on every untranslated or fuzzy message"
