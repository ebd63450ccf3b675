#!/usr/bin/env bash
# Google's own Go client for Drive v3 against the standalone emulator: resumable uploads in several chunk sizes, a
# multipart upload, files.list with q and paging, files.get, files.update, about.get. The client refreshes its token
# through the emulator's token endpoint with golang.org/x/oauth2, and every stored file must hold the bytes sent.
set -euo pipefail

bin="${TIDEMARK_BIN_DIR:?}"
for program in tidemark-drive-emulator tidemark-go-drive-client; do
    [ -x "$bin/$program" ] || { echo "skipped: $program is not built (scripts/setup-deps installs Go)" >&2; exit 77; }
done
command -v curl >/dev/null || { echo "skipped: curl is missing" >&2; exit 77; }

source "${TIDEMARK_SOURCE_DIR:?}/tests/support/standalone-emulator.sh"
start_emulator --data "$work/data"

client=$(curl -sf "$base/_emulator/client")
refresh=$(curl -sf -X POST "$base/_emulator/tokens" -d '{}' | field refresh_token)

status=0
"$bin/tidemark-go-drive-client" -base "$base" -client-id "$(field client_id <<<"$client")" \
    -client-secret "$(field client_secret <<<"$client")" -refresh-token "$refresh" -data "$work/data" || status=$?
if [ "$status" -ne 0 ]; then
    echo "--- requests the emulator answered with an error:"
    curl -sf "$base/_emulator/state" | python3 -c '
import json, sys
for r in json.load(sys.stdin)["requests"]:
    if r["status"] >= 400 or r["status"] == 0:
        print(r["method"], r["path"], r["query"], r["headers"].get("Content-Range", ""), "->", r["status"])'
    exit 1
fi
