#!/usr/bin/env bash
# The real app's tray icon read over D-Bus through a StatusNotifierWatcher host of our own, as a desktop panel
# reads it: the app starts with --background before any tray host (the race at login) and the host that appears
# later gets the icon; the icon's theme name and tooltip follow a card's insertion, a run that waits for Drive and
# one that stops on an error; the context menu holds Open, Pause/Resume, Preferences and Quit; a second launch
# shows the panel and never closes it. Signs in through 127.0.0.1:8085 with tidemark-cli.
set -uo pipefail
source "${TIDEMARK_SOURCE_DIR:?}/tests/support/app-session.sh" "$@"
source "${TIDEMARK_SOURCE_DIR:?}/tests/support/app-account.sh"

host() { /usr/bin/python3 "$TIDEMARK_SOURCE_DIR/tests/support/tray_host.py" "$@"; }
icon_is() { [ "$(host get "$work/items" IconName 2>/dev/null)" = "$1" ]; }
tooltip_is() { [ "$(host get "$work/items" ToolTip 2>/dev/null)" = "$1" ]; }
expect_icon() {
    wait_until "${3:-30}" icon_is "$1" ||
        fail "icon $(host get "$work/items" IconName 2>&1) ($(host get "$work/items" ToolTip 2>&1)), not $1"
    wait_until 10 tooltip_is "$2" || fail "tooltip '$(host get "$work/items" ToolTip 2>&1)', not '$2'"
}

# No tray host yet: the app starts in the background all the same.
"$bin/tidemark" --background >"$work/app.log" 2>&1 &
app_pid=$!
app_session_pids+=("$app_pid")
sleep 3
host serve --items "$work/items" >"$work/host.out" 2>&1 &
app_session_pids+=($!)
wait_until 30 test -s "$work/items" || fail "the tray host that appeared late got no icon"
expect_icon camera-photo-symbolic "Tidemark — No card connected"
[ "$(host menu "$work/items" | tr '\n' '|')" = "Open Tidemark|Pause Upload (off)|-|Preferences…|Quit Tidemark|" ] ||
    fail "menu: $(host menu "$work/items" | tr '\n' '|')"

# A second launch shows the panel (the popup, now that a host is there); a third leaves it open.
run() { drive "$@" || fail "step '$*'"; }
"$bin/tidemark" || fail "the second launch failed"
run wait-text "Preferences & Google Account..."
"$bin/tidemark" || fail "the third launch failed"
sleep 1
run wait-text "Preferences & Google Account..."
drive shot tray-01-reopened
run press "Preferences & Google Account..."
show_whole_preferences
run press "Sync automatically when a card is inserted"

# Drive answers 503 to every upload: the card's automatic run waits for it, then stops on the error.
"$cli" config set outage-wait-min 1 >/dev/null || fail "config set outage-wait-min"
curl -sf --max-time 10 -H 'Content-Type: application/json' \
    -d '{"count": 100000, "method": "PUT", "path": "/upload/drive/v3/files*", "status": 503}' "$base/_emulator/fail" \
    >/dev/null || fail "the emulator took no fault"
staged="$work/cards/TRAY_CARD"
mkdir -p "$staged"
mount -t tmpfs -o size=16m tmpfs "$staged" || app_session_skip "this root may not mount file systems"
mkdir -p "$staged/DCIM/100MEDIA"
head -c 300000 /dev/urandom >"$staged/DCIM/100MEDIA/DJI_20261214182000_0002_D.JPG"
mkdir -p "$work/roots/TRAY_CARD"
mount --bind "$staged" "$work/roots/TRAY_CARD" || fail "cannot insert the card"
expect_icon network-offline-symbolic "Tidemark — Waiting for Google Drive" 60
stopped() { host get "$work/items" ToolTip 2>/dev/null | grep -q '^Tidemark — Sync stopped: .'; }
# The quick tries and the outage waits share the minute (about 70 s in all); a loaded machine is slower.
wait_until 240 stopped || fail "no error in the tooltip: $(host get "$work/items" ToolTip 2>&1)"
icon_is dialog-warning-symbolic || fail "icon $(host get "$work/items" IconName 2>&1) after the error"
# Drive's failure said as a sentence, not its JSON.
tooltip_is "Tidemark — Sync stopped: Upload failed: Could not upload the file to Google Drive: Google Drive is \
unavailable for now (status 503); try again later." || fail "the error reads: $(host get "$work/items" ToolTip 2>&1)"
drive shot tray-02-error
echo "ok"
