#!/usr/bin/env bash
# The layering as includes show it. The layers are the link lines of
# CMakeLists.txt (target_link_libraries) and nothing else: a folder of src/
# may include from its own library and from what that library links, and
# from what those pass on (PUBLIC), as the compiler and the linker see
# them; only a folder whose library links curses may include curses. The
# configured build writes the link lines out (cmake/Layers.cmake); this
# reads them from there. A broken rule is named with its file and line;
# the exit status is 1 then, 2 when the build is not configured.
#
# Usage: check_layers.sh [BUILD/layers.txt]   (default: build/layers.txt)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
layers=$(realpath -m "${1:-$root/build/layers.txt}")
if [ ! -f "$layers" ]; then
  echo "no $layers: configure the build first (make test does)" >&2
  exit 2
fi
cd "$root/src" || exit 2

declare -A places links passes curses reach
# "-" is an empty field.
items() { [ "$1" = - ] || echo "$1"; }
while IFS=$'\t' read -r target own linked passed withCurses; do
  places[$target]=$(items "$own")
  links[$target]=$(items "$linked")
  passes[$target]=$(items "$passed")
  curses[$target]=$withCurses
done <"$layers"

# What a target gives whoever links it: its own places and, passed on, what
# its PUBLIC links give.
reach_of() {
  local target=$1 passed
  [ -n "${reach[$target]+set}" ] && return
  reach[$target]=${places[$target]}
  for passed in ${passes[$target]}; do
    reach_of "$passed"
    reach[$target]+=" ${reach[$passed]}"
  done
}

# What each folder may include from, and whether it may include curses.
declare -A allowed cursesAllowed
for target in "${!places[@]}"; do
  mine=${places[$target]}
  for linked in ${links[$target]}; do
    reach_of "$linked"
    mine+=" ${reach[$linked]}"
  done
  for folder in ${places[$target]}; do
    allowed[$folder]+=" $mine"
    [ "${curses[$target]}" = yes ] && cursesAllowed[$folder]=yes
  done
done

broken=0
while read -r folder; do
  if [ -z "${allowed[$folder]+set}" ]; then
    echo "src/$folder/: in no library or program of CMakeLists.txt, so in no layer"
    broken=1
    continue
  fi
  for file in "$folder"/*.h "$folder"/*.cpp; do
    [ -e "$file" ] || continue
    while IFS=: read -r line included; do
      ok=false
      for place in ${allowed[$folder]}; do
        case $included in "$place"/* | "$place") ok=true ;; esac
      done
      if ! $ok; then
        echo "src/$file:$line: $folder/ includes \"$included\", which its library does not link"
        broken=1
      fi
    done < <(grep -noE '^#include "[^"]+"' "$file" | sed -E 's/#include "([^"]+)"/\1/')
    if [ -z "${cursesAllowed[$folder]+set}" ]; then
      while IFS=: read -r line included; do
        echo "src/$file:$line: $folder/ includes $included, and its library does not link curses"
        broken=1
      done < <(grep -noE '^#include <((n)?curses[^>]*|ncursesw/[^>]*|term\.h)>' "$file" |
               sed -E 's/#include //')
    fi
  done
done < <(find . -name '*.cpp' -o -name '*.h' | xargs -n1 dirname | sed 's|^\./||' | sort -u)

[ $broken -eq 0 ] && echo "every include follows the layers of CMakeLists.txt's link lines"
exit $broken
