#!/usr/bin/env bash
# The desktop entry, the autostart template and the AppStream metadata pass their validators, and the metadata's
# screenshots are the ones the panel's own test renders, kept in packaging/screenshots/.
set -euo pipefail
src=${TIDEMARK_SOURCE_DIR:?}
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing (scripts/setup-deps installs it)"; exit 77; }
done

for entry in "$src/packaging/io.github.tidemark.Tidemark.desktop" "$src/packaging/tidemark-autostart.desktop"; do
    out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate $entry: $out"
    [ -z "$out" ] || fail "desktop-file-validate $entry: $out"
done

metainfo="$src/packaging/io.github.tidemark.Tidemark.metainfo.xml"
# --no-net: the screenshot URLs are checked below against the files they name, not fetched.
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"

urls=$(sed -n 's|.*<image>\(.*\)</image>.*|\1|p' "$metainfo")
[ -n "$urls" ] || fail "the metadata has no screenshots"
for url in $urls; do
    case $url in
    https://raw.githubusercontent.com/tidemark/tidemark/main/packaging/screenshots/*.png) ;;
    *) fail "a screenshot outside the project's screenshots: $url" ;;
    esac
    name=$(basename "$url")
    [ -s "$src/packaging/screenshots/$name" ] || fail "no packaging/screenshots/$name"
    # TestPanelQml saves "<state>-<language>.png": the state must be one it renders.
    state=${name%-*.png}
    grep -q "QStringLiteral(\"$state\")" "$src/tests/TestPanelQml.cpp" || fail "$name is not a screenshot the tests render"
done
echo "ok"
