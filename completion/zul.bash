# bash completion for zul, the command-line tool of DOMAVEX.
# Installed as share/bash-completion/completions/zul, where bash-completion
# loads it on the first Tab after "zul"; it can also be sourced by hand,
# and then works without bash-completion.

# The files zul may take for the word begun ($2). Decrypting and info
# want encrypted files ($1 "encrypted"): names ending in the suffix ($3,
# .zul unless -S gives another) and folders to go into are offered, and
# every file only when none of those fits.
_zul_files() {
  local wanted=$1 cur=$2 suffix=${3:-.zul} name
  local -a names=() preferred=()
  mapfile -t names < <(compgen -f -- "$cur")
  if [[ $wanted == encrypted ]]; then
    local encrypted_file_found=false
    for name in "${names[@]}"; do
      if [[ -d $name ]]; then
        preferred+=("$name")
      elif [[ $name == *"$suffix" ]]; then
        preferred+=("$name")
        encrypted_file_found=true
      fi
    done
    if [[ $encrypted_file_found == true ]]; then names=("${preferred[@]}"); fi
  fi
  # Quoted and with a slash after a folder, as for any file name.
  compopt -o filenames 2>/dev/null || true
  COMPREPLY=("${names[@]}")
}

# The coding types in the case the user began with ($1).
_zul_types() {
  local cur=$1 types="A1 A2 A3 A4 A5 A6 A7 A8 A9"
  [[ $cur == [a-z]* ]] && types=${types,,}
  mapfile -t COMPREPLY < <(compgen -W "$types" -- "$cur")
}

# The place among words of the subcommand: the first word before the
# cursor that is no option and no option's value (which bash may have
# split off at its "="); after "--", the word after it. Sets command_at,
# 0 while there is none.
_zul_find_command() {
  local i
  command_at=0
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      -t | --type | -o | --output | -S | --suffix | -j | --jobs)
        ((i++))
        [[ ${words[i]-} == = ]] && ((i++)) ;;
      --) ((i + 1 < cword)) && command_at=$((i + 1)); return ;;
      -*) ;;
      *) command_at=$i; return ;;
    esac
  done
}

_zul() {
  # shellcheck disable=SC2034 # split is set by _init_completion -s
  local cur prev words cword split
  if declare -F _init_completion >/dev/null; then
    _init_completion -s || return
  else
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
    # Bash splits --type=A1 at the "=": take the option as prev, as
    # _init_completion -s does.
    if [[ $cur == = ]]; then
      prev=${words[cword - 1]}
      cur=
    elif [[ $prev == = && $cword -ge 2 ]]; then
      prev=${words[cword - 2]}
    fi
  fi
  COMPREPLY=()

  # Options may stand before the subcommand as well as after it.
  local command_at command options wanted
  local shared="-o --output -c --stdout -r --recursive -S --suffix -j --jobs -f --force"
  shared+=" -k --keep --remove -q --quiet -v --verbose -h --help -V --version"
  _zul_find_command
  command=${words[command_at]-}
  ((command_at > 0)) || command=
  case $command in
    encrypt)
      options="-t --type -d --direct $shared"
      wanted=any ;;
    decrypt)
      options="-t --type $shared"
      wanted=encrypted ;;
    info)
      options="-r --recursive -S --suffix -h --help -V --version"
      wanted=encrypted ;;
    "")
      options="-t --type -d --direct $shared"
      wanted=any ;;
    *) return ;;
  esac

  case $prev in
    -t | --type)
      [[ $command == info ]] || _zul_types "$cur"
      return ;;
    -o | --output)
      [[ $command == info ]] || _zul_files any "$cur"
      return ;;
    # A suffix or a number of jobs is the user's own to type.
    -S | --suffix | -j | --jobs)
      return ;;
  esac

  if [[ -z $command && $cur != -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "encrypt decrypt info" -- "$cur")
    return
  fi

  # The suffix the line gives, and after "--" every word is a file.
  local i suffix=.zul
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      -S | --suffix) ((i + 1 < cword)) && [[ ${words[i + 1]} != = ]] && suffix=${words[i + 1]} ;;
      =) [[ ${words[i - 1]} == --suffix ]] && ((i + 1 < cword)) && suffix=${words[i + 1]} ;;
      --suffix=?*) suffix=${words[i]#--suffix=} ;;
      -S?*) suffix=${words[i]#-S} ;;
      --) _zul_files "$wanted" "$cur" "$suffix"; return ;;
    esac
  done
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  else
    _zul_files "$wanted" "$cur" "$suffix"
  fi
}

complete -F _zul zul
