# Sourced by the tidemark-cli script tests: a standalone emulator on a free port, a signed-in account in the
# private keyring (the browser's redirect goes to 127.0.0.1:8085, so callers hold that port's lock) and a tmpfs
# card under a volume root of their own. Callers set -euo pipefail and source it first, passing their arguments: it
# skips the test (exit 77) where it cannot run, restarts the caller inside the private keyring (or, with
# TIDEMARK_NO_KEYRING=1, cuts it off from any keyring) and sets $work.

[ "$(id -u)" = 0 ] || { echo "skipped: mounting a tmpfs needs root"; exit 77; }
for program in tidemark-cli tidemark-drive-emulator; do
    [ -x "${TIDEMARK_BIN_DIR:?}/$program" ] || { echo "skipped: $program is not built"; exit 77; }
done
command -v curl >/dev/null && command -v python3 >/dev/null || { echo "skipped: curl or python3 missing"; exit 77; }
if [ -n "${TIDEMARK_NO_KEYRING:-}" ]; then
    # A station without any keyring: no session bus at all, and HOME and the XDG folders of its own.
    work=$(mktemp -d)
    mkdir -p "$work/home/data" "$work/home/config"
    unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY
    export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
elif [ -z "${TIDEMARK_KEYRING_SESSION:-}" ]; then
    # $0 is the caller's script: sourcing does not change it.
    exec bash "${TIDEMARK_SOURCE_DIR:?}/tests/support/run-with-keyring.sh" bash "$0" "$@"
else
    work=$(mktemp -d)
fi

bin=${TIDEMARK_BIN_DIR:?}
# The CLI speaks the language of LANG unless the app's preferences chose one: English here.
unset LC_ALL LC_MESSAGES LANGUAGE
export LANG=en_US.UTF-8
cli="$bin/tidemark-cli"
emulator_pid=""
cli_session_cleanup() {
    [ -n "$emulator_pid" ] && kill "$emulator_pid" 2>/dev/null || true
    for mount_point in "$work"/roots/* "$work"/cards/*; do
        umount "$mount_point" 2>/dev/null || true
    done
    rm -rf "$work"
}
fail() { echo "FAIL: $*" >&2; exit 1; }
# wait_until SECONDS COMMAND...: polls every 0.1 s.
wait_until() {
    local seconds=$1
    shift
    for _ in $(seq 1 $((seconds * 10))); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
# run EXPECTED_STATUS ARGS...: runs the cli (stdin closed, at most 120 s) with its stdout in $work/out and its
# stderr in $work/err; any other exit status fails the test.
run() {
    local expected=$1 status=0
    shift
    timeout 120 "$cli" "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
    [ "$status" -eq "$expected" ] || fail "'$*' exited $status, not $expected: $(cat "$work/out") $(cat "$work/err")"
}
# The emulator holds a whole first chunk (16 MiB) of some upload session.
first_chunk_stored() {
    state | python3 -c 'import json,sys; sys.exit(not any(s["storedBytes"] >= 16777216 for s in json.load(sys.stdin)["sessions"]))'
}
admin() { curl -sf --max-time 10 -H 'Content-Type: application/json' -d "${2:-{\}}" "$base/_emulator/$1" >/dev/null; }
state() { curl -sf --max-time 10 "$base/_emulator/state"; }

start_emulator() {
    client_id="cli-client.apps.googleusercontent.com"
    client_secret="GOCSPX-cli-secret"
    "$bin/tidemark-drive-emulator" --port 0 --client-id "$client_id" --client-secret "$client_secret" \
        >"$work/emulator.out" 2>&1 &
    emulator_pid=$!
    wait_until 10 grep -q listening "$work/emulator.out" || fail "the emulator did not start"
    base=$(sed -n 's/.*listening on \(http[^ ]*\).*/\1/p' "$work/emulator.out")
    export TIDEMARK_GOOGLE_BASE_URL=$base
}

configure_client() {
    "$cli" config set client-id "$client_id" >/dev/null
    printf '%s' "$client_secret" | "$cli" config set client-secret - >/dev/null
}

# The emulator's client configured, then signed in.
sign_in_client() {
    configure_client
    sign_in
}

sign_in() {
    "$cli" login --no-browser >"$work/login.out" 2>"$work/login.err" &
    local login=$!
    wait_until 20 test -s "$work/login.out" || fail "login printed no URL: $(cat "$work/login.err")"
    curl -sS -L --max-time 30 "$(head -n 1 "$work/login.out")" >/dev/null || fail "the browser's request failed"
    wait "$login" || fail "login failed: $(cat "$work/login.err")"
}

# prepare_card NAME SIZE_MB: a tmpfs card with DCIM/100MEDIA outside the volume roots, to be filled first (the
# detector looks at a volume when it is mounted); sets $staged.
prepare_card() {
    staged="$work/cards/$1"
    mkdir -p "$staged"
    mount -t tmpfs -o "size=${2}m" tmpfs "$staged" || { echo "skipped: this root may not mount file systems"; exit 77; }
    mkdir -p "$staged/DCIM/100MEDIA"
}
# insert_card NAME: mounts the prepared card under the volume roots, as a card reader would; sets $card.
insert_card() {
    card="$work/roots/$1"
    mkdir -p "$card"
    mount --bind "$work/cards/$1" "$card" || fail "cannot mount the card $1"
}

# The emulator, and a folder of volume roots for the cards a test inserts (UTC file times). A sync a test starts in
# the background keeps its pid in $sync_pid and is killed with the session.
start_card_session() {
    sync_pid=""
    trap '[ -n "$sync_pid" ] && kill -9 "$sync_pid" 2>/dev/null; cli_session_cleanup' EXIT
    export TZ=UTC TIDEMARK_VOLUME_ROOTS="$work/roots"
    mkdir -p "$work/roots"
    start_emulator
}
# card_session NAME SIZE_MB: start_card_session with one card of that name prepared and inserted; sets $media to
# its media folder.
card_session() {
    start_card_session
    prepare_card "$1" "$2"
    insert_card "$1"
    media="$card/DCIM/100MEDIA"
}
