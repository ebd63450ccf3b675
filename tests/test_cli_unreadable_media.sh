#!/usr/bin/env bash
# tidemark-cli on a card that is not all good, on a real tmpfs against the standalone emulator, signed in through
# the private keyring (login's redirect goes to 127.0.0.1:8085: this test holds that port's lock): files with a bad
# sector (an LD_PRELOAD read fault) fail alone while the healthy ones upload; empty PATHs are usage errors; files no
# sync takes keep the card from being safe to format; a copy trashed in Drive is uploaded again by sync --recheck;
# lock files left by dead processes are taken over, one held by a live process is named.
set -euo pipefail
source "${TIDEMARK_SOURCE_DIR:?}/tests/support/cli-session.sh" "$@"
fault_module="$bin/tidemark_read_fault.so"
[ -f "$fault_module" ] || { echo "skipped: tidemark_read_fault.so is not built"; exit 77; }
card_session SD_CARD 160
good=DJI_20240115123045_0001_D.MP4
head_bad=DJI_20240116080000_0002_D.MP4 # bad sector in the first MiB: no fingerprint can be taken
mid_bad=DJI_20240117080000_0003_D.MP4  # bad sector at 20 MB: found while the file is sent
photo=DJI_20240118080000_0004.JPG
head -c 12000000 /dev/urandom >"$media/$good"
head -c 11000000 /dev/urandom >"$media/$head_bad"
head -c 41943040 /dev/urandom >"$media/$mid_bad"
head -c 300000 /dev/urandom >"$media/$photo"

# with_fault "NAME:OFFSET" EXPECTED ARGS...: runs the cli with reads of NAME failing from OFFSET on.
with_fault() {
    local faults=$1
    shift
    # ASan's runtime has to come first among the preloaded libraries of a sanitised build.
    local asan
    asan=$(ldd "$cli" | awk '/libasan/ {print $3}')
    LD_PRELOAD="${asan:+$asan:}$fault_module" TIDEMARK_READ_FAULT="$faults" run "$@"
}
fingerprint_of() { # the ledger's fingerprint: SHA-256 of the first and (above 8 MiB) last 4 MiB and the size
    python3 - "$1" <<'PY'
import hashlib, os, sys
path = sys.argv[1]
size = os.path.getsize(path)
with open(path, "rb") as f:
    digest = hashlib.sha256(f.read(4194304))
    if size > 8388608:
        f.seek(size - 4194304)
        digest.update(f.read(4194304))
digest.update(str(size).encode())
print(digest.hexdigest())
PY
}
count_in_drive() { # count_in_drive NAME: non-trashed files of that name
    state | python3 -c "import json,sys; print(sum(1 for f in json.load(sys.stdin)['files'] if f['name'] == '$1' and not f.get('trashed')))"
}

sign_in_client
app="${XDG_DATA_HOME:-$HOME/.local/share}/Ferrywell"

# Empty PATHs (an unset shell variable) are usage errors, never "every file" or "nothing".
run 2 verify ""
grep -q "empty PATH" "$work/err" || fail "verify '': $(cat "$work/err")"
run 2 sync ""
run 2 sync "$media/$good" ""
[ "$(state | python3 -c 'import json,sys; print(len(json.load(sys.stdin)["sessions"]))')" = 0 ] ||
    fail "a sync with an empty PATH uploaded something"

# Two unreadable files beside two healthy ones: the healthy ones go up, the bad ones are named with the reason,
# exit 1. The file that failed mid-way keeps its session; the other one never opened one.
faults="/$head_bad:100,/$mid_bad:20000000"
with_fault "$faults" 1 sync
grep -q "^uploaded 2, skipped 0, bytes 12300000, failed 2: $mid_bad (.*), $head_bad (Input/output error)$" \
    "$work/out" || fail "summary: $(cat "$work/out")"
grep -q "failed $mid_bad" "$work/err" || fail "no progress line for the bad file: $(cat "$work/err")"
for name in "$good" "$photo"; do
    [ "$(count_in_drive "$name")" = 1 ] || fail "$name is not in Drive once"
