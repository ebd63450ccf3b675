#!/usr/bin/env bash
# tidemark-cli meeting Google's limits, against the standalone emulator with a real tmpfs card, signed in through the
# private keyring (login's redirect goes to 127.0.0.1:8085: this test holds that port's lock): a Drive too small for
# the selection, a Drive that fills up mid-run, a token endpoint failing twice, a revoked sign-in (sync and verify
# exit 3, watch waits and goes on after a new login), a folder link Tidemark cannot reach, a name shaped like an ID,
# and the sign-in port held by another program.
set -euo pipefail
source "${TIDEMARK_SOURCE_DIR:?}/tests/support/cli-session.sh" "$@"
start_card_session
prepare_card SD_CARD 64
media="$work/cards/SD_CARD/DCIM/100MEDIA"
for n in 1 2 3; do head -c 3000000 /dev/urandom >"$media/DJI_2024011${n}080000_000${n}.JPG"; done
insert_card SD_CARD
sign_in_client
count() { state | python3 -c "import json,sys; s=json.load(sys.stdin); print($1)"; }

# Drive has 5 MB free and the card needs 9 MB: exit 1 with the figures, nothing created, nothing sent.
admin quota '{"limit": 5000000}'
admin clear-requests
run 1 sync
grep -q "Drive has 5.0 MB free; the selection needs 9.0 MB" "$work/err" || fail "no space message: $(cat "$work/err")"
[ "$(cat "$work/out")" = "uploaded 0, skipped 0, bytes 0" ] || fail "space summary: $(cat "$work/out")"
[ "$(count 'len([r for r in s["requests"] if r["method"] in ("POST", "PUT")])')" = 0 ] ||
    fail "a sync that cannot fit created or sent something"

# --force tries anyway: Drive fills up at the second file; the run stops there, the first counts, in JSON too.
run 1 sync --force --json
python3 - "$work/out" <<'PY' || fail "full-Drive summary: $(cat "$work/out") $(cat "$work/err")"
import json, sys
summary = json.load(open(sys.argv[1]))
assert summary["uploaded"] == 1 and summary["bytes"] == 3000000, summary
assert [f["path"].split("/")[-1] for f in summary["failed"]] == ["DJI_20240112080000_0002.JPG"], summary
assert "full" in summary["error"], summary
PY
grep -q "Google Drive is full" "$work/err" || fail "no full-Drive message: $(cat "$work/err")"
[ "$(count 'len([f for f in s["files"] if f["name"].endswith(".JPG")])')" = 1 ] || fail "a file after the full Drive went up"
admin quota '{"limit": -1}'

# The token endpoint fails twice: tried again, the run completes.
admin expire-tokens
admin fail '{"count": 2, "method": "POST", "path": "/token", "status": 503}'
admin clear-requests
run 0 sync
[ "$(cat "$work/out")" = "uploaded 2, skipped 0, bytes 6000000" ] || fail "after a token outage: $(cat "$work/out")"
[ "$(count 'len([r for r in s["requests"] if r["path"] == "/token" and r["status"] == 503])')" = 2 ] ||
    fail "the token endpoint's failures were not met"

# The sign-in is revoked (as a week in Google's testing mode does): sync and verify exit 3 and say what to do; the
# state is kept for every later command and the app.
head -c 3000000 /dev/urandom >"$card/DCIM/100MEDIA/DJI_20240114080000_0004.JPG"
admin revoke
admin expire-tokens
run 3 sync
grep -q "tidemark-cli login" "$work/err" || fail "sync after a revoked sign-in: $(cat "$work/err")"
run 0 config show --json
python3 -c 'import json,sys; c=json.load(open(sys.argv[1])); assert c["needsSignIn"] and not c["isAuthenticated"], c' \
    "$work/out" || fail "the refused sign-in is not kept: $(cat "$work/out")"
run 3 verify
run 3 sync

# watch keeps running, says so once, and syncs the mounted card once a new sign-in lands.
"$cli" watch --retry-after 1 >"$work/watch.out" 2>"$work/watch.err" </dev/null &
watch_pid=$!
sync_pid=$watch_pid
wait_until 30 grep -q "^sign-in needed:" "$work/watch.out" || fail "watch did not say it needs a sign-in: $(cat "$work/watch.out" "$work/watch.err")"
sign_in
wait_until 60 grep -q "^summary: $card: uploaded 1" "$work/watch.out" ||
    fail "watch did not sync after the new sign-in: $(cat "$work/watch.out" "$work/watch.err")"
[ "$(grep -c '^sign-in needed:' "$work/watch.out")" = 1 ] || fail "watch said it more than once: $(cat "$work/watch.out")"
kill -INT "$watch_pid"
wait "$watch_pid" || true
sync_pid=""

# A folder made in Drive's web page is not Tidemark's to use (drive.file): refused when saved, with the reason.
admin visibility '{"enforced": true}'
web_folder=$(curl -sf -H 'Content-Type: application/json' -d '{"name": "Made in the web page"}' "$base/_emulator/folders" |
    python3 -c 'import json,sys; print(json.load(sys.stdin)["id"])')
run 1 config set target-folder "https://drive.google.com/drive/folders/$web_folder?usp=sharing"
grep -q "Tidemark cannot reach this folder" "$work/err" || fail "no reason for an unreachable folder: $(cat "$work/err")"
run 0 config show --json
python3 -c 'import json,sys; assert json.load(open(sys.argv[1]))["targetFolder"] == "DJI_Media"' "$work/out" ||
    fail "an unreachable folder was saved"

# A name shaped like an ID is a folder name: the files go into a folder of that name.
run 0 config set target-folder Osmo_Pocket_3_Footage_2024
head -c 3000000 /dev/urandom >"$card/DCIM/100MEDIA/DJI_20240115080000_0005.JPG"
run 0 sync
[ "$(cat "$work/out")" = "uploaded 1, skipped 0, bytes 3000000" ] || fail "sync into the named folder: $(cat "$work/out")"
count 'next(f for f in s["files"] if f["name"] == "Osmo_Pocket_3_Footage_2024")["id"]' >/dev/null ||
    fail "no folder of the ID-shaped name"

# Another program holds 127.0.0.1:8085: the sign-in listens elsewhere and completes.
# (SO_REUSEADDR: the earlier sign-ins' connections may still linger on the port.)
python3 -c 'import socket,time; s=socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 8085)); s.listen(); time.sleep(120)' &
holder=$!
trap '[ -n "$sync_pid" ] && kill -9 "$sync_pid" 2>/dev/null; kill "$holder" 2>/dev/null; cli_session_cleanup' EXIT
wait_until 10 python3 -c 'import socket; socket.create_connection(("127.0.0.1", 8085), 1)' || fail "the port holder did not start"
sign_in
python3 - "$(head -n 1 "$work/login.out")" <<'PY' || fail "the sign-in's redirect: $(cat "$work/login.out")"
import sys, urllib.parse
redirect = urllib.parse.urlsplit(urllib.parse.parse_qs(urllib.parse.urlsplit(sys.argv[1]).query)["redirect_uri"][0])
assert redirect.hostname == "127.0.0.1" and redirect.port not in (None, 8085), redirect
PY
run 0 config show --json
python3 -c 'import json,sys; assert json.load(open(sys.argv[1]))["isAuthenticated"]' "$work/out" ||
    fail "the sign-in on another port did not complete"
kill "$holder"
echo "ok"
