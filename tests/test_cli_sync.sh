#!/usr/bin/env bash
# tidemark-cli sync and clean on a real tmpfs card against the standalone emulator, signed in through the private
# keyring (login's redirect goes to 127.0.0.1:8085: this test holds that port's lock): exit codes, a mixed card, a
# second sync, an interrupted multi-chunk file resumed, a failure, an interrupt during a retry wait, the bar on a
# terminal, clean of the synced media and their companions.
set -euo pipefail
source "${TIDEMARK_SOURCE_DIR:?}/tests/support/cli-session.sh" "$@"
card_session SD_CARD 160
head -c 12000000 /dev/urandom >"$media/DJI_20240115123045_0001_D.MP4"
head -c 300000 /dev/urandom >"$media/DJI_20240115123045_0001_D.LRF" # proxy: a companion, never uploaded
head -c 11000000 /dev/urandom >"$media/DJI_20240116080000_0002_D.MP4"
head -c 4000 /dev/urandom >"$media/DJI_20240116080000_0002_D.THM"
head -c 5000000 /dev/urandom >"$media/DJI_20240117080000_0003_D.MP4" # under 10 MB: junk
head -c 4000 /dev/urandom >"$media/DJI_20240117080000_0003_D.LRF"
head -c 300000 /dev/urandom >"$media/DJI_20240118080000_0004.JPG"
big="$media/DJI_20240119080000_0005_D.MP4"
big_size=41943040 # three chunks of 16 MiB at most
head -c $big_size /dev/urandom >"$big"

# A speed limit that cannot be: refused with exit 2 before anything else, naming the way out.
for bad in -1 abc 20000 0.000000001; do
    run 2 sync --limit-mbps "$bad"
    grep -q -- "--limit-mbps" "$work/err" || fail "sync --limit-mbps $bad: $(cat "$work/err")"
    run 2 config set upload-limit-mbps "$bad"
done
grep -q "0 = no limit" "$work/err" || fail "config set upload-limit-mbps 20000: $(cat "$work/err")"
run 0 config set upload-limit-mbps 0.5
run 0 config show --json
python3 -c 'import json,sys; assert json.load(open(sys.argv[1]))["uploadSpeedLimitMBps"] == 0.5' "$work/out" ||
    fail "the limit was not kept: $(cat "$work/out")"
run 0 config set upload-limit-mbps 0

# No credentials, then credentials without a sign-in: exit 3, and Drive hears nothing.
run 3 sync
configure_client
run 3 sync --json
grep -q "Not signed in to a Google account" "$work/err" || fail "no not-signed-in text: $(cat "$work/err")"
# Errors in the user's language: LANG (English for C), unless the app's preferences chose one.
LANG=zh_CN.UTF-8 run 3 sync
grep -q "尚未登录 Google 账号" "$work/err" || fail "not Chinese under LANG=zh_CN: $(cat "$work/err")"
LANG=C run 3 sync
grep -q "Not signed in to a Google account" "$work/err" || fail "not English under LANG=C: $(cat "$work/err")"
app_settings="${XDG_CONFIG_HOME:-$HOME/.config}/Tidemark/Tidemark.conf"
[ ! -e "$app_settings" ] || fail "unexpected $app_settings"
mkdir -p "$(dirname "$app_settings")"
printf '[General]\nferrywell_app_language=zh-Hans\n' >"$app_settings"
run 3 sync
grep -q "尚未登录 Google 账号" "$work/err" || fail "the app's language choice is not followed: $(cat "$work/err")"
rm "$app_settings"
[ "$(state | python3 -c 'import json,sys; print(len(json.load(sys.stdin)["requests"]))')" = 0 ] ||
    fail "a sync without a sign-in reached Drive"

sign_in
run 2 sync --bogus
run 2 sync "$media/DJI_20240115123045_0001_D.MP4" "$work/nowhere.MP4"
grep -qF "$work/nowhere.MP4" "$work/err" || fail "the unknown path is not named: $(cat "$work/err")"
run 0 --help
run 0 sync --help

# Interrupted in the middle of the big file: exit 130, the session keeps what the server holds.
admin bandwidth '{"mbps": 24}' # a chunk takes over 5 s: time to interrupt the second one
# Not under timeout(1): it passes a signal on to its child and to its process group, so the sync would get two.
"$cli" sync "$big" >"$work/out" 2>"$work/err" </dev/null &
sync_pid=$!
stored_bytes() {
    state | python3 -c 'import json,sys; print(max([s["storedBytes"] for s in json.load(sys.stdin)["sessions"]] or [0]))'
}
wait_until 60 first_chunk_stored || fail "the first chunk never arrived: $(cat "$work/err")"
kill -INT "$sync_pid"
status=0
wait "$sync_pid" || status=$?
sync_pid=""
[ "$status" -eq 130 ] || fail "an interrupted sync exited $status: $(cat "$work/err")"
# What it did is still reported: nothing finished yet.
[ "$(cat "$work/out")" = "uploaded 0, skipped 0, bytes 0" ] || fail "interrupted sync summary: $(cat "$work/out")"
held=$(stored_bytes)
[ "$held" -lt "$big_size" ] || fail "the interrupt came too late to test a resume"
admin bandwidth '{"mbps": 0}'

# A failure: exit 1 and the error's own description on a line of its own.
admin fail '{"count": 1, "method": "POST", "path": "/upload/drive/v3/files", "status": 403, "body": "quota gone"}'
run 1 sync "$media/DJI_20240118080000_0004.JPG"
[ "$(tail -n 1 "$work/err")" = "Could not start the Google Drive upload session: Google Drive refused the request (status 403): quota gone" ] || fail "failure text: $(cat "$work/err")"
admin clear-requests

