# Sourced by the script tests that drive the real desktop app through its accessibility tree: a private D-Bus
# session with an unlocked gnome-keyring (HOME and the XDG folders in a throw-away directory), an Xvfb display,
# the accessibility bus, and a work folder $work with a volume root for cards. Callers set -uo pipefail and source
# it first, passing their arguments; it skips (exit 77) where the test cannot run.

app_session_skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" = 0 ] || app_session_skip "mounting a tmpfs card needs root"
[ -x "${TIDEMARK_BIN_DIR:?}/tidemark" ] || app_session_skip "tidemark is not built"
for tool in Xvfb xdotool import xdg-open curl; do
    command -v "$tool" >/dev/null || app_session_skip "$tool is missing"
done
[ -x /usr/libexec/at-spi-bus-launcher ] || app_session_skip "at-spi2-core is missing"
# Debian's python3 carries the pyatspi bindings; another python3 first on PATH would not.
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || app_session_skip "python3-pyatspi is missing"
if [ -z "${TIDEMARK_KEYRING_SESSION:-}" ]; then
    # $0 is the caller's script: sourcing does not change it.
    exec bash "${TIDEMARK_SOURCE_DIR:?}/tests/support/run-with-keyring.sh" bash "$0" "$@"
fi

work=$(mktemp -d)
bin=${TIDEMARK_BIN_DIR:?}
screenshots=$(cd "$bin/.." && pwd)/screenshots
mkdir -p "$work/roots" "$work/cards" "$screenshots"
app_session_pids=()
app_session_cleanup() {
    # Last started, first ended: the app before the display it draws on.
    local index
    for ((index = ${#app_session_pids[@]} - 1; index >= 0; index--)); do
        kill "${app_session_pids[index]}" 2>/dev/null && wait "${app_session_pids[index]}" 2>/dev/null
    done
    for mount_point in "$work"/roots/* "$work"/cards/*; do
        umount "$mount_point" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap app_session_cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [ -s "$work/app.log" ] && { echo "--- the app's output:" >&2; tail -n 60 "$work/app.log" >&2; }
    exit 1
}
# wait_until SECONDS COMMAND...: polls every 0.2 s.
wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}

# A display of its own, and the accessibility bus on the private session bus.
Xvfb -displayfd 3 -screen 0 1440x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
app_session_pids+=($!)
wait_until 30 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
app_session_pids+=($!)
unset QT_QPA_PLATFORM
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 TIDEMARK_VOLUME_ROOTS="$work/roots" LANGUAGE=en LANG=en_US.UTF-8 \
    QT_LOGGING_RULES="tidemark.panel.info=true"

# start_app: the real binary, its output in $work/app.log; sets $app_pid.
start_app() {
    "$bin/tidemark" >"$work/app.log" 2>&1 &
    app_pid=$!
    app_session_pids+=("$app_pid")
}
# show_whole_preferences: the preferences window made tall enough for its whole form and moved to the top, so that
# every control is on screen (the accessibility bridge reports controls scrolled out of view as not visible) and
# in the screenshots. There is no window manager to do it.
show_whole_preferences() {
    xdotool search --sync --onlyvisible --name '^Tidemark Preferences$' windowsize 480 1000 windowmove 950 0 \
        >/dev/null
}
# drive STEP...: the accessibility driver; screenshots go to $screenshots.
drive() {
    /usr/bin/python3 "${TIDEMARK_SOURCE_DIR:?}/tests/support/app_driver.py" --screenshots "$screenshots" "$@"
}
