#!/usr/bin/env bash
# Under Xvfb (no tray host there) the app opens the Control Center window, and its panel lists the card under
# TIDEMARK_VOLUME_ROOTS with the card's media once the scan is done; a second launch leaves at once and the first
# keeps running. What the panel holds is read from its scan log (logging category tidemark.panel).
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
mkdir -p "$card/DCIM/100MEDIA"
# Sparse files: the sizes are real to the scanner, the card holds almost nothing.
truncate -s 48M "$card/DCIM/100MEDIA/DJI_20261214183000_0001_D.MP4"
truncate -s 9M "$card/DCIM/100MEDIA/DJI_20261214182000_0002_D.JPG"
truncate -s 1M "$card/DCIM/100MEDIA/DJI_20261214181000_0003_D.MP4"

export TIDEMARK_VOLUME_ROOTS="$work/roots" XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/data" \
    XDG_CONFIG_HOME="$work/config" LANGUAGE=en LANG=en_US.UTF-8 DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
    QT_LOGGING_RULES="tidemark.panel.info=true"
unset QT_QPA_PLATFORM

# Generous bounds, polled: a loaded machine and a sanitizer build start slowly.
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    bin=$0 work=$1
    "$bin" >"$work/first.log" 2>&1 &
    first=$!
    wait_for() { # seconds, then a command that succeeds once the condition holds
        local deadline=$((SECONDS + $1))
        shift
        until "$@"; do
            [ $SECONDS -lt $deadline ] && kill -0 $first 2>/dev/null || return 1
            sleep 0.2
        done
    }
    has_window() { xwininfo -root -tree 2>/dev/null | grep -q "\"Tidemark Control Center\""; }
    has_media() { grep -q "item: DJI_20261214183000_0001_D.MP4" "$work/first.log"; }
    status=0
    wait_for 90 has_window || { echo "FAIL: no Control Center window"; status=1; }
    line=$(xwininfo -root -tree | grep "\"Tidemark Control Center\"")
    echo "window: $line"
    echo "$line" | grep -q "440x645" || { echo "FAIL: the window is not 440x645"; status=1; }
    wait_for 90 has_media || { echo "FAIL: the panel never listed the card'"'"'s media"; status=1; }
    grep -q "device: $work/roots/DJI_POCKET3 " "$work/first.log" || { echo "FAIL: the card is not listed"; status=1; }
    for expected in "DJI_20261214183000_0001_D.MP4 .*Pending" "DJI_20261214182000_0002_D.JPG .*Pending" \
                    "DJI_20261214181000_0003_D.MP4 .*Junk"; do
        grep -q "item: $expected" "$work/first.log" || { echo "FAIL: no row \"$expected\""; status=1; }
    done
    timeout 60 "$bin" >"$work/second.log" 2>&1
    [ $? -eq 0 ] || { echo "FAIL: second launch did not leave cleanly"; status=1; }
    kill -0 $first 2>/dev/null || { echo "FAIL: first instance is gone"; status=1; }
    kill $first
    wait $first
    exit $status
' "$bin" "$work"
status=$?
[ $status -eq 0 ] || cat "$work/first.log" "$work/second.log" 2>/dev/null
exit $status
