# Sourced by script tests that talk to the standalone emulator: sets $work (removed at exit, the emulator stopped
# then), and start_emulator OPTIONS... starts tidemark-drive-emulator on a free port and sets $base. A caller that
# starts processes of its own puts their clean-up in $cleanup_also, run first at exit.
work=$(mktemp -d)
emulator_pid=""
cleanup_also=""
standalone_emulator_cleanup() {
    [ -n "$cleanup_also" ] && eval "$cleanup_also"
    [ -n "$emulator_pid" ] && kill "$emulator_pid" 2>/dev/null && wait "$emulator_pid" 2>/dev/null
    rm -rf "$work"
}
trap standalone_emulator_cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
# field NAME: the string value of NAME in the one-line JSON on stdin.
field() { sed -n "s/.*\"$1\":\"\\([^\"]*\\)\".*/\\1/p"; }

start_emulator() {
    "${TIDEMARK_BIN_DIR:?}/tidemark-drive-emulator" --port 0 "$@" >"$work/emulator.out" 2>&1 &
    emulator_pid=$!
    for _ in $(seq 100); do
        grep -q listening "$work/emulator.out" 2>/dev/null && break
        sleep 0.1
    done
    base=$(sed -n 's/.*listening on \(http:[^ ]*\).*/\1/p' "$work/emulator.out")
    [ -n "$base" ] || { cat "$work/emulator.out"; echo "the emulator did not start"; exit 1; }
}
