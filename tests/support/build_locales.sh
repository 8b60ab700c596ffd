#!/usr/bin/env bash
# tests/support/build_locales.sh FOLDER
#
# Builds the tests' own locales into FOLDER, for LOCPATH=FOLDER, so that
# they can be tried on a machine that has none; nothing outside FOLDER
# changes. de_DE.UTF-8 for the messages in German, tr_TR.UTF-8 for a case
# mapping that is not ASCII's (its i has no single-byte capital),
# de_DE.ISO-8859-1 for a terminal of a character set other than UTF-8. Where
# localedef cannot build one (its sources come with the package locales),
# FOLDER/missing says why, and the tests that need it skip with that reason.
set -uo pipefail
folder=$1
rm -rf "$folder"
mkdir -p "$folder"
for entry in de_DE:UTF-8 tr_TR:UTF-8 de_DE:ISO-8859-1; do
  locale=${entry%%:*} charset=${entry#*:}
  if ! errors=$(localedef -i "$locale" -f "$charset" "$folder/$locale.$charset" 2>&1); then
    rm -rf "${folder:?}/$locale.$charset"
    echo "no $locale.$charset for the tests: localedef -i $locale -f $charset failed: $errors" >>"$folder/missing"
  fi
done
touch "$folder/built"
