#!/usr/bin/env bash
# zul's bash completion, sourced into a non-interactive bash and asked as
# bash asks it: subcommands (after options too), options per subcommand,
# coding types, and files (the .zul files first for decrypt and info). It
# runs on its own, and once more under the host's bash-completion where
# that is installed.
# Usage: test_zul_completion.sh path-to-domavex build-dir (both unused)
set -euo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/completion/zul.bash"
folder=$(mktemp -d "${TMPDIR:-/tmp}/zul-completion.XXXXXX")
trap 'rm -rf "$folder"' EXIT
cd "$folder"
touch brief.zul notizen.zul brief.txt bild.png "mit blank.zul" brief.geheim
mkdir archiv

# Each case: the line up to the cursor, then the completions expected,
# sorted, with "|" between them.
cases=(
  'zul enc' 'encrypt'
  'zul ' 'decrypt|encrypt|info'
  'zul --v' '--verbose|--version'
  'zul -v enc' 'encrypt'
  'zul -t A3 ' 'decrypt|encrypt|info'
  'zul --type=A3 e' 'encrypt'
  'zul -o out d' 'decrypt'
  'zul -- e' 'encrypt'
  'zul -f -t ' 'A1|A2|A3|A4|A5|A6|A7|A8|A9'
  'zul -v decrypt -f b' 'brief.zul'
  'zul -q info br' 'brief.zul'
  'zul encrypt --st' '--stdout'
  'zul decrypt --ke' '--keep'
  'zul info --r' '--recursive'
  'zul decrypt -t A' 'A1|A2|A3|A4|A5|A6|A7|A8|A9'
  'zul encrypt --type a' 'a1|a2|a3|a4|a5|a6|a7|a8|a9'
  'zul decrypt --type=' 'A1|A2|A3|A4|A5|A6|A7|A8|A9'
  'zul encrypt --type=A' 'A1|A2|A3|A4|A5|A6|A7|A8|A9'
  'zul info ' 'archiv|brief.zul|mit blank.zul|notizen.zul'
  'zul decrypt -f b' 'brief.zul'
  'zul info bi' 'bild.png'
  'zul info br' 'brief.zul'
  'zul encrypt b' 'bild.png|brief.geheim|brief.txt|brief.zul'
  'zul decrypt -S .geheim b' 'brief.geheim'
  'zul decrypt --suffix=.geheim -r b' 'brief.geheim'
  'zul encrypt --re' '--recursive|--remove'
  'zul decrypt -j ' ''
  'zul encrypt -S ' ''
  'zul encrypt -o a' 'archiv'
  'zul encrypt --d' '--direct'
  'zul decrypt --d' ''
  'zul info -' '--help|--recursive|--suffix|--version|-S|-V|-h|-r'
  'zul info -- b' 'brief.zul'
  'zul unbekannt ' ''
)

# The words bash splits a line into: at blanks, and at "=", which is a
# word of its own; a trailing blank begins an empty word.
split_line() {
  local line=$1 word
  local -a blank_separated
  read -ra blank_separated <<<"$line"
  COMP_WORDS=()
  for word in "${blank_separated[@]}"; do
    while [[ $word == *=* ]]; do
      [ -z "${word%%=*}" ] || COMP_WORDS+=("${word%%=*}")
      COMP_WORDS+=("=")
      word=${word#*=}
    done
    [ -z "$word" ] || COMP_WORDS+=("$word")
  done
  [[ $line != *' ' ]] || COMP_WORDS+=("")
}

run_cases() {
  local where=$1 i line expected got function
  function=$(complete -p zul | sed -nE 's/.*-F ([^ ]+) .*/\1/p')
  [ -n "$function" ] || { echo "FAIL ($where): sourcing the script registers no completion for zul"; exit 1; }
  for ((i = 0; i < ${#cases[@]}; i += 2)); do
    line=${cases[i]} expected=${cases[i + 1]}
    split_line "$line"
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line COMP_POINT=${#line} COMP_TYPE=9
    COMPREPLY=()
    "$function" zul "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | LC_ALL=C sort | paste -sd '|')
    [ "$got" = "$expected" ] || { echo "FAIL ($where): '$line' completes to '$got', expected '$expected'"; exit 1; }
  done
}

# On its own, as a user who sources it by hand has it. Completion runs in
# a shell without errexit, as an interactive one is.
(
  set +e
  # shellcheck source=/dev/null
  source "$script"
  ! declare -F _init_completion >/dev/null || { echo "FAIL: _init_completion is defined"; exit 1; }
  run_cases "without bash-completion"
)

library=/usr/share/bash-completion/bash_completion
if [ -r "$library" ]; then
  (
    set +e
    # shellcheck source=/dev/null
    source "$library"
    # shellcheck source=/dev/null
    source "$script"
    run_cases "with bash-completion"
  )
  echo "PASS: zul completes without and with bash-completion"
else
  echo "PASS: zul completes without bash-completion"
  echo "SKIP: the run under bash-completion: $library is not installed (Debian package bash-completion)"
fi
