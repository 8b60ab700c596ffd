#!/usr/bin/env bash
# The German manual pages: groff finds nothing to warn about, each has the
# sections of its English page in the same order, under their German
# names, and the same options in its synopsis and in its options section,
# so that neither page can change alone; installed into a private tree,
# man -L de shows them and man in English the English ones.
# Usage: test_manpages_german.sh path-to-domavex build-dir
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$2
tree=$(mktemp -d "${TMPDIR:-/tmp}/domavex-man-de.XXXXXX")
trap 'rm -rf "$tree"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

for tool in groff man; do
  command -v "$tool" >/dev/null || fail "$tool is missing (groff-base, man-db)"
done

# The German name of every section an English page has.
declare -A german=(
  [NAME]=BEZEICHNUNG [SYNOPSIS]=ÜBERSICHT [DESCRIPTION]=BESCHREIBUNG [OPTIONS]=OPTIONEN
  [KEYS]=TASTEN [FILES]=DATEIEN ["FILE FORMAT"]=DATEIFORMAT [DIAGNOSTICS]=DIAGNOSE
  ["EXIT STATUS"]=EXIT-STATUS [ENVIRONMENT]=UMGEBUNGSVARIABLEN [SECURITY]=SICHERHEIT
  [NOTES]=ANMERKUNGEN ["SEE ALSO"]="SIEHE AUCH" [SAFETY]="SCHUTZ DER DATEIEN"
  [PERMISSIONS]=ZUGRIFFSRECHTE [EXAMPLES]=BEISPIELE [FOLDERS]=VERZEICHNISSE [TIMES]=ZEITSTEMPEL
)

# Plain text on lines too long to break, so that no option is hyphenated;
# the title and footer lines, which name the page, are left out.
render() { groff -man -Tutf8 -rLL=2000n -P-cbou "$1" 2>&1 | grep -vE '^[^[:space:]].*\([1-9]\)'; }
sections() { grep -E '^[^[:space:]]' <<<"$1"; }
# The options named in one section, once each.
options_in() {
  awk -v want="$2" '/^[^[:space:]]/ { in_section = ($0 == want); next } in_section' <<<"$1" |
    grep -oE '(^|[^[:alnum:]-])--?[a-zA-Z][a-z-]*' | grep -oE -- '--?[a-zA-Z][a-z-]*' | sort -u | tr '\n' ' '
}

for name in domavex zul; do
  english_page=$root/doc/$name.1
  german_page=$root/doc/de/$name.1
  [ -f "$german_page" ] || fail "there is no German page doc/de/$name.1"
  warnings=$(groff -man -Tutf8 -ww -z "$german_page" 2>&1)
  [ -z "$warnings" ] || fail "groff warns about doc/de/$name.1:"$'\n'"$warnings"

  english=$(render "$english_page")
  deutsch=$(render "$german_page")
  expected=""
  while IFS= read -r section; do
    [ -n "${german[$section]:-}" ] || fail "$name: the English section $section has no German name here"
    expected+="${german[$section]}"$'\n'
  done < <(sections "$english")
  [ "$(sections "$deutsch")"$'\n' = "$expected" ] ||
    fail "$name: the German sections are"$'\n'"$(sections "$deutsch")"$'\n'"expected"$'\n'"$expected"
  for section in SYNOPSIS OPTIONS; do
    english_options=$(options_in "$english" "$section")
    german_options=$(options_in "$deutsch" "${german[$section]}")
    [ -n "$english_options" ] || fail "$name: no options found in $section"
    [ "$german_options" = "$english_options" ] ||
      fail "$name: ${german[$section]} lists '$german_options', $section lists '$english_options'"
  done
  wide=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$german_page" 2>&1 | LC_ALL=C.UTF-8 grep -E '^.{81,}' || true)
  [ -z "$wide" ] || fail "$name: lines wider than 80 columns:"$'\n'"$wide"
done

# man finds the German pages of an install by the language asked for.
cmake --install "$build" --prefix "$tree" >"$tree.log" 2>&1 || { cat "$tree.log"; fail "cmake --install"; }
rm -f "$tree.log"
for name in domavex zul; do
  for f in "share/man/de/man1/$name.1" "share/man/man1/$name.1"; do
    [ -f "$tree/$f" ] || fail "the install lacks $f"
  done
  shown() { env -u LANGUAGE MANPATH="$tree/share/man" LC_ALL=C.UTF-8 MANWIDTH=80 man "$@" "$name" 2>&1; }
  shown -L de | grep -qx "BEZEICHNUNG" || fail "man -L de $name does not show the German page"
  shown -L en | grep -qx "NAME" || fail "man -L en $name does not show the English page"
done
echo "PASS: the German manual pages match the English ones and man -L de shows them"