done
[ "$(count_in_drive "$mid_bad")$(count_in_drive "$head_bad")" = 00 ] || fail "an unreadable file reached Drive"
sessions() { python3 -c 'import json,sys; print(" ".join(k.rsplit("/", 1)[-1] for k in json.load(open(sys.argv[1]))))' "$app/resumable_sessions.json"; }
[ "$(sessions)" = "$mid_bad" ] || fail "sessions: $(sessions)"
# The JSON summary names the failures too.
with_fault "$faults" 1 sync --json
python3 -c 'import json,sys; s=json.load(open(sys.argv[1])); assert [f["path"].rsplit("/", 1)[-1] for f in s["failed"]] == sys.argv[2:], s' \
    "$work/out" "$mid_bad" "$head_bad" || fail "json summary: $(cat "$work/out")"
# The card reads again: the file resumes where Drive stopped and the card is complete.
run 0 sync
grep -q "^uploaded 2, skipped 0, bytes 52943040$" "$work/out" || fail "after the repair: $(cat "$work/out")"
[ "$(count_in_drive "$mid_bad")$(count_in_drive "$head_bad")" = 11 ] || fail "not in Drive once each"
run 0 verify

# A file found in Drive only after a look there is reported as skipped, not uploaded.
run 0 sync --recheck "$media/$photo"
grep -q "skipped $photo (already uploaded)" "$work/err" || fail "a reconciled file: $(cat "$work/err")"

# Files no sync takes: not safe to format, each named with its size; --ignore-unsupported accepts losing them.
printf 'x%.0s' $(seq 1 100) >"$media/.hidden.MP4"
head -c 2000 /dev/urandom >"$media/$(printf 'DJI_\xff_0009.MP4')"
head -c 3000 /dev/urandom >"$media/IMG_0001.HEIC"
head -c 4000 /dev/urandom >"$media/DJI_0010.mp4.part"
mkdir -p "$media/Clips.app" && head -c 5000 /dev/urandom >"$media/Clips.app/DJI_0011.MP4"
deep="$media"
for _ in $(seq 1 70); do deep="$deep/d"; done
mkdir -p "$deep" && head -c 6000 /dev/urandom >"$deep/DJI_0012.MP4"
head -c 4000 /dev/urandom >"$media/._DJI_20240115123045_0001_D.MP4" # another system's metadata: not listed
run 1 verify --json
python3 - "$work/out" <<'PY' || fail "not covered: $(cat "$work/out")"
import json, sys
v = json.load(open(sys.argv[1]))["volumes"][0]
assert not v["safeToFormat"] and v["missing"] == [] and v["mismatched"] == [], v
sizes = {f["name"].rsplit("/", 1)[-1]: f["size"] for f in v["notCovered"]}
assert sizes.pop(".hidden.MP4") == 100 and sizes.pop("IMG_0001.HEIC") == 3000, sizes
assert sizes.pop("DJI_0010.mp4.part") == 4000 and sizes.pop("DJI_0012.MP4") == 6000, sizes
assert sizes.pop("DJI_0011.MP4") == 5000, sizes
assert len(sizes) == 1 and list(sizes.values()) == [2000], sizes  # the name that is not valid UTF-8
PY
run 1 verify
grep -q "6 not covered: not safe to format" "$work/out" || fail "text verdict: $(cat "$work/out")"
grep -q "  not covered: DCIM/100MEDIA/IMG_0001.HEIC (3.0 kB)" "$work/out" || fail "not named: $(cat "$work/out")"
grep -q "ignore-unsupported" "$work/err" || fail "no way out named: $(cat "$work/err")"
run 0 verify --ignore-unsupported
rm -rf "$media/.hidden.MP4" "$media"/DJI_*_0009.MP4 "$media/IMG_0001.HEIC" "$media/DJI_0010.mp4.part" \
    "$media/Clips.app" "$media/d" "$media/._DJI_20240115123045_0001_D.MP4"

