#!/usr/bin/env bash
# The translation files hold every text of the code and nothing it dropped: lupdate over the sources into a copy of
# each translations/*.ts changes nothing. On a difference, `cmake --build --preset test --target update_translations`
# brings the files up to date; then translate what it added.
set -euo pipefail
source_dir="${TIDEMARK_SOURCE_DIR:?}"
lupdate="${LUPDATE:-/usr/lib/qt6/bin/lupdate}"
if [ ! -x "$lupdate" ]; then
    echo "SKIP: no lupdate (qt6-l10n-tools)"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for ts in "$source_dir"/translations/*.ts; do
    copy="$work/$(basename "$ts")"
    cp "$ts" "$copy"
    # The options of the build's update_translations target.
    if ! "$lupdate" -locations none -no-obsolete "$source_dir/src" -ts "$copy" >"$work/log" 2>&1; then
        cat "$work/log"
        exit 1
    fi
    if ! diff -u "$ts" "$copy"; then
        echo "FAIL: $(basename "$ts") is not up to date with the texts of the code" >&2
        status=1
    fi
done
exit $status
