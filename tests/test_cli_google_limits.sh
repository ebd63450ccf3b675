#!/usr/bin/env bash
# tidemark-cli sync meeting Google's limits in the standalone emulator, signed in through the private keyring (login's
# redirect goes to 127.0.0.1:8085: this test holds that port's lock): an upload session that expired while the sync
# was stopped, a folder the user made in Drive's web page that the app's drive.file token cannot see, and a refresh
# token of a consent screen in "Testing" a week later.
set -euo pipefail
source "${TIDEMARK_SOURCE_DIR:?}/tests/support/cli-session.sh" "$@"
card_session SD_CARD 80
big="$media/DJI_20240301100000_0001_D.MP4"
big_size=41943040 # three chunks of 16 MiB at most
head -c $big_size /dev/urandom >"$big"
sign_in_client

# The folder the user made in the web page: invisible to the app, which makes its own of that name.
admin folders '{"name": "DJI_Media"}'
admin visibility '{"enforced": true}'

# Stopped after a chunk; a day later Drive has forgotten the session: the next sync starts the file afresh.
admin bandwidth '{"mbps": 24}'
timeout 120 "$cli" sync "$big" >"$work/out" 2>"$work/err" </dev/null &
sync_pid=$!
wait_until 60 first_chunk_stored || fail "the first chunk never arrived: $(cat "$work/err")"
kill -INT "$sync_pid"
wait "$sync_pid" || true
sync_pid=""
admin bandwidth '{"mbps": 0}'
admin session-lifetime '{"seconds": 3600}'
admin advance-clock '{"seconds": 86400}'
admin clear-requests
run 0 sync --json "$big"
state >"$work/state.json"
python3 - "$work/state.json" "$(md5sum "$big" | cut -d' ' -f1)" "$big_size" <<'PY' || fail "after the expired session"
import json, sys
state, md5, size = json.load(open(sys.argv[1])), sys.argv[2], int(sys.argv[3])
files = {f["id"]: f for f in state["files"]}
uploaded = [f for f in state["files"] if f["name"].endswith(".MP4")]
assert len(uploaded) == 1 and uploaded[0]["md5Checksum"] == md5, uploaded
# The expired session answered 404 and the whole file went again, into a new session.
assert any(r["status"] == 404 and r["path"].startswith("/upload/") for r in state["requests"]), "no 404"
assert sum(r["bodySize"] for r in state["requests"] if r["method"] == "PUT") >= size
# Its folder is the app's own DJI_Media, not the one made in the web page.
top = files[files[uploaded[0]["parents"][0]]["parents"][0]]
assert top["name"] == "DJI_Media" and not top["madeInWebPage"], top
assert len([f for f in state["files"] if f["name"] == "DJI_Media"]) == 2
PY

# A week on, a refresh token of a consent screen in Testing is refused: the sync fails without uploading.
admin refresh-token-lifetime '{"seconds": 604800}'
admin advance-clock '{"seconds": 604800}'
head -c 300000 /dev/urandom >"$media/DJI_20240302080000_0002.JPG"
status=0
timeout 120 "$cli" sync "$media/DJI_20240302080000_0002.JPG" >"$work/out" 2>"$work/err" </dev/null || status=$?
[ "$status" -ne 0 ] || fail "a sync with a refused refresh token succeeded: $(cat "$work/out")"
state >"$work/state.json"
python3 - "$work/state.json" <<'PY' || fail "the refused refresh: $(cat "$work/err")"
import json, sys
state = json.load(open(sys.argv[1]))
assert any(r["path"] == "/token" and r["status"] == 400 for r in state["requests"]), "no refused refresh"
assert not any(f["name"].endswith(".JPG") for f in state["files"]), "uploaded anyway"
PY
