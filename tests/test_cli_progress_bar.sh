#!/usr/bin/env bash
# tidemark-cli sync's bar on a terminal, over a 1 MB/s link to the standalone emulator, signed in through the private
# keyring (login's redirect goes to 127.0.0.1:8085: this test holds that port's lock): the bar is redrawn several
# times a second while the bytes travel, its percentage rising, instead of jumping once per request.
set -euo pipefail
source "${TIDEMARK_SOURCE_DIR:?}/tests/support/cli-session.sh" "$@"
card_session SD_CARD 16
file="$media/DJI_20240115123045_0001_D.MP4"
head -c 3000000 /dev/urandom >"$file"
sign_in_client
admin bandwidth '{"mbps": 8}'

# Each redraw starts with '\r': the time it was read and the percentage it shows, one line per frame.
python3 - "$cli" "$file" >"$work/frames" 2>"$work/tty" <<'PY' || fail "sync on a terminal: $(cat -v "$work/tty")"
import os, pty, re, sys, time
cli, path = sys.argv[1], sys.argv[2]
pid, fd = pty.fork()
if pid == 0:
    os.execv(cli, [cli, "sync", path])
frame = re.compile(rb"\[1/1\] .*\]\s+(\d+)%")
def shown(text, at):
    if (match := frame.search(text)):
        print(at, int(match.group(1)))
# A frame is timed by the read that brought its '\r'; its text may end in a later read.
started, deadline, seen = time.monotonic(), time.monotonic() + 120, b""
pending, pending_at = b"", 0
while time.monotonic() < deadline:
    try:
        data = os.read(fd, 65536)
    except OSError:  # the terminal closes with the process
        break
    if not data:
        break
    now = int((time.monotonic() - started) * 1000)
    seen += data
    first, *rest = data.split(b"\r")
    pending += first
    for part in rest:
        shown(pending, pending_at)
        pending, pending_at = part, now
shown(pending, pending_at)
sys.stderr.buffer.write(seen)
_, status = os.waitpid(pid, 0)
sys.exit(os.waitstatus_to_exitcode(status))
PY
grep -q "uploaded 1, skipped 0, bytes 3000000" "$work/tty" || fail "terminal summary: $(cat -v "$work/tty")"
python3 - "$work/frames" <<'PY' || fail "the bar did not move smoothly: $(tr '\n' ' ' <"$work/frames")"
import statistics, sys
frames = [tuple(map(int, line.split())) for line in open(sys.argv[1])]
flowing = [(at, percent) for at, percent in frames if 0 < percent < 100]
percents = [percent for _, percent in flowing]
assert percents == sorted(percents), "the percentage went back"
assert len(set(percents)) >= 8, f"{len(set(percents))} percentages shown while sending"
gaps = [b[0] - a[0] for a, b in zip(flowing, flowing[1:])]
median = statistics.median(gaps)
print(f"bar frames while sending: {len(flowing)}, median gap {median:.0f} ms, longest {max(gaps)} ms")
assert median <= 250, f"median gap {median} ms"
PY
echo "ok"
