#!/usr/bin/env bash
# tests/support/build_locales.sh FOLDER
#
# Builds the tests' own locales into FOLDER, for LOCPATH=FOLDER, so that
# they can be tried on a machine that has none; nothing outside FOLDER
# changes. de_DE.UTF-8 for the messages in German, tr_TR.UTF-8 for a case
# mapping that is not ASCII's (its i has no single-byte capital). Where
# localedef cannot build one (its sources come with the package locales),
# FOLDER/missing says why, and the tests that need it skip with that reason.
set -uo pipefail
folder=$1
rm -rf "$folder"
mkdir -p "$folder"
for locale in de_DE tr_TR; do
  if ! errors=$(localedef -i "$locale" -f UTF-8 "$folder/$locale.UTF-8" 2>&1); then
    rm -rf "${folder:?}/$locale.UTF-8"
    echo "no $locale.UTF-8 for the tests: localedef -i $locale -f UTF-8 failed: $errors" >>"$folder/missing"
  fi
done
touch "$folder/built"
