#!/usr/bin/env bash
# The bash completion (packaging/debian/groovesmith.bash-completion) and, when given, the manual
# page agree with the tool's own --help: bash, with the completion loaded, offers every command
# and every option of each command, and nothing the help does not list; the rendered page names
# every command and option.
#
#   check_help_coverage.sh <groovesmith> <completion file> [<groovesmith.1 or .1.gz>]
set -euo pipefail
tool=$(realpath "$1")
completion=$(realpath "$2")
page=${3:-}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The option names of one --help text ("  -o,--output OUT   ..." under "Options:"), one a line.
options_of() { # [command]
    "$tool" "$@" --help | awk '
        /^[A-Z][a-z]+:$/ { inOptions = ($0 == "Options:"); next }
        /^[^ ]/ { inOptions = 0 }
        inOptions && /^  +-/ { split($1, names, ","); for (i in names) print names[i] }' | sort -u
}
commands=$("$tool" --help | awk '/^Subcommands:$/ { inCommands = 1; next } inCommands && /^[a-z][a-z-]*$/ { print }')
[ -n "$commands" ] || fail "the help lists no commands"

# What bash offers for the words so far, the last one being completed, one a line.
offered() { # <word>...
    bash -c '
        source /usr/share/bash-completion/bash_completion
        source "$0"
        COMP_WORDS=("$@")
        COMP_CWORD=$(($# - 1))
        COMP_LINE="$*"
        COMP_POINT=${#COMP_LINE}
        _groovesmith groovesmith "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}"' "$completion" "$@" | sort -u
}

same_lists() { # <what> <from the help> <offered>
    local missing extra
    missing=$(comm -23 <(echo "$2") <(echo "$3") | xargs)
    extra=$(comm -13 <(echo "$2") <(echo "$3") | xargs)
    [ -z "$missing" ] || fail "$1: the completion does not offer $missing"
    [ -z "$extra" ] || fail "$1: the completion offers $extra, which the help does not list"
}

same_lists "commands" "$(sort -u <<<"$commands")" "$(offered groovesmith '')"
same_lists "options" "$(options_of)" "$(offered groovesmith -)"
for command in $commands; do
    same_lists "$command options" "$(options_of "$command")" "$(offered groovesmith "$command" -)"
done

if [ -n "$page" ]; then
    rendered=$(MANWIDTH=200 man -l "$page" 2>&1)
    for word in $commands $(options_of) $(for command in $commands; do options_of "$command"; done); do
        grep -qF -- "$word" <<<"$rendered" || fail "the manual page does not name $word"
    done
fi

[ "$failures" -eq 0 ] && echo "Every command and option of --help is in the completion${page:+ and the manual page}"
exit "$failures"
