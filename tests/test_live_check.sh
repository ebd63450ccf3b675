#!/usr/bin/env bash
# scripts/live-check as CI can run it: without a client it only says it skipped; against the standalone emulator
# (TIDEMARK_GOOGLE_BASE_URL) it signs in through 127.0.0.1:8085 (this test holds that port's lock), syncs, resumes a
# killed upload, verifies, cleans and trashes what it made, recording every exchange.
set -euo pipefail

bin=${TIDEMARK_BIN_DIR:?}
src=${TIDEMARK_SOURCE_DIR:?}
for program in tidemark-cli tidemark-drive-emulator; do
    [ -x "$bin/$program" ] || { echo "skipped: $program is not built" >&2; exit 77; }
done
[ "$(id -u)" = 0 ] || { echo "skipped: mounting the card needs root" >&2; exit 77; }
command -v curl >/dev/null && command -v python3 >/dev/null || { echo "skipped: curl or python3 missing"; exit 77; }

source "$src/tests/support/standalone-emulator.sh"

out=$(env -u TIDEMARK_LIVE_CLIENT_ID -u TIDEMARK_LIVE_CLIENT_SECRET -u TIDEMARK_GOOGLE_BASE_URL \
    TIDEMARK_BIN_DIR="$bin" "$src/scripts/live-check") || fail "live-check without a client failed: $out"
[ "$out" = "live-check: skipped: no OAuth client given (set TIDEMARK_LIVE_CLIENT_ID and TIDEMARK_LIVE_CLIENT_SECRET)" ] ||
    fail "skip line: $out"

start_emulator

TIDEMARK_GOOGLE_BASE_URL=$base TIDEMARK_BIN_DIR="$bin" TIDEMARK_LIVE_RECORD_DIR="$work/record" \
    "$src/scripts/live-check" || fail "live-check against the emulator failed"

# What it made is in the trash, and the record holds no secret.
curl -sf "$base/_emulator/state" | python3 -c '
import json, sys
files = json.load(sys.stdin)["files"]
assert files and all(f["trashed"] for f in files), [(f["name"], f["trashed"]) for f in files]' ||
    fail "the check left files outside the trash"
secrets=$(curl -sf "$base/_emulator/client" | python3 -c 'import json,sys; print(json.load(sys.stdin)["client_secret"])')
! grep -rqF -e "$secrets" -e "ya29." -e "1//0" -e "4/0A" -e "4%2F0A" "$work/record" || fail "the record holds a secret"
ls "$work/record" | grep -q -- '-PUT-upload-' || fail "no chunk in the record: $(ls "$work/record")"
