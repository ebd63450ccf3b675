# Sourced by script tests that talk to the standalone emulator: sets $work (removed at exit, the emulator stopped
# then), and start_emulator OPTIONS... starts tidemark-drive-emulator on a free port and sets $base.
work=$(mktemp -d)
emulator_pid=""
standalone_emulator_cleanup() {
    [ -n "$emulator_pid" ] && kill "$emulator_pid" 2>/dev/null && wait "$emulator_pid" 2>/dev/null
    rm -rf "$work"
}
trap standalone_emulator_cleanup EXIT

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
