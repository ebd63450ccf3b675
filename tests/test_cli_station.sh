#!/usr/bin/env bash
# A card-dump station without any keyring, as the tidemark-watch user unit runs it: the secret commands refuse and
# name the ways out; with --insecure-storage the secrets live in one owner-only file and nowhere else; the unit's
# own command line watches a card; SIGTERM mid-upload ends it with 130 and the session kept, which the next sync
# resumes; logout empties the file of tokens. Where a user service manager answers, the unit itself is started.
# The sign-in redirect goes to 127.0.0.1:8085, so this test holds that port's lock.
set -euo pipefail
export TIDEMARK_NO_KEYRING=1
source "${TIDEMARK_SOURCE_DIR:?}/tests/support/cli-session.sh" "$@"
watch_pid=""
trap '[ -n "$watch_pid" ] && kill -9 "$watch_pid" 2>/dev/null; cli_session_cleanup' EXIT
export TIDEMARK_VOLUME_ROOTS="$work/roots"
mkdir -p "$work/roots"
folder="$XDG_DATA_HOME/Ferrywell"
secrets="$folder/secrets.json"
unit_source="$TIDEMARK_SOURCE_DIR/packaging/tidemark-watch.service.in"

# The unit: what it runs, how it restarts and how it is stopped.
unit_value() { sed -n "s/^$1=//p" "$unit_source"; }
[ "$(unit_value ExecStart)" = "@TIDEMARK_CLI@ watch" ] || fail "ExecStart: $(unit_value ExecStart)"
[ "$(unit_value Restart)" = on-failure ] || fail "Restart: $(unit_value Restart)"
[ "$(unit_value KillSignal)" = SIGTERM ] || fail "KillSignal: $(unit_value KillSignal)"
[ -n "$(unit_value RestartSec)" ] || fail "no back-off before a restart"
unit_value SuccessExitStatus | grep -qw 130 || fail "a stop (exit 130) would count as a failure"
unit_value RestartPreventExitStatus | grep -qw 3 || fail "a missing sign-in would be retried for ever"

start_emulator
"$cli" config set client-id "$client_id" >/dev/null

# No keyring: both secret commands refuse, exit 1, and name the two ways out; nothing is stored.
expect_refusal() {
    local status=0
    "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
    [ "$status" -eq 1 ] || fail "$* exited $status: $(cat "$work/err")"
    grep -q -- "--insecure-storage" "$work/err" && grep -q "PAM" "$work/err" && grep -qF "$secrets" "$work/err" ||
        fail "$* did not name the ways out: $(cat "$work/err")"
}
status=0
printf '%s' "$client_secret" | "$cli" config set client-secret - >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || fail "config set client-secret without a keyring exited $status"
grep -q -- "--insecure-storage" "$work/err" && grep -q "PAM" "$work/err" || fail "no ways out: $(cat "$work/err")"
[ ! -s "$work/out" ] || fail "a refused secret was reported as set: $(cat "$work/out")"
expect_refusal "$cli" login --no-browser
[ ! -s "$work/out" ] || fail "login printed a URL although the tokens could not be kept"
[ ! -e "$secrets" ] || fail "a refusal created the secrets file"
! grep -rqF "$client_secret" "$HOME" || fail "a refused secret reached the disk"

# --insecure-storage: the file, owner-only, and every later command uses it.
printf '%s' "$client_secret" | "$cli" config set --insecure-storage client-secret - >/dev/null
[ "$(stat -c %a "$secrets")" = 600 ] || fail "secrets.json has mode $(stat -c %a "$secrets")"
"$cli" config show | grep -qF "secrets:         $secrets (unencrypted" || fail "config show: $("$cli" config show)"
"$cli" config show --json | grep -q '"secretStorage": "file"' || fail "config show --json lacks the storage"
sign_in
"$cli" config show --json | grep -q '"isAuthenticated": true' || fail "not signed in after login"
[ "$(stat -c %a "$secrets")" = 600 ] || fail "secrets.json has mode $(stat -c %a "$secrets") after login"
refresh_token=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["refresh_token"])' "$secrets")
[ -n "$refresh_token" ] || fail "no refresh token in the file"

