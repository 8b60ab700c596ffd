#!/usr/bin/env bash
# The layering as includes show it: each folder of src/ includes only from
# the folders beneath it, and only platform/terminal/ includes curses. A
# broken rule is named with its file and line; the exit status is 1 then.
set -uo pipefail
cd "$(dirname "$0")/../src"

# What a folder may include from, besides itself ("version.h" is the
# build's generated version).
declare -A allowed=(
  [platform/text]=""
  [platform/files]="platform/text"
  [platform/terminal]="platform/text platform/files"
  [platform/messages]="platform/text platform/files"
  [format]="platform/text"
  [ui]="platform/text platform/files platform/terminal version.h"
  [run]="platform/text platform/files platform/terminal format ui version.h"
  [help]="platform/text platform/files platform/terminal ui"
  [session]="platform/text platform/files platform/terminal platform/messages format ui run help version.h"
  [cli]="platform/text platform/files platform/messages format version.h"
)

broken=0
for folder in "${!allowed[@]}"; do
  for file in "$folder"/*.h "$folder"/*.cpp; do
    [ -e "$file" ] || continue
    while IFS=: read -r line included; do
      ok=false
      for place in "$folder" ${allowed[$folder]}; do
        case $included in "$place"/* | "$place") ok=true ;; esac
      done
      if ! $ok; then
        echo "src/$file:$line: $folder/ includes \"$included\""
        broken=1
      fi
    done < <(grep -noE '^#include "[^"]+"' "$file" | sed -E 's/#include "([^"]+)"/\1/')
  done
done

# Every folder is in the table, so that a new one is placed in the layers.
while read -r folder; do
  if [ -z "${allowed[$folder]+set}" ]; then
    echo "src/$folder/: not placed in the layers (tools/check_layers.sh)"
    broken=1
  fi
done < <(find . -name '*.cpp' -o -name '*.h' | xargs -n1 dirname | sed 's|^\./||' | sort -u)

curses=$(grep -rlE '#include <(n)?curses|ncursesw/|#include <term\.h>' . | sed 's|^\./||' |
         grep -v '^platform/terminal/')
if [ -n "$curses" ]; then
  echo "curses outside platform/terminal/: $curses"
  broken=1
fi

[ $broken -eq 0 ] && echo "every include follows the layers"
exit $broken
