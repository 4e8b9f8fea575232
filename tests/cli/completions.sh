#!/usr/bin/env bash
# Completes command lines with the shell completions against a real project folder. Arguments:
# the corvane program, the folder of the completion scripts and the manual page. zsh and fish are
# checked where they are installed.
set -euo pipefail
program=$(realpath "$1")
scripts=$(realpath "$2")
manual=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/.config XDG_DATA_HOME=$work/.local/share XDG_RUNTIME_DIR=$work
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
mkdir -p "$work/bin" "$work/Plans"
ln -s "$program" "$work/bin/corvane"
export PATH=$work/bin:$PATH
corvane --folder "$work/Plans" new "Kitchen Renovation" >/dev/null
corvane --folder "$work/Plans" new "Office Move" >/dev/null
corvane --folder "$work/Plans" add kitchen "Buy tiles" >/dev/null
corvane --folder "$work/Plans" add kitchen "Lay tiles" --after 1 >/dev/null

failures=0
expect() { # what the line gave, what it should give
  if [ "$1" != "$2" ]; then
    printf 'FAIL: %s\n  got:      %q\n  expected: %q\n' "$3" "$1" "$2"
    failures=$((failures + 1))
  fi
}

# bash, without the bash-completion package.
source "$scripts/corvane.bash"
bash_complete() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  _corvane
  printf '%s\n' "${COMPREPLY[@]}"
}
expect "$(bash_complete corvane pro)" "projects" "bash: verb"
expect "$(bash_complete corvane --folder "$work/Plans" tasks ki)" 'Kitchen\ Renovation' "bash: project name"
expect "$(bash_complete corvane --folder "$work/Plans" done 'Kitchen\ Renovation' '')" $'1\n2' "bash: task IDs"
expect "$(bash_complete corvane --folder "$work/Plans" add k x --after 2)" "2" "bash: --after"
expect "$(bash_complete corvane tasks x --order d)" "dependencies" "bash: --order"
expect "$(bash_complete corvane export x --f)" "--folder
--format" "bash: options of a verb"

if command -v fish >/dev/null; then
  fish_complete() {
    fish --no-config -c "source $scripts/corvane.fish; complete -C \"$1\"" | cut -f1
  }
  expect "$(fish_complete "corvane --folder $work/Plans tasks O")" "Office Move" "fish: project name"
  expect "$(fish_complete "corvane --folder $work/Plans link kitchen ")" $'1\n2' "fish: task IDs"
  expect "$(fish_complete "corvane tasks x --status in")" "in-progress" "fish: --status"
fi
if command -v zsh >/dev/null; then
  zsh -n "$scripts/_corvane" || failures=$((failures + 1))
fi
# Every verb of the program's help is in the manual page and in every completion.
verbs=$(corvane --help | awk '/^Verbs:/ { listing = 1; next } /^$/ { listing = 0 } listing && /^  [a-z]/ { print $1 }')
[ -n "$verbs" ] || { echo "FAIL: no verbs in corvane --help"; failures=$((failures + 1)); }
for verb in $verbs; do
  grep -q "^\.BI\? \"\?$verb\b" "$manual" || { echo "FAIL: $verb missing from the manual page"; failures=$((failures + 1)); }
  for script in corvane.bash _corvane corvane.fish; do
    grep -qw -- "$verb" "$scripts/$script" || { echo "FAIL: $verb missing from $script"; failures=$((failures + 1)); }
  done
done
exit $((failures > 0))
