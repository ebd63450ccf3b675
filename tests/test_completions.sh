#!/usr/bin/env bash
# The bash, zsh and fish completions load without an error in each shell that is installed, and complete every
# command and option that tidemark-cli's own help names, the keys of 'config set', and file paths for sync.
set -euo pipefail
src=${TIDEMARK_SOURCE_DIR:?}
bin=${TIDEMARK_BIN_DIR:?}
dir="$src/packaging/completions"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$bin/tidemark-cli" ] || { echo "skipped: tidemark-cli is not built"; exit 77; }
export ASAN_OPTIONS=detect_leaks=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/cards/DCIM"
: >"$work/cards/DCIM/DJI_0001.MP4"

help=$("$bin/tidemark-cli" --help)
commands=$(sed -n '/^Commands:/,/^$/p' <<<"$help" | sed -n 's/^  \([a-z]\+\).*/\1/p')
keys="client-id client-secret target-folder date-subfolders min-video-mb upload-limit-mbps"
options_of() { "$bin/tidemark-cli" "$1" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u; }
contains() { grep -qxF -- "$2" <<<"$1" || fail "$3: no '$2' among: $(tr '\n' ' ' <<<"$1")"; }
shells=0

# bash: the completion function, called as readline would.
out=$(bash --norc --noprofile -c '
    set -e
    source "$1"
    complete -p tidemark-cli >/dev/null
    shift
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()
    _tidemark_cli
    printf "%s\n" "${COMPREPLY[@]}"' bash "$dir/tidemark-cli.bash" tidemark-cli "") || fail "bash: the script failed"
bash_complete() {
    bash --norc --noprofile -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMPREPLY=(); _tidemark_cli; printf "%s\n" "${COMPREPLY[@]}"' bash "$dir/tidemark-cli.bash" "$@"
}
for command in $commands; do
    contains "$out" "$command" "bash commands"
    for option in $(options_of "$command"); do
        contains "$(bash_complete tidemark-cli "$command" --)" "$option" "bash $command options"
    done
done
for key in $keys; do contains "$(bash_complete tidemark-cli config set "")" "$key" "bash config keys"; done
contains "$(bash_complete tidemark-cli config set date-subfolders "")" on "bash date-subfolders values"
contains "$(bash_complete tidemark-cli sync "$work/cards/DCIM/DJI")" "$work/cards/DCIM/DJI_0001.MP4" "bash sync paths"
shells=$((shells + 1))

# fish: asks the shell itself for its completions.
if command -v fish >/dev/null; then
    fish_complete() { fish --no-config -c "source '$dir/tidemark-cli.fish'; complete -C '$1'" | cut -f1; }
    out=$(fish_complete "tidemark-cli ") || fail "fish: the script failed"
    for command in $commands; do
        contains "$out" "$command" "fish commands"
        for option in $(options_of "$command"); do
            contains "$(fish_complete "tidemark-cli $command --")" "$option" "fish $command options"
        done
    done
    for key in $keys; do contains "$(fish_complete "tidemark-cli config set ")" "$key" "fish config keys"; done
    contains "$(fish_complete "tidemark-cli sync $work/cards/DCIM/DJI")" "$work/cards/DCIM/DJI_0001.MP4" "fish sync paths"
    shells=$((shells + 1))
else
    echo "fish is not installed: its completion is not checked"
fi

# zsh: the function loads through compinit and is bound to the command; its text names what the help names.
if command -v zsh >/dev/null; then
    out=$(zsh -f -c "fpath=('$dir' \$fpath); autoload -Uz compinit; compinit -u -D -d '$work/zcompdump'
        autoload +X _tidemark-cli && print -r -- \${_comps[tidemark-cli]}" 2>&1) || fail "zsh: $out"
    [ "$out" = _tidemark-cli ] || fail "zsh did not bind the completion: $out"
    for word in $commands $keys $(for c in $commands; do options_of "$c"; done | sort -u); do
        grep -qF -- "$word" "$dir/_tidemark-cli" || fail "zsh completion lacks $word"
    done
    shells=$((shells + 1))
else
    echo "zsh is not installed: its completion is not checked"
fi
echo "ok ($shells shells)"
