# bash completion for vkey: commands, options, the serials of the software keys (from
# `vkey status`: unplugged ones for plug, plugged ones for unplug and --serial) and
# the usual finger names for touch and tap.

_vkey_serials() {  # $1: the vkey program; $2: plugged, unplugged or all
  "$1" status 2>/dev/null | awk -v want="$2" '
    /^Key / { plugged = $0 ~ /  plugged in$/
              if (want == "all" || (want == "plugged") == plugged) print $2 }'
}

_vkey() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  local program=${COMP_WORDS[0]}
  local i word command=""
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    case $word in
      --serial | --vid | --enroll-count | --captures) ((i++)) ;;
      -*) ;;
      *) [[ -z $command ]] && command=$word ;;
    esac
  done

  COMPREPLY=()
  local words=""
  case $prev in
    --serial) words=$(_vkey_serials "$program" plugged) ;;
    --vid | --enroll-count | --captures) return ;;
    *)
      if [[ $cur == -* ]]; then
        words="--json --help"
        case $command in
          touch | tap) words+=" --serial --bad" ;;
          lift) words+=" --serial" ;;
          new) words+=" --vid --enroll-count --captures" ;;
        esac
      elif [[ -z $command ]]; then
        words="status plug unplug new reset touch lift tap help"
      elif [[ $prev == "$command" ]]; then
        case $command in
          plug) words=$(_vkey_serials "$program" unplugged) ;;
          unplug) words=$(_vkey_serials "$program" plugged) ;;
          reset) words=$(_vkey_serials "$program" all) ;;
          touch | tap) words="thumb index middle ring little" ;;
        esac
      fi
      ;;
  esac
  mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
}

complete -F _vkey vkey
