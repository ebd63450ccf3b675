#!/usr/bin/env bash
# tidemark-cli clean asks Drive before a file leaves the card, through the real binary against the standalone
# emulator with a real tmpfs card, signed in through the private keyring (login's redirect goes to 127.0.0.1:8085:
# this test holds that port's lock). Each case syncs a fresh card of three clips, changes what Drive holds, then
# cleans: the clips Drive confirms go with their proxies, the others stay and are named with their reason, and the
# exit status says whether anything stayed (1) or the sign-in is gone (3). With another Google account signed in,
# nothing of the first account's counts as synced. A photo's clean never takes the proxy of the video of its name; a
# read-only card and a card pulled during the check are failures, counted.
set -euo pipefail
source "${TIDEMARK_SOURCE_DIR:?}/tests/support/cli-session.sh" "$@"
card_session SD_CARD 120
round=0

drive_id() { # drive_id NAME: the id of the non-trashed file of that name
    state | python3 -c "import json,sys; print([f['id'] for f in json.load(sys.stdin)['files'] if f['name'] == '$1' and not f['trashed']][0])"
}
user_token() {
    curl -sf -X POST "$base/_emulator/tokens" | python3 -c 'import json,sys; print(json.load(sys.stdin)["access_token"])'
}
# fresh_card: three clips with proxies on the card, synced. Their names are new each time (Drive keeps the earlier
# ones) and put $a first, $c last in the panel's order, the order of the check: newest first by the name's date.
fresh_card() {
    round=$((round + 1))
    local second
    second=$(printf %02d "$round")
    a=DJI_202401180800${second}_0003_D.MP4
    b=DJI_202401160800${second}_0002_D.MP4
    c=DJI_202401150800${second}_0001_D.MP4
    rm -rf "${media:?}"/*
    for name in $a $b $c; do
        head -c 11000000 /dev/urandom >"$media/$name"
        head -c 3000 /dev/urandom >"$media/${name%.MP4}.LRF"
    done
    run 0 sync
}
# expect_clean STATUS 'PYTHON EXPRESSION over o, the JSON summary': runs clean --json and checks both.
expect_clean() {
    run "$1" clean --synced --yes --json
    python3 - "$work/out" "$media" "$2" <<'PY' || fail "clean summary $(cat "$work/out") $(cat "$work/err")"
import json, os, sys
o = json.load(open(sys.argv[1]))
media = sys.argv[2]
kept = {os.path.basename(k["path"]): k["reason"] for k in o["kept"]}
assert eval("(" + sys.argv[3] + ")"), o
PY
}
# on_card NAME...: exactly these clips are on the card, each with its proxy.
on_card() {
    local expected actual
    expected=$(for name in "$@"; do echo "$name"; echo "${name%.MP4}.LRF"; done | sort)
    actual=$(ls "$media" | sort)
    [ "$expected" = "$actual" ] || fail "on the card: $actual; expected: $expected"
}

configure_client
run 3 clean --synced --yes
sign_in

# Each case: what happens to $b in Drive; $b stays with that reason, $a and $c go.
for case in trashed deleted altered; do
    fresh_card
    case $case in
    trashed)
        curl -sf -X PATCH -H "Authorization: Bearer $(user_token)" -H 'Content-Type: application/json' \
            -d '{"trashed": true}' "$base/drive/v3/files/$(drive_id "$b")" >/dev/null || fail "the user could not trash $b"
        reason=notInDrive ;;
    deleted) # for good, as the web page does after the trash is emptied
        admin delete "{\"id\": \"$(drive_id "$b")\"}"
        reason=notInDrive ;;
    altered)
        admin alter-content "{\"id\": \"$(drive_id "$b")\"}"
        text="Drive copy differs" ;;
    esac
    if [ "$case" != altered ]; then
        expect_clean 1 "o['deleted'] == 2 and kept == {'$b': '$reason'} and o['failed'] == [] and o['remaining'] == 1"
    else
        # The text form names the file with its reason and says what remains.
        run 1 clean --synced --yes
        grep -qx "kept: $text: $media/$b" "$work/out" || fail "$case: the kept file is not named: $(cat "$work/out")"
        grep -q "^deleted 2, kept 1, failed 0, .*; 1 synced file(s) remain on the card$" "$work/out" ||
            fail "$case: no summary: $(cat "$work/out")"
    fi
    on_card "$b"
    # Its record no longer counts: it is not taken for synced any more.
    run 0 clean --synced --yes
    [ "$(cat "$work/out")" = "Nothing to delete." ] || fail "$case: a second clean: $(cat "$work/out")"
    # The verify that agrees, then a sync that puts it back, and it goes.
    run 1 verify
    run 0 sync
    expect_clean 0 "o['deleted'] == 1 and kept == {} and o['remaining'] == 0"
    on_card
done

# Drive answers 503 to every lookup: nothing goes, each clip is named, exit 1 (two files fail after their retries,
# then Drive counts as down and the third is not asked).
fresh_card
admin fail '{"count": 10, "method": "GET", "path": "/drive/v3/files*", "status": 503}'
expect_clean 1 "o['deleted'] == 0 and kept == {'$a': 'driveUnreachable', '$b': 'driveUnreachable',
                '$c': 'driveUnreachable'} and o['remaining'] == 3"
on_card "$a" "$b" "$c"
grep -q "^checking in Drive: 100% " "$work/err" || fail "no progress on stderr: $(cat "$work/err")"

# The token expires in the middle of the clean and is renewed: everything goes.
admin clear-requests
admin fail "{\"count\": 1, \"method\": \"GET\", \"path\": \"/drive/v3/files/$(drive_id "$b")\", \"status\": 401}"
expect_clean 0 "o['deleted'] == 3 and kept == {}"
on_card

# It expires in the middle and the sign-in cannot be renewed: the clip checked before stays deleted, the rest stay
# on the card, exit 3.
fresh_card
admin fail "{\"count\": 1, \"method\": \"GET\", \"path\": \"/drive/v3/files/$(drive_id "$b")\", \"status\": 401}"
admin fail '{"count": 1, "method": "POST", "path": "/token", "status": 400, "body": "{\"error\": \"invalid_grant\"}"}'
expect_clean 3 "o['deleted'] == 1 and kept == {'$b': 'signInNeeded', '$c': 'signInNeeded'} and o['remaining'] == 2"
on_card "$b" "$c"
grep -q "sign in again" "$work/err" || fail "no word of the sign-in: $(cat "$work/err")"
sign_in
expect_clean 0 "o['deleted'] == 2"

# Another Google account signed in. Its Drive holds none of the card: the records of the first account no longer make
# anything synced here, so nothing is deleted; records of an older version, which name no account, are asked about
# and kept, each named.
fresh_card
ledger="${XDG_DATA_HOME:-$HOME/.local/share}/Ferrywell/ledger.json"
admin sign-in-account '{"account": "b"}'
sign_in
"$cli" scan --json >"$work/scan.json"
python3 -c 'import json,sys; items = json.load(open(sys.argv[1]))["volumes"][0]["items"]; sys.exit(any(i["uploaded"] for i in items))' \
    "$work/scan.json" || fail "records of another account count as synced: $(cat "$work/scan.json")"
expect_clean 0 "o['deleted'] == 0 and kept == {}"
python3 - "$ledger" <<'PY'
import json, sys
ledger = json.load(open(sys.argv[1]))
for entry in ledger.values():
    entry.pop("accountId", None)
json.dump(ledger, open(sys.argv[1], "w"))
PY
expect_clean 1 "o['deleted'] == 0 and kept == {'$a': 'notInDrive', '$b': 'notInDrive', '$c': 'notInDrive'}"
on_card "$a" "$b" "$c"
admin sign-in-account '{"account": "a"}'
sign_in

# A photo whose video of the same name is not synced yet: the photo goes, the video and its proxy stay.
rm -rf "${media:?}"/*
photo=DJI_20240120080000_0005_D.JPG
head -c 300000 /dev/urandom >"$media/$photo"
head -c 11000000 /dev/urandom >"$media/${photo%.JPG}.MP4"
head -c 3000 /dev/urandom >"$media/${photo%.JPG}.LRF"
run 0 sync "$media/$photo"
expect_clean 0 "o['deleted'] == 1 and kept == {}"
[ "$(ls "$media" | sort | tr '\n' ' ')" = "${photo%.JPG}.LRF ${photo%.JPG}.MP4 " ] ||
    fail "the photo's clean took the video's proxy: $(ls "$media")"

# A read-only card: every synced clip is a failure, named and counted.
fresh_card
mount -o remount,ro,bind "$card" || fail "cannot make the card read-only"
expect_clean 1 "o['deleted'] == 0 and kept == {} and len(o['failed']) == 3 and o['remaining'] == 3"
mount -o remount,rw,bind "$card"
on_card "$a" "$b" "$c"

# The card is pulled while Drive is asked: nothing is half-deleted without a report, the summary counts what remains.
admin latency '{"ms": 700}'
timeout 120 "$cli" clean --synced --yes --json >"$work/out" 2>"$work/err" </dev/null &
sync_pid=$!
first_lookup() {
    state | python3 -c 'import json,sys; sys.exit(not any(r["path"].startswith("/drive/v3/files/") for r in json.load(sys.stdin)["requests"]))'
}
admin clear-requests
wait_until 30 first_lookup || fail "clean never asked Drive: $(cat "$work/err")"
umount -l "$card"
status=0
wait "$sync_pid" || status=$?
sync_pid=""
admin latency '{"ms": 0}'
[ "$status" -eq 1 ] || fail "a clean of a pulled card exited $status: $(cat "$work/out") $(cat "$work/err")"
python3 - "$work/out" <<'PY' || fail "pulled card summary $(cat "$work/out")"
import json, sys
o = json.load(open(sys.argv[1]))
assert o["deleted"] == 0 and o["remaining"] == 3 and len(o["kept"]) + len(o["failed"]) == 3, o
PY
insert_card SD_CARD
on_card "$a" "$b" "$c"
echo "ok"