# A copy the user trashed in Drive: verify says missing, points at sync --recheck and marks the ledger record, so
# even a plain sync uploads it again.
token=$(curl -sf -X POST "$base/_emulator/tokens" | python3 -c 'import json,sys; print(json.load(sys.stdin)["access_token"])')
trash_copy() { # trash_copy NAME: the user trashes the live copy in Drive's web page
    local id
    id=$(state | python3 -c "import json,sys; print([f['id'] for f in json.load(sys.stdin)['files'] if f['name'] == '$1' and not f.get('trashed')][0])")
    curl -sf -X PATCH -H "Authorization: Bearer $token" -H 'Content-Type: application/json' -d '{"trashed": true}' \
        "$base/drive/v3/files/$id" >/dev/null || fail "the user could not trash $1"
}
trash_copy "$good"
run 1 verify
grep -qx "  missing: DCIM/100MEDIA/$good" "$work/out" || fail "verify: $(cat "$work/out")"
grep -q "sync --recheck" "$work/err" || fail "verify does not say how to upload it again: $(cat "$work/err")"
run 0 sync
grep -q "uploaded 1" "$work/out" || fail "sync after verify found the copy missing: $(cat "$work/out")"
[ "$(count_in_drive "$good")" = 1 ] || fail "$good is not in Drive once after the sync"

# Trashed again with no check in between: a plain sync trusts the ledger, sync --recheck asks Drive.
trash_copy "$good"
run 0 sync
grep -q "uploaded 0" "$work/out" || fail "plain sync trusts the ledger: $(cat "$work/out")"
run 0 sync --recheck
grep -q "uploaded 1, skipped 3" "$work/out" || fail "sync --recheck: $(cat "$work/out")"
[ "$(count_in_drive "$good")" = 1 ] || fail "$good is not in Drive once after the recheck"
run 0 verify

# Lock files that name no live process (zero-length after a power loss) are taken over at once: the next file is
# uploaded, not left for a later sync, and the ledger is written without waiting for a holder that is gone.
new=DJI_20240120080000_0006_D.MP4
head -c 12000000 /dev/urandom >"$media/$new"
fingerprint=$(fingerprint_of "$media/$new")
: >"$app/locks/upload-$fingerprint.lock"
: >"$app/locks/ledger.json.lock"
: >"$app/locks/upload-0000000000000000000000000000000000000000000000000000000000000000.lock"
touch -d '-1 hour' "$app"/locks/*.lock
started=$(date +%s)
run 0 sync
[ $(($(date +%s) - started)) -lt 15 ] || fail "stale locks cost $(($(date +%s) - started)) s"
grep -q "uploaded 1, skipped 0, bytes 12000000$" "$work/out" || fail "stale upload lock: $(cat "$work/out") $(cat "$work/err")"
python3 -c 'import json,sys; assert sys.argv[2] in json.load(open(sys.argv[1]))' "$app/ledger.json" "$fingerprint" ||
    fail "the ledger has no record of $new"
[ ! -e "$app/locks/upload-0000000000000000000000000000000000000000000000000000000000000000.lock" ] ||
    fail "a dead upload's lock file was left behind"
# Every file of the application folder is the owner's only.
other=$(find "$app" -perm /077 ! -type l -printf '%m %p\n')
[ -z "$other" ] || fail "readable by others: $other"

# A lock held by a live process: the file is left for later and the holder is named.
another=DJI_20240121080000_0007_D.MP4
head -c 12000000 /dev/urandom >"$media/$another"
fingerprint=$(fingerprint_of "$media/$another")
lock="$app/locks/upload-$fingerprint.lock"
flock -x "$lock" sleep 60 &
holder=$!
wait_until 5 test -e "$lock" || fail "the holder did not start"
sleeper=$(pgrep -P "$holder" sleep || echo "$holder")
printf '%s\nsleep\n%s\n' "$sleeper" "$(hostname)" >"$lock"
run 0 sync
kill "$holder" 2>/dev/null || true
grep -q "left for a later sync 1" "$work/out" || fail "a live holder's file was sent: $(cat "$work/out")"
grep -q "PID $sleeper, sleep" "$work/err" || fail "the holder is not named: $(cat "$work/err")"
echo "ok"
