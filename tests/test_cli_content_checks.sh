#!/usr/bin/env bash
# "Synced" rests on content, through tidemark-cli against the standalone emulator with a real tmpfs card (signed in
# through the private keyring; login's redirect goes to 127.0.0.1:8085, so this test holds that port's lock):
# a byte changed after an interrupted upload fails verification, its bad copy goes to the trash, clean keeps the
# original, the next sync sends a good copy and clean then deletes it; a new file with a reused name and size is
# not deleted and is uploaded as a second file; a fresh HOME with the date-folder setting changed uploads nothing,
# every item found by its fingerprint; a file of the same name and size but other content in the folder does not
# stand for the card's file.
set -euo pipefail
source "${TIDEMARK_SOURCE_DIR:?}/tests/support/cli-session.sh" "$@"
card_session SD_CARD 120
big="$media/DJI_20240119080000_0005_D.MP4"
big_size=41943040 # three chunks of 16 MiB at most
head -c $big_size /dev/urandom >"$big"
clip="$media/DJI_20240116080000_0002_D.MP4"
head -c 11000000 /dev/urandom >"$clip"
photo="$media/DJI_20240118080000_0004.JPG"
head -c 300000 /dev/urandom >"$photo"

# drive_files NAME: "md5 trashed id" of every Drive file of that name, one a line.
drive_files() {
    state | python3 -c '
import json, sys
for f in json.load(sys.stdin)["files"]:
    if f["name"] == sys.argv[1]:
        print(f["md5Checksum"], str(f["trashed"]).lower(), f["id"])' "$1"
}
md5_of() { md5sum "$1" | cut -d' ' -f1; }
# clean_deletes N: clean --synced --yes deleted N files and refused none.
clean_deletes() {
    run 0 clean --synced --yes --json
    python3 -c 'import json,sys; o = json.load(open(sys.argv[1])); sys.exit(not (o["deleted"] == int(sys.argv[2]) and not o["failed"]))' \
        "$work/out" "$1" || fail "clean: $(cat "$work/out")"
}
ledger_json() { cat "${XDG_DATA_HOME:-$HOME/.local/share}/Ferrywell/ledger.json" 2>/dev/null || echo '{}'; }

sign_in_client

# 1. Interrupted in the middle of the big file, then one byte changed in what Drive already holds (outside the
# fingerprint's head and tail): the resumed upload fails verification and its copy goes to the trash.
admin bandwidth '{"mbps": 24}'
timeout 120 "$cli" sync "$big" >"$work/out" 2>"$work/err" </dev/null &
sync_pid=$!
wait_until 60 first_chunk_stored || fail "the first chunk never arrived: $(cat "$work/err")"
kill -INT "$sync_pid"
status=0
wait "$sync_pid" || status=$?
sync_pid=""
[ "$status" -eq 130 ] || fail "an interrupted sync exited $status: $(cat "$work/err")"
admin bandwidth '{"mbps": 0}'
printf '\x5a' | dd of="$big" bs=1 seek=$((10 * 1024 * 1024)) conv=notrunc status=none
run 1 sync "$big"
grep -q "Upload check failed" "$work/err" || fail "no verification failure: $(cat "$work/err")"
[ "$(drive_files "$(basename "$big")" | cut -d' ' -f2)" = true ] || fail "the bad copy is not in the trash: $(drive_files "$(basename "$big")")"
ledger_json | grep -q "$(basename "$big")" && fail "a failed verification left a ledger record"
clean_deletes 0
[ -f "$big" ] || fail "clean deleted a file whose upload failed verification"
run 0 sync "$big"
[ "$(cat "$work/out")" = "uploaded 1, skipped 0, bytes $big_size" ] || fail "sync after the bad copy: $(cat "$work/out")"
drive_files "$(basename "$big")" | grep -q "^$(md5_of "$big") false " || fail "no good copy: $(drive_files "$(basename "$big")")"
clean_deletes 1
[ ! -e "$big" ] || fail "clean kept a file whose good copy is in Drive"