# Drive asks for two minutes (429, Retry-After: 120): SIGINT during that wait ends the sync at once with 130.
admin fail '{"count": 1, "method": "POST", "path": "/upload/drive/v3/files", "status": 429, "headers": {"Retry-After": "120"}}'
"$cli" sync "$media/DJI_20240118080000_0004.JPG" >"$work/out" 2>"$work/err" </dev/null &
sync_pid=$!
answered_429() {
    state | python3 -c 'import json,sys; sys.exit(not any(r["status"] == 429 for r in json.load(sys.stdin)["requests"]))'
}
wait_until 30 answered_429 || fail "the 429 was never answered: $(cat "$work/err")"
sleep 0.5 # well into the wait
interrupted_at=$(date +%s%N)
kill -INT "$sync_pid"
status=0
wait "$sync_pid" || status=$?
sync_pid=""
waited_ms=$((($(date +%s%N) - interrupted_at) / 1000000))
[ "$status" -eq 130 ] || fail "a sync interrupted in a retry wait exited $status: $(cat "$work/err")"
[ "$waited_ms" -le 2000 ] || fail "a sync interrupted in a retry wait took $waited_ms ms to end"
echo "a sync interrupted in a retry wait ended after $waited_ms ms"
admin clear-requests

# The whole card: the preselection in panel order, the big file resumed, junk left alone.
run 0 sync --json
python3 - "$work/out" <<'PY' || fail "summary $(cat "$work/out")"
import json, sys
assert json.load(open(sys.argv[1])) == {"uploaded": 4, "skipped": 0, "bytes": 12000000 + 11000000 + 300000 + 41943040}
PY
grep -q "uploaded DJI_20240119080000_0005_D.MP4" "$work/err" || fail "no line for a finished file: $(cat "$work/err")"
"$cli" scan --json >"$work/scan.json"
(cd "$media" && md5sum *) >"$work/md5"
state >"$work/state.json"
python3 - "$work" "$held" "$big_size" <<'PY'
import json, sys
work, held, big_size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
state = json.load(open(f"{work}/state.json"))
md5 = {name: digest for digest, name in (line.split() for line in open(f"{work}/md5"))}
scan = {i["filename"]: i for i in json.load(open(f"{work}/scan.json"))["volumes"][0]["items"]}
files = {f["id"]: f for f in state["files"]}
uploaded = {f["name"]: f for f in state["files"] if f["mimeType"] != "application/vnd.google-apps.folder"}
expected = ["DJI_20240115123045_0001_D.MP4", "DJI_20240116080000_0002_D.MP4", "DJI_20240118080000_0004.JPG",
            "DJI_20240119080000_0005_D.MP4"]
assert sorted(uploaded) == expected, sorted(uploaded)
for name in expected:
    f = uploaded[name]
    assert f["md5Checksum"] == md5[name], name
    date_folder = files[f["parents"][0]]
    assert date_folder["name"] == scan[name]["creationDate"][:10], (name, date_folder["name"])
    assert files[date_folder["parents"][0]]["name"] == "DJI_Media"
    assert scan[name]["uploaded"] and not scan[name]["selected"], name
# The resumed file sent only what the server lacked.
sent = sum(r["bodySize"] for r in state["requests"] if r["method"] == "PUT")
others = 12000000 + 11000000 + 300000
assert sent - others == big_size - held, (sent, others, held)
PY

# A second sync finds nothing new; a named file already in Drive is skipped.
admin clear-requests
run 0 sync
[ "$(cat "$work/out")" = "uploaded 0, skipped 0, bytes 0" ] || fail "second sync: $(cat "$work/out")"
run 0 sync "$media/DJI_20240118080000_0004.JPG"
[ "$(cat "$work/out")" = "uploaded 0, skipped 1, bytes 0" ] || fail "named synced file: $(cat "$work/out")"
grep -q "skipped DJI_20240118080000_0004.JPG" "$work/err" || fail "no skip line: $(cat "$work/err")"
# On a terminal the progress is a bar redrawn in place.
script -qec "timeout 60 '$cli' sync '$media/DJI_20240118080000_0004.JPG'" /dev/null </dev/null >"$work/tty"
grep -q $'\r\[1/1\] DJI_20240118080000_0004.JPG .*100%' "$work/tty" || fail "no bar on a terminal: $(cat -v "$work/tty")"
grep -q "uploaded 0, skipped 1, bytes 0" "$work/tty" || fail "terminal summary: $(cat -v "$work/tty")"
state | python3 -c 'import json,sys; assert not [r for r in json.load(sys.stdin)["requests"] if r["method"] == "PUT"]' ||
    fail "a synced file was sent again"

# Clean: refused without --yes when stdin is no terminal; with it, the synced media and their companions go.
run 2 clean --synced
[ -f "$media/DJI_20240115123045_0001_D.MP4" ] || fail "clean without --yes deleted something"
run 2 clean --yes
run 0 clean --synced --yes --json
python3 - "$work/out" <<'PY' || fail "clean summary $(cat "$work/out")"
import json, sys
assert json.load(open(sys.argv[1])) == {"deleted": 4, "freedBytes": 12000000 + 300000 + 11000000 + 4000 + 300000 + 41943040,
                                        "kept": [], "failed": [], "remaining": 0}
PY
remaining=$(ls "$media" | tr '\n' ' ')
[ "$remaining" = "DJI_20240117080000_0003_D.LRF DJI_20240117080000_0003_D.MP4 " ] || fail "left on the card: $remaining"
run 0 clean --synced --yes
[ "$(head -n 1 "$work/out")" = "Nothing to delete." ] || fail "second clean: $(cat "$work/out")"
echo "ok"
