#!/usr/bin/env bash
# tidemark-cli verify and the clean-up's content rule on a real tmpfs card against the standalone emulator, signed in
# through the private keyring (login's redirect goes to 127.0.0.1:8085: this test holds that port's lock): a synced
# card is safe to format; a copy altered in Drive and one the user trashed make it unsafe, named; an upload whose
# verification failed keeps its original through clean; a new file with a reused name and size is never deleted.
set -euo pipefail
source "${TIDEMARK_SOURCE_DIR:?}/tests/support/cli-session.sh" "$@"
card_session SD_CARD 160
a=DJI_20240115123045_0001_D.MP4
b=DJI_20240116080000_0002_D.MP4
c=DJI_20240118080000_0004.JPG
junk=DJI_20240117080000_0003_D.MP4
head -c 12000000 /dev/urandom >"$media/$a"
head -c 11000000 /dev/urandom >"$media/$b"
head -c 300000 /dev/urandom >"$media/$c"
head -c 5000000 /dev/urandom >"$media/$junk" # under 10 MB: junk

# verdict 'PYTHON EXPRESSION over v, the first volume': checks the JSON verdict in $work/out.
verdict() {
    python3 - "$work/out" "$1" <<'PY' || fail "verdict $(cat "$work/out"): $1"
import json, sys
out = json.load(open(sys.argv[1]))
assert len(out["volumes"]) == 1, out
v = out["volumes"][0]
assert eval("(" + sys.argv[2] + ")"), v
PY
}
drive_id() { # drive_id NAME: the id of the non-folder file of that name in the emulator
    state | python3 -c "import json,sys; print([f['id'] for f in json.load(sys.stdin)['files'] if f['name'] == '$1'][0])"
}

configure_client
run 3 verify
sign_in
run 2 verify --bogus
run 2 verify "$work/nowhere.MP4"

# Nothing uploaded yet: every usable item is missing, junk is listed apart, the card is not safe to format.
run 1 verify --json
verdict "v['path'] == '$card' and not v['safeToFormat'] and v['verified'] == [] and
         sorted(v['missing']) == ['DCIM/100MEDIA/$a', 'DCIM/100MEDIA/$b', 'DCIM/100MEDIA/$c'] and
         v['junk'] == ['DCIM/100MEDIA/$junk'] and v['mismatched'] == [] and v['corrupt'] == []"

# Synced but the junk clip: formatting would delete it, so the card is not safe until the user accepts that loss
# (--ignore-junk) or syncs the clip too; the text form ends the card's line with the verdict, progress on stderr.
run 0 sync
run 1 verify --json
verdict "not v['safeToFormat'] and len(v['verified']) == 3 and v['missing'] == [] and v['mismatched'] == [] and
         v['unverifiedJunk'] == [{'name': 'DCIM/100MEDIA/$junk', 'size': 5000000}]"
grep -q -- "--ignore-junk" "$work/err" || fail "no way out named: $(cat "$work/err")"
run 0 verify --ignore-junk
[ "$(head -n 1 "$work/out")" = "$card: 3 verified, 0 missing, 0 mismatched, 1 junk, 0 corrupt: safe to format" ] ||
    fail "text verdict: $(cat "$work/out")"
grep -qx "  junk not in Drive: DCIM/100MEDIA/$junk (5.0 MB)" "$work/out" || fail "junk not named: $(cat "$work/out")"
grep -q "verifying $card: 100% " "$work/err" || fail "no progress on stderr: $(cat "$work/err")"
run 0 sync "$media/$junk"
run 0 verify --json
verdict "v['safeToFormat'] and len(v['verified']) == 4 and v['unverifiedJunk'] == []"
# Named files: only their card, only them.
run 0 verify --json "$media/$c"
verdict "v['verified'] == ['DCIM/100MEDIA/$c'] and v['junk'] == []"