# 2. The rest of the card, then a new file under a reused name and size (the camera's counter after a format):
# not marked synced, not deleted, and the next sync uploads it as a second file beside the first.
run 0 sync
[ "$(cat "$work/out")" = "uploaded 2, skipped 0, bytes 11300000" ] || fail "the card's sync: $(cat "$work/out")"
head -c 11000000 /dev/urandom >"$clip"
touch -d '2024-02-01 10:00:00' "$clip"
"$cli" scan --json >"$work/scan.json"
python3 - "$work/scan.json" "$(basename "$clip")" <<'PY' || fail "the reused name counts as synced: $(cat "$work/scan.json")"
import json, sys
item = next(i for i in json.load(open(sys.argv[1]))["volumes"][0]["items"] if i["filename"] == sys.argv[2])
assert not item["uploaded"] and item["selected"], item
PY
clean_deletes 1 # the photo
[ -f "$clip" ] && [ ! -e "$photo" ] || fail "clean took the wrong files: $(ls "$media")"
photo="$media/DJI_20240121080000_0007.JPG"
head -c 300000 /dev/urandom >"$photo"
run 0 sync
[ "$(cat "$work/out")" = "uploaded 2, skipped 0, bytes 11300000" ] || fail "the reused name's sync: $(cat "$work/out")"
[ "$(drive_files "$(basename "$clip")" | grep -c ' false ')" = 2 ] || fail "not two copies: $(drive_files "$(basename "$clip")")"
drive_files "$(basename "$clip")" | grep -q "^$(md5_of "$clip") false " || fail "the new file is not in Drive"

# 3. A fresh HOME (a new ledger), signed in again, with the date folders switched off: the same card uploads
# nothing, every item is found by its fingerprint and recorded with that copy's id.
export HOME="$work/home2" XDG_DATA_HOME="$work/home2/data" XDG_CONFIG_HOME="$work/home2/config"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
sign_in_client
"$cli" config set date-subfolders off >/dev/null
admin clear-requests
run 0 sync --json
python3 - "$work/out" <<'PY' || fail "fresh ledger's summary: $(cat "$work/out")"
import json, sys
assert json.load(open(sys.argv[1])) == {"uploaded": 0, "skipped": 2, "bytes": 0}
PY
state >"$work/state.json"
ledger_json >"$work/ledger.json"
python3 - "$work" <<'PY' || fail "not reconciled by fingerprint: $(cat "$work/ledger.json")"
import json, sys
work = sys.argv[1]
state = json.load(open(f"{work}/state.json"))
ledger = json.load(open(f"{work}/ledger.json"))
assert not [r for r in state["requests"] if r["path"].startswith("/upload/")], "something was uploaded"
files = {f["id"]: f for f in state["files"]}
assert len(ledger) == 2, ledger
for fingerprint, entry in ledger.items():
    copy = files[entry["cloudFileId"]]
    assert copy["appProperties"]["fingerprint"] == fingerprint and not copy["trashed"], entry
    assert copy["md5Checksum"] == entry["md5Checksum"], entry
    assert entry["cloudPath"].startswith("DJI_Media/2024-"), entry  # where it really is
PY

# 4. A file of the same name and size but other content already in the target folder: uploaded beside it.
other="$media/DJI_20240120080000_0006.JPG"
head -c 200000 /dev/urandom >"$other"
folder=$(state | python3 -c 'import json,sys; print(next(f["id"] for f in json.load(sys.stdin)["files"] if f["name"] == "DJI_Media"))')
admin files "{\"name\": \"$(basename "$other")\", \"parentId\": \"$folder\", \"size\": 200000}"
run 0 sync "$other"
[ "$(cat "$work/out")" = "uploaded 1, skipped 0, bytes 200000" ] || fail "same name, other content: $(cat "$work/out")"
drive_files "$(basename "$other")" | grep -q "^$(md5_of "$other") false " || fail "the card's file is not in Drive"
echo "ok"
