# SPDX-License-Identifier: MIT
# Bash completion for mail2ren: options, their values, then files and folders.
# Plain compgen only, so that it works without the bash-completion helpers.

_mail2ren_files() {
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

# -k takes a comma-separated list: complete the field after the last comma.
_mail2ren_keywords() {
  local head="" word=$1
  [[ $word == *,* ]] && head=${word%,*},
  mapfile -t COMPREPLY < <(compgen -P "$head" -W 'from to date reply-to cc' -- "${word##*,}")
  compopt -o nospace 2>/dev/null
}

_mail2ren() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=""
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()

  # --name=value arrives as "--name" "=" "value" (= is a word break).
  if [[ $cur == = ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    cur=""
  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi

  case $prev in
    -o | --output | -T | --files-from)
      _mail2ren_files "$cur"
      return
      ;;
    -k | --keywords)
      _mail2ren_keywords "$cur"
      return
      ;;
    -w | --width)
      mapfile -t COMPREPLY < <(compgen -W '76' -- "$cur")
      return
      ;;
    --attachment-text-limit)
      mapfile -t COMPREPLY < <(compgen -W '1048576' -- "$cur")
      return
      ;;
    --charset)
      mapfile -t COMPREPLY < <(compgen -W 'CP932 UTF-8 SHIFT_JIS EUC-JP ISO-2022-JP ISO-8859-1' -- "$cur")
      return
      ;;
  esac

  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W '-o --output= -k --keywords= -w --width= --no-file-name
      -T --files-from= -0 --null -r --recursive --mbox --decode --charset=
      --attachment-text --attachment-text-limit= -q --quiet
      -h --help --version' -- "$cur")
    [[ ${COMPREPLY[*]} == *= ]] && compopt -o nospace 2>/dev/null
    return
  fi
  # Mails are files, folders (maildirs, MH) and mboxes alike.
  _mail2ren_files "$cur"
}

complete -F _mail2ren mail2ren