# The unit's command line, SIGTERM in mid-upload: exit 130, the session kept.
prepare_card STATION 64
head -c 40000000 /dev/urandom >"$staged/DCIM/100MEDIA/DJI_20240301100000_0001_D.MP4"
admin bandwidth '{"mbps": 24}'
insert_card STATION
command=$(unit_value ExecStart)
read -r -a argv <<<"${command/@TIDEMARK_CLI@/$cli}"
timeout 300 "${argv[@]}" >"$work/events" 2>"$work/progress" </dev/null &
watch_pid=$!
some_bytes_stored() {
    state | python3 -c 'import json,sys; sys.exit(0 if any(s["storedBytes"] > 0 for s in json.load(sys.stdin)["sessions"]) else 1)'
}
wait_until 60 some_bytes_stored || fail "the upload never began: $(cat "$work/events")"
kill -TERM "$watch_pid"
status=0
wait "$watch_pid" || status=$?
watch_pid=""
[ "$status" -eq 130 ] || fail "the watch stopped by SIGTERM exited $status"
grep -q "^sync started: $card, 1 file(s)" "$work/events" || fail "events: $(cat "$work/events")"
session_uri=$(state | python3 -c 'import json,sys; print(json.load(sys.stdin)["sessions"][0]["uri"])')
grep -qF "$session_uri" "$folder/resumable_sessions.json" || fail "the session was not kept"
admin bandwidth '{"mbps": 0}'

# The next run resumes that session instead of starting another.
"$cli" sync >"$work/sync.out" 2>"$work/sync.err" || fail "sync after the stop failed: $(cat "$work/sync.err")"
grep -q "uploaded 1, skipped 0, bytes 40000000" "$work/sync.out" || fail "sync: $(cat "$work/sync.out")"
state | python3 -c '
import json, sys
state = json.load(sys.stdin)
starts = [r for r in state["requests"] if r["method"] == "POST" and r["path"] == "/upload/drive/v3/files"]
assert len(starts) == 1, "%d upload sessions were started" % len(starts)
sizes = [int(f["size"]) for f in state["files"] if f["name"] == "DJI_20240301100000_0001_D.MP4"]
assert sizes == [40000000], sizes' || fail "the second run did not resume the first one's session"

# The unit itself, where a user service manager answers (a container usually has none): started, then stopped
# with its SIGTERM, it ends as a success (exit 130 is one) and its events are in the journal.
if systemctl --user show-environment >/dev/null 2>&1 && [ -n "${XDG_RUNTIME_DIR:-}" ]; then
    unit_name="tidemark-watch-test-$$.service"
    unit_file="$XDG_RUNTIME_DIR/systemd/user/$unit_name"
    mkdir -p "$(dirname "$unit_file")"
    sed "s|@TIDEMARK_CLI@|$cli|" "$unit_source" >"$unit_file"
    sed -i "/^\[Service\]/a Environment=XDG_DATA_HOME=$XDG_DATA_HOME TIDEMARK_GOOGLE_BASE_URL=$base TIDEMARK_VOLUME_ROOTS=$work/roots ASAN_OPTIONS=detect_leaks=0" "$unit_file"
    systemctl --user daemon-reload
    systemctl --user start "$unit_name"
    unit_is_active() { [ "$(systemctl --user is-active "$unit_name")" = active ]; }
    wait_until 30 unit_is_active || fail "the unit did not start: $(systemctl --user status "$unit_name")"
    sleep 2
    systemctl --user stop "$unit_name"
    result=$(systemctl --user show -p Result --value "$unit_name")
    exit_status=$(systemctl --user show -p ExecMainStatus --value "$unit_name")
    rm -f "$unit_file"
    systemctl --user daemon-reload
    [ "$result" = success ] && [ "$exit_status" = 130 ] || fail "the stopped unit: result $result, status $exit_status"
    echo "started and stopped the unit under the user service manager"
else
    echo "skipped the start of the unit: no user service manager answers here"
fi

# Logout takes the tokens out of the file and keeps the client secret; no secret anywhere else on disk.
access_token=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["access_token"])' "$secrets")
"$cli" logout 2>/dev/null || fail "logout failed"
python3 -c '
import json, sys
items = json.load(open(sys.argv[1]))
assert sorted(items) == ["client_secret"], sorted(items)' "$secrets" || fail "logout left tokens in the file"
[ "$(stat -c %a "$secrets")" = 600 ] || fail "secrets.json has mode $(stat -c %a "$secrets") after logout"
for secret in "$client_secret" "$refresh_token" "$access_token"; do
    found=$(grep -rlF -- "$secret" "$HOME" 2>/dev/null | grep -vxF "$secrets" || true)
    [ -z "$found" ] || fail "a secret is also stored in: $found"
done

echo "ok"
