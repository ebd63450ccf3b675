#!/usr/bin/env bash
# The .deb of this build: lintian finds no error in it; unpacked into a temporary root (dpkg-deb -x) it holds every
# file the README lists, its tidemark-cli and tidemark answer --help, its man pages render, its desktop entry and
# metadata validate, and its user unit runs the installed tidemark-cli, restarts on failure and stops with SIGTERM
# (systemd-analyze --user verify where it can run). cmake --install under another prefix puts the unit where the
# user manager finds it, naming that prefix's tidemark-cli.
set -euo pipefail
src=${TIDEMARK_SOURCE_DIR:?}
bin=${TIDEMARK_BIN_DIR:?}
build=$(cd "$bin/.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in cpack dpkg-deb; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
for file in bin/tidemark bin/tidemark-cli man/tidemark.1.gz man/tidemark-cli.1.gz CPackConfig.cmake; do
    [ -e "$build/$file" ] || { echo "skipped: $file is not built"; exit 77; }
done
export ASAN_OPTIONS=detect_leaks=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1 || fail "cpack: $(cat "$work/cpack.log")"
deb=$(ls "$work"/pkg/tidemark_*.deb)

if command -v lintian >/dev/null; then
    lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
    cat "$work/lintian.log"
    ! grep -q '^E: ' "$work/lintian.log" || fail "lintian found errors"
else
    echo "lintian is not installed: the package is not linted"
fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
listed=$(sed -n '/<!-- installed-files -->/,/<!-- \/installed-files -->/p' "$src/README.md" | awk '/^    [a-z]/ {print $1}')
[ "$(wc -l <<<"$listed")" -ge 10 ] || fail "the README lists too few installed files: $listed"
for file in $listed; do
    [ -e "$root/usr/$file" ] || fail "the package lacks /usr/$file"
done
unexpected=$(cd "$root" && find . -type f | sed 's|^\./usr/||' | grep -vxF "$listed" || true)
[ -z "$unexpected" ] || fail "the package holds files the README does not list: $unexpected"

"$root/usr/bin/tidemark-cli" --help | grep -q '^Usage: tidemark-cli' || fail "the packaged tidemark-cli --help"
"$root/usr/bin/tidemark" --help | grep -q '^Usage: tidemark' || fail "the packaged tidemark --help"
for page in tidemark tidemark-cli; do
    out=$(MANWIDTH=100 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null) && [ -z "$out" ] ||
        fail "man -l $page: $out"
done
if command -v desktop-file-validate >/dev/null; then
    for entry in "$root/usr/share/applications/io.github.tidemark.Tidemark.desktop" \
        "$root/usr/share/tidemark/tidemark-autostart.desktop"; do
        out=$(desktop-file-validate "$entry" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate $entry: $out"
    done
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.tidemark.Tidemark.metainfo.xml" >/dev/null ||
        fail "appstreamcli validate"
fi

unit="$root/usr/lib/systemd/user/tidemark-watch.service"
unit_value() { sed -n "s/^$1=//p" "$unit"; }
[ "$(unit_value ExecStart)" = "/usr/bin/tidemark-cli watch" ] || fail "ExecStart: $(unit_value ExecStart)"
[ "$(unit_value Restart)" = on-failure ] || fail "Restart: $(unit_value Restart)"
[ "$(unit_value KillSignal)" = SIGTERM ] || fail "KillSignal: $(unit_value KillSignal)"
unit_value SuccessExitStatus | grep -qw 130 || fail "a stop (exit 130) would count as a failure"
[ "$(unit_value WantedBy)" = default.target ] || fail "WantedBy: $(unit_value WantedBy)"
# Installed, never enabled: no symlink into a .wants folder.
[ -z "$(find "$root" -path '*.wants*')" ] || fail "the package enables a unit"

# systemd-analyze checks that ExecStart exists and its man page opens: point both into the unpacked root.
if command -v systemd-analyze >/dev/null; then
    mkdir -p "$work/verify" "$work/runtime"
    chmod 700 "$work/runtime"
    sed "s|^ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$unit" >"$work/verify/tidemark-watch.service"
    if out=$(XDG_RUNTIME_DIR="$work/runtime" MANPATH="$root/usr/share/man" \
        systemd-analyze --user verify "$work/verify/tidemark-watch.service" 2>&1); then
        [ -z "$out" ] || fail "systemd-analyze --user verify: $out"
    elif grep -q "Failed to initialize manager\|Failed to lookup RuntimeDirectory" <<<"$out"; then
        echo "systemd-analyze --user cannot run here: $out"
    else
        fail "systemd-analyze --user verify: $out"
    fi
else
    echo "systemd-analyze is not installed: the unit was only parsed"
fi

# Another prefix: the unit where the user manager looks (XDG_DATA_HOME or XDG_DATA_DIRS), naming that prefix's CLI.
cmake --install "$build" --prefix "$work/local" >/dev/null
local_unit="$work/local/share/systemd/user/tidemark-watch.service"
[ -f "$local_unit" ] || fail "cmake --install put no unit under share/systemd/user"
grep -qxF "ExecStart=$work/local/bin/tidemark-cli watch" "$local_unit" || fail "$(grep ExecStart "$local_unit")"
echo "ok"
