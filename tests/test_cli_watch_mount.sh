#!/usr/bin/env bash
# tidemark-cli watch --mount --eject on a station without an automounter, against a stand-in for UDisks2 on a
# private system bus: a card attached unmounted is mounted, synced, checked by content and ejected (unmount, then
# power-off); a drive without DCIM is let go; a card attached later follows; a card that is not safe to format is
# only unmounted. Without UDisks2 both options are refused. Signs in through 127.0.0.1:8085.
set -euo pipefail
source "${TIDEMARK_SOURCE_DIR:?}/tests/support/cli-session.sh" "$@"
start_card_session
source "${TIDEMARK_SOURCE_DIR:?}/tests/support/private-system-bus.sh"
watch_pid=""
trap '[ -n "$watch_pid" ] && kill -9 "$watch_pid" 2>/dev/null; stop_private_system_bus; cli_session_cleanup' EXIT
sign_in_client

# No UDisks2 on the bus: refused before anything else, saying why.
for option in --mount --eject; do
    run 2 watch "$option"
    grep -q "UDisks2" "$work/err" || fail "watch $option without UDisks2 said: $(cat "$work/err")"
done

prepare_card CARD 32
head -c 11000000 /dev/urandom >"$staged/DCIM/100MEDIA/DJI_20240301100000_0001_D.MP4"
head -c 300000 /dev/urandom >"$staged/DCIM/100MEDIA/DJI_20240301100000_0002.JPG"
mkdir -p "$work/cards/BLANK"
start_fake_udisks2 --roots "$work/roots" --drive "CARD=$work/cards/CARD" --drive "BLANK=$work/cards/BLANK"

timeout 300 "$cli" watch --mount --eject >"$work/events" 2>"$work/progress" </dev/null &
watch_pid=$!
has_event() { grep -qxF "$1" "$work/events"; }
expect_event() {
    wait_until "${2:-60}" has_event "$1" ||
        fail "no event '$1'; events: $(cat "$work/events"); $(tail -5 "$work/progress"); udisks: $(cat "$work/udisks.log")"
}
card="$work/roots/CARD"
expect_event "mounted: $card (CARD)"
expect_event "ignored: BLANK (no DCIM folder)"
expect_event "summary: $card: uploaded 2, skipped 0, bytes 11300000"
expect_event "verdict: $card: safe to format (2 verified)"
expect_event "ejected: $card"
[ "$(grep ' CARD$' "$work/udisks.log")" = "$(printf 'Mount CARD\nUnmount CARD\nPowerOff CARD')" ] ||
    fail "the card's calls, in order: $(cat "$work/udisks.log")"
grep -qxF "Unmount BLANK" "$work/udisks.log" || fail "the drive without DCIM stayed mounted"
! mountpoint -q "$card" || fail "the ejected card is still mounted"

# Attached while watching, with a file no sync takes: synced, not safe to format, so only unmounted.
prepare_card LATER 32
head -c 200000 /dev/urandom >"$staged/DCIM/100MEDIA/DJI_20240302100000_0001.JPG"
echo notes >"$staged/DCIM/100MEDIA/notes.txt"
gdbus call --system -d org.freedesktop.UDisks2 -o /org/freedesktop/UDisks2 \
    -m org.tidemark.FakeUDisks2.Attach LATER "$work/cards/LATER" >/dev/null
later="$work/roots/LATER"
expect_event "mounted: $later (LATER)"
expect_event "summary: $later: uploaded 1, skipped 0, bytes 200000"
expect_event "verdict: $later: not safe to format (0 not in Drive, 1 not covered)"
expect_event "unmounted: $later"
! grep -qxF "PowerOff LATER" "$work/udisks.log" || fail "a card not safe to format was powered off"

kill -TERM "$watch_pid"
status=0
wait "$watch_pid" || status=$?
watch_pid=""
[ "$status" -eq 130 ] || fail "watch stopped by SIGTERM exited $status"
echo "ok"
