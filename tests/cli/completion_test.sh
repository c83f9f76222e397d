#!/bin/bash
# SPDX-License-Identifier: MIT
# Sources mail2ren's bash completion and checks what it offers for a command
# line typed so far, as bash would call it on Tab.
# Usage: completion_test.sh COMPLETION-SCRIPT
set -u
# shellcheck source=/dev/null
source "$1"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir maildir mh
touch mail.eml out.ren 'with space.eml'

failures=0
# expect "WORDS TYPED" "OFFERS, one per line, in order"
expect() {
  local line=$1 want=$2
  # Bash splits at = as it does with the default COMP_WORDBREAKS.
  read -r -a COMP_WORDS <<<"$(sed 's/=\(.\)/ = \1/g; s/=$/ =/' <<<"$line")"
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  [[ $line == *' ' ]] && { COMP_WORDS+=(""); COMP_CWORD=$((COMP_CWORD + 1)); }
  COMPREPLY=()
  _mail2ren mail2ren "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
  want=$(printf '%s\n' "$want" | sort)
  if [[ $got != "$want" ]]; then
    printf 'FAIL "%s"\n  want: %s\n  got:  %s\n' "$line" "${want//$'\n'/ | }" "${got//$'\n'/ | }"
    failures=$((failures + 1))
  fi
}

expect 'mail2ren --ch' '--charset='
expect 'mail2ren --de' '--decode'
expect 'mail2ren --attachment-text-' '--attachment-text-limit='
expect 'mail2ren --attachment-text-limit=' '1048576'
expect 'mail2ren --charset=U' 'UTF-8'
expect 'mail2ren --charset=' $'CP932\nUTF-8\nSHIFT_JIS\nEUC-JP\nISO-2022-JP\nISO-8859-1'
expect 'mail2ren -k ' $'from\nto\ndate\nreply-to\ncc'
expect 'mail2ren -k from,r' 'from,reply-to'
expect 'mail2ren --keywords=to,d' 'to,date'
expect 'mail2ren -o o' 'out.ren'
expect 'mail2ren -T w' 'with space.eml'
expect 'mail2ren -o x.ren m' $'mail.eml\nmaildir\nmh'
expect 'mail2ren --decode -o x.ren mai' $'mail.eml\nmaildir'
expect 'mail2ren -r --no' '--no-file-name'

complete -p mail2ren >/dev/null || { echo "FAIL: no completion registered for mail2ren"; failures=$((failures + 1)); }
((failures == 0)) && echo "all completion cases pass"
exit $((failures > 0))
