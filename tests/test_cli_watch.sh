#!/usr/bin/env bash
# tidemark-cli watch against the standalone emulator with real tmpfs cards, signed in through the private keyring
# (login's redirect goes to 127.0.0.1:8085: this test holds that port's lock): a card present at start, one mounted
# later, one unmounted during its sync (the watcher goes on), and SIGTERM.
set -euo pipefail
source "${TIDEMARK_SOURCE_DIR:?}/tests/support/cli-session.sh" "$@"
watch_pid=""
trap '[ -n "$watch_pid" ] && kill -9 "$watch_pid" 2>/dev/null; cli_session_cleanup' EXIT
export TIDEMARK_VOLUME_ROOTS="$work/roots"
mkdir -p "$work/roots"

start_emulator
sign_in_client

# Not signed in: watch refuses at once.
"$cli" logout 2>/dev/null
status=0
timeout 30 "$cli" watch >/dev/null 2>&1 || status=$?
[ "$status" -eq 3 ] || fail "watch without a sign-in exited $status"
sign_in

prepare_card FIRST 32
head -c 11000000 /dev/urandom >"$staged/DCIM/100MEDIA/DJI_20240201100000_0001_D.MP4"
head -c 3000000 /dev/urandom >"$staged/DCIM/100MEDIA/DJI_20240201100000_0002_D.MP4" # junk
insert_card FIRST
first=$card

timeout 300 "$cli" watch >"$work/events" 2>"$work/progress" </dev/null &
watch_pid=$!
has_event() { grep -qxF "$1" "$work/events"; }
expect_event() { wait_until "${2:-60}" has_event "$1" || fail "no event '$1'; events: $(cat "$work/events"); $(tail -5 "$work/progress")"; }
expect_event "volume seen: $first (FIRST, DJI Osmo Pocket 3)"
expect_event "summary: $first: uploaded 1, skipped 0, bytes 11000000"

# A card mounted while watching.
prepare_card SECOND 32
head -c 12000000 /dev/urandom >"$staged/DCIM/100MEDIA/DJI_20240202100000_0001_D.MP4"
head -c 200000 /dev/urandom >"$staged/DCIM/100MEDIA/DJI_20240202100000_0002.JPG"
insert_card SECOND
second=$card
expect_event "summary: $second: uploaded 2, skipped 0, bytes 12200000"
grep -qxF "sync started: $second, 2 file(s), 12200000 bytes" "$work/events" || fail "no start line: $(cat "$work/events")"
[ "$(grep -c '^\[[12]/2\] uploaded DJI_20240202100000_' "$work/progress")" = 2 ] ||
    fail "each run numbers its own files: $(cat "$work/progress")"

# A card pulled during its sync: an error line for it, and the watcher carries on with the next card.
admin bandwidth '{"mbps": 24}'
prepare_card THIRD 64
head -c 40000000 /dev/urandom >"$staged/DCIM/100MEDIA/DJI_20240203100000_0001_D.MP4"
insert_card THIRD
third=$card
expect_event "sync started: $third, 1 file(s), 40000000 bytes"
some_bytes_stored() {
    state | python3 -c 'import json,sys; sys.exit(0 if any(s["storedBytes"] > 0 for s in json.load(sys.stdin)["sessions"]) else 1)'
}
wait_until 60 some_bytes_stored || fail "the third card's upload never began"
umount -l "$third"
expect_event "volume removed: $third"
wait_until 60 grep -q "^error: $third: " "$work/events" || fail "no error for the pulled card: $(cat "$work/events")"
admin bandwidth '{"mbps": 0}'

prepare_card FOURTH 32
head -c 300000 /dev/urandom >"$staged/DCIM/100MEDIA/DJI_20240204100000_0001.JPG"
insert_card FOURTH
expect_event "summary: $card: uploaded 1, skipped 0, bytes 300000"

kill -TERM "$watch_pid"
status=0
wait "$watch_pid" || status=$?
watch_pid=""
[ "$status" -eq 130 ] || fail "watch stopped by SIGTERM exited $status"
state | python3 -c '
import json, sys
names = sorted(f["name"] for f in json.load(sys.stdin)["files"] if "folder" not in f["mimeType"])
assert names == ["DJI_20240201100000_0001_D.MP4", "DJI_20240202100000_0001_D.MP4", "DJI_20240202100000_0002.JPG",
                 "DJI_20240204100000_0001.JPG"], names' || fail "unexpected files in Drive"
echo "ok"
