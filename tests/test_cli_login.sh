#!/usr/bin/env bash
# End to end: tidemark-cli config, login --no-browser, logout against the standalone emulator, with the secrets in a
# private gnome-keyring session. The browser's redirect goes to 127.0.0.1:8085, so this test holds that port's lock.
set -euo pipefail

bin=${TIDEMARK_BIN_DIR:?}
src=${TIDEMARK_SOURCE_DIR:?}
for program in tidemark-cli tidemark-drive-emulator; do
    [ -x "$bin/$program" ] || { echo "skipped: $program is not built" >&2; exit 77; }
done
command -v curl >/dev/null || { echo "skipped: curl is missing" >&2; exit 77; }
if [ -z "${TIDEMARK_KEYRING_SESSION:-}" ]; then
    exec bash "$src/tests/support/run-with-keyring.sh" bash "$0" "$@"
fi

source "$src/tests/support/standalone-emulator.sh"
login=""
cleanup_also='[ -n "$login" ] && kill "$login" 2>/dev/null || true'
wait_for_line() { # file, seconds
    for _ in $(seq 1 $(($2 * 10))); do
        [ -s "$1" ] && grep -q . "$1" && return 0
        sleep 0.1
    done
    return 1
}

client_id="e2e-client.apps.googleusercontent.com"
secret='GOCSPX-e2e+secret/with=odd&chars'
start_emulator --client-id "$client_id" --client-secret "$secret"
export TIDEMARK_GOOGLE_BASE_URL=$base
cli="$bin/tidemark-cli"
auth_json="$XDG_DATA_HOME/Ferrywell/auth.json"

# Without credentials: exit 3 and the error text.
status=0
"$cli" login --no-browser >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 3 ] || fail "login without credentials exited $status"
grep -q "Google Cloud Client ID or Client Secret is not set" "$work/err" || fail "missing-credentials text: $(cat "$work/err")"

# Credentials: the secret through stdin, never into the file or onto the screen.
"$cli" config set client-id "$client_id" >/dev/null
printf '%s\n' "$secret" | "$cli" config set client-secret - >/dev/null
"$cli" config show >"$work/show"
grep -q "$client_id" "$work/show" || fail "config show lacks the client id"
! grep -qF "$secret" "$work/show" "$auth_json" || fail "the client secret was shown or written to auth.json"

# Sign in: the URL is the only line on stdout; the "browser" follows the redirect to the loopback listener.
"$cli" login --no-browser >"$work/out" 2>"$work/err" &
login=$!
wait_for_line "$work/out" 20 || fail "login printed no URL: $(cat "$work/err")"
url=$(head -n 1 "$work/out")
case "$url" in "$base/o/oauth2/v2/auth?"*) ;; *) fail "unexpected URL $url" ;; esac
curl -sS -L --max-time 30 "$url" >"$work/page" || fail "the browser's request failed"
# The page names Tidemark, in the interface language (the system's here).
grep -qE "Tidemark (授权成功|is connected to Google Drive)" "$work/page" || fail "no success page: $(head -c 300 "$work/page")"
status=0
wait "$login" || status=$?
login=""
[ "$status" -eq 0 ] || fail "login exited $status: $(cat "$work/err")"
[ "$(wc -l <"$work/out")" -eq 1 ] || fail "stdout held more than the URL: $(cat "$work/out")"

# The tokens live in the keyring (a new process reads them back), the expiry in the file, in local time.
TZ="CST-8" "$cli" config show --json >"$work/json"
grep -q '"isAuthenticated": true' "$work/json" || fail "not signed in after login: $(cat "$work/json")"
grep -q '"tokenExpiry": "[0-9-]*T[0-9:]*+08:00"' "$work/json" || fail "expiry not in local time: $(cat "$work/json")"
grep -q '"tokenExpiry":"[0-9]*\.[0-9]*"' "$auth_json" || fail "no expiry in auth.json: $(cat "$auth_json")"
! grep -qi 'token"' "$auth_json" || fail "a token was written to auth.json"

"$cli" logout 2>/dev/null || fail "logout failed"
"$cli" config show --json | grep -q '"isAuthenticated": false' || fail "still signed in after logout"
"$cli" config show --json | grep -q '"clientSecretSet": true' || fail "logout dropped the client secret"
echo "ok"
