# Sourced by script tests that talk to system services: a dbus-daemon of their own stands in for the system bus
# (DBUS_SYSTEM_BUS_ADDRESS), so the host's services are never reached. Needs $work and fail(); sets
# $system_bus_pid. start_fake_udisks2 ARGS...: the stand-in for UDisks2 on it (tests/support/fake_udisks2.py),
# its calls logged to $work/udisks.log; sets $udisks_pid.
/usr/bin/python3 -c 'import gi; from gi.repository import Gio' 2>/dev/null || {
    echo "skipped: python3-gi is missing"
    exit 77
}
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/system-bus" >/dev/null 2>&1 &
system_bus_pid=$!
for _ in $(seq 1 100); do
    [ -s "$work/system-bus" ] && break
    sleep 0.1
done
[ -s "$work/system-bus" ] || fail "the private system bus did not start"
DBUS_SYSTEM_BUS_ADDRESS=$(head -n 1 "$work/system-bus")
export DBUS_SYSTEM_BUS_ADDRESS
udisks_pid=""
start_fake_udisks2() {
    /usr/bin/python3 "${TIDEMARK_SOURCE_DIR:?}/tests/support/fake_udisks2.py" --log "$work/udisks.log" "$@" \
        >"$work/udisks.out" 2>&1 &
    udisks_pid=$!
    for _ in $(seq 1 100); do
        grep -q ready "$work/udisks.out" && return 0
        sleep 0.1
    done
    fail "the stand-in for UDisks2 did not start: $(cat "$work/udisks.out")"
}
stop_private_system_bus() {
    [ -n "$udisks_pid" ] && kill "$udisks_pid" 2>/dev/null
    kill "$system_bus_pid" 2>/dev/null || true
}