# Drive's copy of one file altered, another trashed by the user (through Drive's own API): not safe, both named.
admin alter-content "{\"name\": \"$a\"}"
token=$(curl -sf -X POST "$base/_emulator/tokens" | python3 -c 'import json,sys; print(json.load(sys.stdin)["access_token"])')
curl -sf -X PATCH -H "Authorization: Bearer $token" -H 'Content-Type: application/json' -d '{"trashed": true}' \
    "$base/drive/v3/files/$(drive_id "$b")" >/dev/null || fail "the user could not trash $b"
run 1 verify --json
verdict "not v['safeToFormat'] and v['mismatched'] == ['DCIM/100MEDIA/$a'] and v['missing'] == ['DCIM/100MEDIA/$b']
         and sorted(v['verified']) == ['DCIM/100MEDIA/$junk', 'DCIM/100MEDIA/$c']"
run 1 verify
grep -qx "$card: 2 verified, 1 missing, 1 mismatched, 1 junk, 0 corrupt: not safe to format" "$work/out" ||
    fail "text verdict: $(cat "$work/out")"
grep -qx "  missing: DCIM/100MEDIA/$b" "$work/out" && grep -qx "  mismatched: DCIM/100MEDIA/$a" "$work/out" ||
    fail "the unsafe files are not named: $(cat "$work/out")"

# A lookup Drive refuses is an error, never "missing".
admin fail '{"count": 1, "method": "GET", "path": "/drive/v3/files/*", "status": 400, "body": "bad lookup"}'
run 1 verify --json "$media/$c"
verdict "not v['safeToFormat'] and v['missing'] == [] and v['verified'] == [] and 'bad lookup' in v['error']"

# A new file with the name and size of an upload (camera counters restart after a format), even with the old
# modification time: clean keeps it and says why; the file Drive holds goes.
cp -p "$media/$c" "$work/c.orig"
head -c 300000 /dev/urandom >"$media/$c"
touch -r "$work/c.orig" "$media/$c"
run 1 clean --synced --yes --json
python3 - "$work/out" "$media/$c" <<'PY' || fail "clean summary $(cat "$work/out")"
import json, sys
out = json.load(open(sys.argv[1]))
assert out["kept"] == [{"path": sys.argv[2], "reason": "notInDrive"}] and out["failed"] == [], out
PY
[ -f "$media/$c" ] || fail "a file that merely shares a name and size was deleted"
run 1 clean --synced --yes
grep -qx "kept: not in Drive: $media/$c" "$work/out" || fail "clean text: $(cat "$work/out")"

# An upload interrupted, then a byte changed in what Drive already holds (outside the fingerprint's head and tail):
# the resumed upload fails verification. Clean keeps the original and verify calls it missing; once the next sync
# sent a good copy, the card's file verifies and clean deletes it.
big="$media/DJI_20240119080000_0005_D.MP4"
head -c 41943040 /dev/urandom >"$big" # three chunks of 16 MiB at most
admin bandwidth '{"mbps": 24}'
timeout 120 "$cli" sync "$big" >"$work/out" 2>"$work/err" </dev/null &
sync_pid=$!
wait_until 60 first_chunk_stored || fail "the first chunk never arrived: $(cat "$work/err")"
kill -INT "$sync_pid"
wait "$sync_pid" || true
sync_pid=""
admin bandwidth '{"mbps": 0}'
printf '\x5a' | dd of="$big" bs=1 seek=$((10 * 1024 * 1024)) conv=notrunc status=none
run 1 sync "$big"
run 1 clean --synced --yes # the reused name above is still refused
[ -f "$big" ] || fail "clean deleted a file whose upload failed verification"
run 1 verify --json "$big"
verdict "v['missing'] == ['DCIM/100MEDIA/$(basename "$big")']"
run 0 sync "$big"
run 0 verify --json "$big"
verdict "v['safeToFormat'] and v['verified'] == ['DCIM/100MEDIA/$(basename "$big")']"
run 1 clean --synced --yes
[ ! -e "$big" ] || fail "clean kept a file whose good copy is in Drive: $(cat "$work/out")"
[ -f "$media/$c" ] || fail "the reused name went with it"
echo "ok"
