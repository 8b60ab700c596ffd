#!/usr/bin/env bash
# The programs' messages in the language the locale asks for, from the
# catalogue in the build folder: German under a German locale (the tests'
# own, built into the build folder), English under C and wherever no
# catalogue has the language. glibc reads LANGUAGE only when the locale is
# not C itself: LANGUAGE=de makes C.UTF-8 German, but not C. The reason
# the C library gives for a failed call is its own, in the language it
# takes from the same settings. An option stands in the language's own
# quotation marks, and a count gives its noun the form it asks for. Every
# German --help line fits in 80 columns.
# Usage: test_messages_german.sh <path-to-domavex> <build-dir>
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
zul=$E2E_BUILD_DIR/zul
locales=$E2E_BUILD_DIR/test-locales
if [ ! -d "$locales/de_DE.UTF-8" ]; then
  echo "SKIP: $(cat "$locales/missing" 2>/dev/null || echo "the tests' German locale is not built")"
  exit 77
fi
[ -f "$E2E_BUILD_DIR/locale/de/LC_MESSAGES/domavex.mo" ] || e2e_fail "the build folder has no German catalogue"

# Runs a program in an environment of the locale variables given alone.
in_locale() {
  local settings=$1
  shift
  # shellcheck disable=SC2086 # the settings are words on purpose
  env -i PATH="$PATH" LOCPATH="$locales" $settings "$@"
}

# A plain file a, whose target a.zul is there already.
work=$E2E_WORKDIR/messages
mkdir -p "$work"
echo plain >"$work/a"
echo earlier >"$work/a.zul"
# Folders of one and of two targets there already.
for name in one two/a two/b; do
  mkdir -p "$work/$name"
  echo plain >"$work/$name/a"
  echo earlier >"$work/$name/a.zul"
done
in_work() { (cd "$work" && in_locale "$@" 2>&1); }

zul_help() { in_locale "$1" "$zul" --help | head -1; }
zul_usage() { in_locale "$1" "$zul" 2>&1 >/dev/null | sed -n 2p; }
zul_usage_error() { in_work "$1" "$zul" encrypt -q -v a | head -1; }
zul_refusal() { in_work "$1" "$zul" encrypt a; }
# The C library's reason stands as REASON.
zul_missing() {
  local line reason
  line=$(in_work "$1" "$zul" encrypt -o missing/a.zul a)
  reason=$(in_locale "$1" gettext -d libc "No such file or directory")
  echo "${line/"$reason"/REASON}"
}
zul_info() { in_work "$1" "$zul" info a; }
zul_quotes() { in_work "$1" "$zul" encrypt -x a | head -1; }
zul_one_left() { in_work "$1" "$zul" encrypt -r one; }
zul_two_left() { in_work "$1" "$zul" encrypt -r two; }
domavex_help() { in_locale "$1" "$E2E_PROGRAM" --help | head -1; }

de_zul_help="Verwendung: zul encrypt [-t TYP] [-d] [-o ZIEL|-c] [-r] [-S ENDUNG] [-j N]"
en_zul_help="Usage: zul encrypt [-t TYPE] [-d] [-o OUT|-c] [-r] [-S SUF] [-j N] [-f] [-k]"
de_zul_usage="Weitere Informationen erhalten Sie mit „zul --help“."
en_zul_usage="Try 'zul --help' for more information."
de_zul_usage_error="zul: -q und -v schließen einander aus"
en_zul_usage_error="zul: -q and -v exclude each other"
de_zul_refusal="zul: a: a.zul ist schon vorhanden (-f ersetzt die Datei)"
en_zul_refusal="zul: a: a.zul exists (-f replaces it)"
de_zul_missing="zul: a: missing/a.zul kann nicht angelegt werden: REASON"
en_zul_missing="zul: a: cannot create missing/a.zul: REASON"
de_zul_info="a: keine zul-Datei: zu kurz für einen Header (80 Bytes)"
en_zul_info="a: not a zul file: too short for a header (80 bytes)"
de_zul_quotes="zul: unbekannte Option „-x“"
en_zul_quotes="zul: unknown option '-x'"
de_zul_one_left="zul: vorhandenes Ziel nicht ersetzt: 1 (-f ersetzt es, -v nennt es)"
en_zul_one_left="zul: existing target left as it is: 1 (-f replaces it, -v names it)"
de_zul_two_left="zul: vorhandene Ziele nicht ersetzt: 2 (-f ersetzt sie, -v nennt sie)"
en_zul_two_left="zul: existing targets left as they are: 2 (-f replaces them, -v names them)"
de_domavex_help="Verwendung: domavex [--help | --version]"
en_domavex_help="Usage: domavex [--help | --version]"

# settings | language expected
cases=(
  "LANG=de_DE.UTF-8|de"
  "LC_ALL=de_DE.UTF-8 LANG=C|de"
  "LANG=C.UTF-8 LC_MESSAGES=de_DE.UTF-8|de"
  "LANG=C.UTF-8 LANGUAGE=de|de"
  "LANG=de_DE.UTF-8 LANGUAGE=fr:de|de"
  "LANG=C|en"
  "LANG=de_DE.UTF-8 LC_ALL=C|en"
  "LANG=de_DE.UTF-8 LC_MESSAGES=C.UTF-8|en"
  "LANG=C LANGUAGE=de|en"
  "LANG=de_DE.UTF-8 LANGUAGE=en|en"
)
for case in "${cases[@]}"; do
  settings=${case%|*} language=${case#*|}
  for message in zul_help zul_usage zul_usage_error zul_refusal zul_missing zul_info zul_quotes \
    zul_one_left zul_two_left domavex_help; do
    expected_name=${language}_$message
    got=$($message "$settings")
    [ "$got" = "${!expected_name}" ] ||
      e2e_fail "$settings: $message is '$got', expected '${!expected_name}'"
  done
done

# Under Latin-1, which lacks „ and “, the C library writes the German
# quotation marks as » and «.
latin1=$(in_work LANG=de_DE.ISO-8859-1 "$zul" encrypt -x a | head -1 | iconv -f ISO-8859-1 -t UTF-8)
[ "$latin1" = "zul: unbekannte Option »-x«" ] || e2e_fail "an option's quotes under Latin-1: '$latin1'"

# A usage error stays one: the same status in every language.
in_locale LANG=de_DE.UTF-8 "$zul" encrypt --no-such-option 2>/dev/null
code=$?
[ "$code" = 2 ] || e2e_fail "a usage error under German: exit status $code, expected 2"

for program in "$zul" "$E2E_PROGRAM"; do
  wide=$(in_locale LANG=de_DE.UTF-8 "$program" --help | LC_ALL=C.UTF-8 grep -E '^.{80,}' || true)
  [ -z "$wide" ] || e2e_fail "$(basename "$program") --help in German has lines of 80 columns or more: $wide"
done
# The line for a file of this format is read by scripts: English in
# every language.
echo plain >"$work/b"
in_work LANG=C "$zul" encrypt -t A3 b
line=$(in_work LANG=de_DE.UTF-8 "$zul" info b.zul)
[ "$line" = "b.zul: version 2.0, automatic, coding type A3, 6 bytes plain" ] ||
  e2e_fail "zul info of a zul file under German: '$line'"
echo "PASS: zul's messages and both programs' --help in German under a German locale, in English under C"
