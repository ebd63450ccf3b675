#!/usr/bin/env bash
# Under Xvfb (no tray host there) the app opens the Control Center window; a second launch leaves at once and
# the first keeps running. The window's content is checked by TestAppDelegate; here the real binary runs.
set -u
bin="${TIDEMARK_BIN_DIR:?}/tidemark"
[ -x "$bin" ] || { echo "no tidemark binary"; exit 77; }
command -v xvfb-run >/dev/null && command -v xwininfo >/dev/null || { echo "xvfb-run or xwininfo missing"; exit 77; }
[ "$(id -u)" -eq 0 ] || { echo "needs root for a tmpfs card"; exit 77; }

work=$(mktemp -d)
card="$work/roots/DJI_POCKET3"
cleanup() {
    mountpoint -q "$card" && umount "$card"
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$card" "$work/runtime" "$work/data" "$work/config"
chmod 700 "$work/runtime"
mount -t tmpfs -o size=4m tmpfs "$card" || exit 77
mkdir -p "$card/DCIM/DJI_001"

export TIDEMARK_VOLUME_ROOTS="$work/roots" XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/data" \
    XDG_CONFIG_HOME="$work/config" LANGUAGE=en LANG=en_US.UTF-8 DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
unset QT_QPA_PLATFORM

xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    "$0" >"$1/first.log" 2>&1 &
    first=$!
    for _ in $(seq 1 50); do
        xwininfo -root -tree 2>/dev/null | grep -q "\"Tidemark Control Center\"" && break
        sleep 0.2
    done
    line=$(xwininfo -root -tree | grep "\"Tidemark Control Center\"")
    echo "window: $line"
    status=0
    echo "$line" | grep -q "440x645" || { echo "FAIL: no 440x645 Control Center window"; status=1; }
    timeout 10 "$0" >"$1/second.log" 2>&1
    [ $? -eq 0 ] || { echo "FAIL: second launch did not leave cleanly"; status=1; }
    kill -0 $first 2>/dev/null || { echo "FAIL: first instance is gone"; status=1; }
    kill $first
    wait $first
    exit $status
' "$bin" "$work"
status=$?
[ $status -eq 0 ] || cat "$work/first.log" "$work/second.log" 2>/dev/null
exit $status
