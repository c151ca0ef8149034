# bash completion for morvane: commands, actions, options, the serials of the plugged
# keys (from `morvane keys`) and the record ids of the chosen key (from `morvane
# fingers list`). Needs nothing from bash-completion itself.

_morvane() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  local program=${COMP_WORDS[0]}
  local i word command="" action="" serial=""
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    case $word in
      --serial) serial=${COMP_WORDS[i + 1]}; ((i++)) ;;
      --timeout | --user | --file) ((i++)) ;;
      -*) ;;
      *)
        if [[ -z $command ]]; then
          command=$word
        elif [[ -z $action ]]; then
          action=$word
        fi
        ;;
    esac
  done

  COMPREPLY=()
  case $prev in
    --serial)
      mapfile -t COMPREPLY < <(compgen -W "$("$program" keys 2>/dev/null)" -- "$cur")
      return
      ;;
    --timeout) return ;;
    --user)
      mapfile -t COMPREPLY < <(compgen -u -- "$cur")
      return
      ;;
    --file)
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
  esac

  local words
  if [[ $cur == -* ]]; then
    words="--serial --help"
    case $command in
      "") words+=" --version" ;;
      status | keys) words+=" --json" ;;
      pin) words+=" --pin-stdin" ;;
      keypair) words+=" --yes --json --pin-stdin --finger" ;;
      fingers) words+=" --json --timeout --pin-stdin --finger" ;;
      login-fingers) words+=" --json --pin-stdin --finger --user --file" ;;
    esac
  elif [[ -z $command ]]; then
    words="status keys pin keypair fingers login-fingers"
  elif [[ -z $action ]]; then
    case $command in
      pin) words="change" ;;
      keypair) words="generate recover" ;;
      fingers) words="list enrol bind unbind delete" ;;
      login-fingers) words="list enrol clear register" ;;
    esac
  elif [[ $command == fingers && $action =~ ^(bind|unbind|delete)$ ]]; then
    # The first column of each listed record is its id, in either language.
    words=$("$program" fingers list ${serial:+--serial "$serial"} 2>/dev/null | cut -f1)
  fi
  mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
}

complete -F _morvane morvane
