#!/usr/bin/env bash
# The real app under Xvfb with "Sync automatically when a card is inserted" switched on in its preferences: a tmpfs
# card inserted later is uploaded without a click, the run ends with the card's verdict as a desktop notification
# (a stand-in notification server on the session bus records it), and the notification's Eject reaches a stand-in
# for UDisks2 on a private system bus: unmount, then power-off. Signs in through 127.0.0.1:8085 with tidemark-cli.
set -uo pipefail
source "${TIDEMARK_SOURCE_DIR:?}/tests/support/app-session.sh" "$@"
source "${TIDEMARK_SOURCE_DIR:?}/tests/support/app-account.sh"
source "${TIDEMARK_SOURCE_DIR:?}/tests/support/private-system-bus.sh"
app_session_pids+=("$system_bus_pid")

/usr/bin/python3 "$TIDEMARK_SOURCE_DIR/tests/support/fake_notifications.py" --log "$work/notices.log" \
    >"$work/notices.out" 2>&1 &
app_session_pids+=($!)
wait_until 10 grep -q ready "$work/notices.out" || fail "the notification server did not start"

# The card, filled before it is inserted; UDisks2 knows it as mounted where it will be.
name=DJI_POCKET3
staged="$work/cards/$name"
mkdir -p "$staged"
mount -t tmpfs -o size=32m tmpfs "$staged" || app_session_skip "this root may not mount file systems"
mkdir -p "$staged/DCIM/100MEDIA"
head -c 11000000 /dev/urandom >"$staged/DCIM/100MEDIA/DJI_20261214183000_0001_D.MP4"
head -c 300000 /dev/urandom >"$staged/DCIM/100MEDIA/DJI_20261214182000_0002_D.JPG"
card="$work/roots/$name"
start_fake_udisks2 --roots "$work/roots" --mounted "$name=$card"
app_session_pids+=("$udisks_pid")

step=0
shot() {
    step=$((step + 1))
    drive shot "$(printf 'autosync-%02d-%s' "$step" "$1")" || fail "no screenshot of step $1"
}
run() { drive "$@" || fail "step '$*'"; }

start_app
run wait-text "Preferences & Google Account..."
run press "Preferences & Google Account..."
show_whole_preferences
run press "Sync automatically when a card is inserted"
shot preference-on

mkdir -p "$card"
mount --bind "$staged" "$card" || fail "cannot insert the card"
expected=$(printf 'DJI_20261214182000_0002_D.JPG\nDJI_20261214183000_0001_D.MP4')
uploaded() { [ "$(drive_names)" = "$expected" ]; }
wait_until 90 uploaded || fail "the card was not uploaded by itself: $(drive_names)"
title="$name: All 2 media verified in Drive — safe to format"
notice_id() {
    /usr/bin/python3 -c '
import json, sys
for line in open(sys.argv[1]):
    notice = json.loads(line)
    if notice["summary"] == sys.argv[2] and notice["actions"] == ["eject", "Eject", "open", "Open"]:
        print(notice["id"])' "$work/notices.log" "$1" 2>/dev/null
}
verdict_noticed() { [ -n "$(notice_id "$title")" ]; }
wait_until 90 verdict_noticed ||
    fail "no verdict notice '$title': $(cat "$work/notices.log" 2>/dev/null)"
shot synced

gdbus call --session -d org.freedesktop.Notifications -o /org/freedesktop/Notifications \
    -m org.tidemark.FakeNotifications.Press "$(notice_id "$title")" eject >/dev/null || fail "cannot press Eject"
wait_until 30 grep -qsx "PowerOff $name" "$work/udisks.log" || fail "no power-off: $(cat "$work/udisks.log")"
[ "$(cat "$work/udisks.log")" = "$(printf 'Unmount %s\nPowerOff %s' "$name" "$name")" ] ||
    fail "eject calls, in order: $(cat "$work/udisks.log")"
run wait-text "$name can be removed now"
shot ejected
echo "ok"
