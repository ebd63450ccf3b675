#!/usr/bin/env bash
# The standalone emulator with curl alone: sign-in with PKCE, a folder, a resumable upload in two chunks, the state;
# then Google's limits set by its command-line options.
set -euo pipefail

bin="${TIDEMARK_BIN_DIR:?}/tidemark-drive-emulator"
[ -x "$bin" ] || { echo "no $bin"; exit 77; }
command -v curl >/dev/null || { echo "no curl"; exit 77; }

source "${TIDEMARK_SOURCE_DIR:?}/tests/support/standalone-emulator.sh"
start_emulator --data "$work/data"


client=$(curl -sf "$base/_emulator/client")
client_id=$(field client_id <<<"$client")
client_secret=$(field client_secret <<<"$client")
redirect=$(field redirect_uri <<<"$client")
scope=$(field scope <<<"$client")

# RFC 7636 appendix B pair.
verifier=dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk
challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM

location=$(curl -s -o /dev/null -w '%{redirect_url}' -G "$base/o/oauth2/v2/auth" \
    --data-urlencode "client_id=$client_id" --data-urlencode "redirect_uri=$redirect" \
    --data-urlencode response_type=code --data-urlencode "scope=$scope" \
    --data-urlencode "code_challenge=$challenge" --data-urlencode code_challenge_method=S256 \
    --data-urlencode access_type=offline --data-urlencode prompt=consent --data-urlencode state=demo)
case "$location" in "$redirect?code=4%2F0A"*"&state=demo") ;; *) fail "redirect $location" ;; esac
encoded=$(sed 's/.*code=\([^&]*\).*/\1/' <<<"$location")
code=$(printf '%b' "${encoded//%/\\x}")

tokens=$(curl -sf "$base/token" --data-urlencode "code=$code" --data-urlencode "client_id=$client_id" \
    --data-urlencode "client_secret=$client_secret" --data-urlencode "redirect_uri=$redirect" \
    --data-urlencode grant_type=authorization_code --data-urlencode "code_verifier=$verifier")
access=$(field access_token <<<"$tokens")
refresh=$(field refresh_token <<<"$tokens")
[ -n "$access" ] && [ -n "$refresh" ] || fail "tokens $tokens"
auth="Authorization: Bearer $access"

folder=$(curl -sf -H "$auth" -H 'Content-Type: application/json' \
    -d '{"name":"DJI_Media","mimeType":"application/vnd.google-apps.folder"}' "$base/drive/v3/files" | field id)
[ -n "$folder" ] || fail "no folder"
listed=$(curl -sf -G -H "$auth" "$base/drive/v3/files" \
    --data-urlencode "q=name = 'DJI_Media' and mimeType = 'application/vnd.google-apps.folder' and trashed = false" \
    --data-urlencode 'fields=files(id, name)')
[ "$(field id <<<"$listed")" = "$folder" ] || fail "listing $listed"

size=600000
head -c $size /dev/urandom >"$work/clip.mp4"
session=$(curl -sf -D - -o /dev/null -H "$auth" -H 'Content-Type: application/json; charset=UTF-8' \
    -H 'X-Upload-Content-Type: video/mp4' -H "X-Upload-Content-Length: $size" \
    -d "{\"name\":\"clip.mp4\",\"parents\":[\"$folder\"]}" \
    "$base/upload/drive/v3/files?uploadType=resumable&fields=id,name,size,md5Checksum" |
    sed -n 's/^[Ll]ocation: \(.*\)\r$/\1/p')
[ -n "$session" ] || fail "no session"

head -c 524288 "$work/clip.mp4" >"$work/chunk1"
tail -c +524289 "$work/clip.mp4" >"$work/chunk2"
range=$(curl -s -D - -o /dev/null -X PUT -H 'Content-Range: bytes 0-524287/600000' --data-binary @"$work/chunk1" \
    "$session" | tr -d '\r' | sed -n 's/^Range: //p')
[ "$range" = "bytes=0-524287" ] || fail "range $range"
status=$(curl -s -o /dev/null -w '%{http_code}' -X PUT -H "Content-Range: bytes */$size" "$session")
[ "$status" = 308 ] || fail "status query $status"
done_json=$(curl -sf -X PUT -H 'Content-Range: bytes 524288-599999/600000' --data-binary @"$work/chunk2" "$session")
md5=$(md5sum "$work/clip.mp4" | cut -d' ' -f1)
[ "$(field md5Checksum <<<"$done_json")" = "$md5" ] || fail "completion $done_json"
id=$(field id <<<"$done_json")
cmp -s "$work/clip.mp4" "$work/data/files/$id" || fail "content on disk differs"

state=$(curl -sf "$base/_emulator/state")
grep -q "\"md5Checksum\":\"$md5\"" <<<"$state" || fail "state lacks the file"
grep -q "\"parents\":\[\"$folder\"\]" <<<"$state" || fail "state lacks the parent"
if grep -q "$access" <<<"$state"; then fail "state shows a token"; fi
echo "sign-in, folder and resumable upload through $base: ok"

# Google's limits from the command line: a quota, a Testing-mode refresh-token lifetime, web-page folders hidden.
kill "$emulator_pid" && wait "$emulator_pid"
start_emulator --storage-limit 1000 --refresh-token-lifetime 604800 --drive-file-visibility
tokens=$(curl -sf -X POST "$base/_emulator/tokens" -d '{}')
auth="Authorization: Bearer $(field access_token <<<"$tokens")"
about=$(curl -sf -H "$auth" "$base/drive/v3/about?fields=storageQuota")
grep -q '"limit":"1000"' <<<"$about" || fail "about $about"
refused=$(curl -s -H "$auth" -H 'Content-Type: application/json' -H 'X-Upload-Content-Length: 1001' \
    -d '{"name":"big.mp4"}' "$base/upload/drive/v3/files?uploadType=resumable")
grep -q '"reason":"storageQuotaExceeded"' <<<"$refused" || fail "quota: $refused"
web=$(curl -sf -X POST "$base/_emulator/folders" -d '{"name":"Made in the web page"}' | field id)
status=$(curl -s -o /dev/null -w '%{http_code}' -H "$auth" "$base/drive/v3/files/$web")
[ "$status" = 404 ] || fail "a web-page folder answered $status"
curl -sf -X POST "$base/_emulator/advance-clock" -d '{"seconds": 604800}' >/dev/null
client=$(curl -sf "$base/_emulator/client")
expired=$(curl -s "$base/token" --data-urlencode "client_id=$(field client_id <<<"$client")" \
    --data-urlencode "client_secret=$(field client_secret <<<"$client")" --data-urlencode grant_type=refresh_token \
    --data-urlencode "refresh_token=$(field refresh_token <<<"$tokens")")
grep -q 'Token has been expired or revoked.' <<<"$expired" || fail "a week-old Testing refresh token: $expired"
echo "limits from the command line: ok"
