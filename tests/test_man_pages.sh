#!/usr/bin/env bash
# Both man pages render with man -l without a warning, and tidemark-cli(1) names every command, option and exit
# code that the program's own help names, so page and program cannot drift apart.
set -euo pipefail
bin=${TIDEMARK_BIN_DIR:?}
man_dir="$bin/../man"
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v man >/dev/null || { echo "skipped: man is missing"; exit 77; }
[ -s "$man_dir/tidemark-cli.1.gz" ] && [ -s "$man_dir/tidemark.1.gz" ] ||
    { echo "skipped: the man pages are not built (scdoc missing?)"; exit 77; }
export ASAN_OPTIONS=detect_leaks=0 MANWIDTH=100

render() {
    local out
    out=$(man --warnings -l "$man_dir/$1.gz" 2>&1 >/dev/null) || fail "man -l $1 failed: $out"
    [ -z "$out" ] || fail "man -l $1 warns: $out"
    man -l "$man_dir/$1.gz" 2>/dev/null
}
cli_page=$(render tidemark-cli.1)
app_page=$(render tidemark.1)
for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" ENVIRONMENT FILES; do
    grep -qx "$section" <<<"$cli_page" || fail "tidemark-cli(1) lacks $section"
    grep -qx "$section" <<<"$app_page" || fail "tidemark(1) lacks $section"
done

if [ -x "$bin/tidemark-cli" ]; then
    help=$("$bin/tidemark-cli" --help)
    commands=$(sed -n '/^Commands:/,/^$/p' <<<"$help" | sed -n 's/^  \([a-z]\+\).*/\1/p')
    [ -n "$commands" ] || fail "no commands in --help"
    for command in $commands; do
        grep -qE "^       $command( |$)" <<<"$cli_page" || fail "tidemark-cli(1) does not describe '$command'"
        for option in $("$bin/tidemark-cli" "$command" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
            grep -qF -- "$option" <<<"$cli_page" || fail "tidemark-cli(1) lacks $command's $option"
        done
    done
    for code in $(grep -oE '(^|, |: )[0-9]+ ' <<<"$(grep '^Exit codes' <<<"$help")" | grep -oE '[0-9]+'); do
        grep -qE "^       $code +" <<<"$cli_page" || fail "tidemark-cli(1) lacks exit code $code"
    done
    for variable in TIDEMARK_GOOGLE_BASE_URL TIDEMARK_VOLUME_ROOTS XDG_DATA_HOME; do
        grep -q "$variable" <<<"$cli_page" || fail "tidemark-cli(1) lacks $variable"
    done
fi
if [ -x "$bin/tidemark" ]; then
    for option in $("$bin/tidemark" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
        grep -qF -- "$option" <<<"$app_page" || fail "tidemark(1) lacks $option"
    done
fi
echo "ok"
