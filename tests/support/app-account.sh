# Sourced after app-session.sh by app tests that need a signed-in account without the browser's sign-in: the
# standalone emulator with a fixed client, configured and signed in through tidemark-cli in the same HOME and
# keyring, which the app then shares. Sets $base and $cli; the sign-in takes 127.0.0.1:8085.
cli="$bin/tidemark-cli"
[ -x "$cli" ] && [ -x "$bin/tidemark-drive-emulator" ] || app_session_skip "tidemark-cli or the emulator is not built"
"$bin/tidemark-drive-emulator" --port 0 --client-id app-client.apps.googleusercontent.com \
    --client-secret GOCSPX-app-secret >"$work/emulator.out" 2>&1 &
app_session_pids+=($!)
wait_until 30 grep -q listening "$work/emulator.out" || fail "the emulator did not start"
base=$(sed -n 's/.*listening on \(http[^ ]*\).*/\1/p' "$work/emulator.out")
export TIDEMARK_GOOGLE_BASE_URL=$base
"$cli" config set client-id app-client.apps.googleusercontent.com >/dev/null || fail "config set client-id"
printf '%s' GOCSPX-app-secret | "$cli" config set client-secret - >/dev/null || fail "config set client-secret"
"$cli" login --no-browser >"$work/login.out" 2>"$work/login.err" &
login_pid=$!
wait_until 20 test -s "$work/login.out" || fail "login printed no URL: $(cat "$work/login.err")"
curl -sS -L --max-time 30 "$(head -n 1 "$work/login.out")" >/dev/null || fail "the browser's request failed"
wait "$login_pid" || fail "login failed: $(cat "$work/login.err")"
# drive_names: the names of the files (not folders) in the emulator's Drive, sorted, one a line.
drive_names() {
    curl -sf --max-time 10 "$base/_emulator/state" | /usr/bin/python3 -c '
import json, sys
print("\n".join(sorted(f["name"] for f in json.load(sys.stdin)["files"] if "folder" not in f["mimeType"])))'
}
