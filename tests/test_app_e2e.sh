#!/usr/bin/env bash
# The real desktop app on a user's path, driven through its accessibility tree: the client credentials typed into
# the preferences, sign-in through the default browser (headless Chromium reached by xdg-open from this HOME's
# mimeapps.list, as a user's browser is; nothing in the program is replaced), a card inserted and listed, its media
# synced to the Drive emulator, then "Clean All Synced" frees the card while Drive holds every file with its MD5.
# Along the way: the card's verdict names the junk clip Drive lacks and goes once the clean-up changed the card; a
# file paused from its row is reported at the run's end and resumed from its row; the keyboard walks a 50-file list.
# A screenshot after each step goes to <build>/screenshots/e2e-NN-<step>.png. The sign-in takes 127.0.0.1:8085.
set -uo pipefail
source "${TIDEMARK_SOURCE_DIR:?}/tests/support/app-session.sh" "$@"

[ -x "$bin/tidemark-drive-emulator" ] || app_session_skip "tidemark-drive-emulator is not built"
command -v chromium >/dev/null || app_session_skip "chromium is missing"

# The default browser of this HOME: headless Chromium (root needs --no-sandbox); the wrapper records its process
# so the test can end it.
cat >"$work/browser" <<EOF
#!/bin/sh
echo \$\$ >>"$work/browser.pids"
exec chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$work/chromium" "\$@" >>"$work/browser.log" 2>&1
EOF
chmod +x "$work/browser"
mkdir -p "$XDG_DATA_HOME/applications"
cat >"$XDG_DATA_HOME/applications/e2e-browser.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Headless Chromium
Exec=$work/browser %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;
NoDisplay=true
EOF
cat >"$XDG_CONFIG_HOME/mimeapps.list" <<EOF
[Default Applications]
x-scheme-handler/http=e2e-browser.desktop
x-scheme-handler/https=e2e-browser.desktop
text/html=e2e-browser.desktop
EOF
export BROWSER="$work/browser"
end_browsers() {
    [ -s "$work/browser.pids" ] || return 0
    while read -r pid; do kill "$pid" 2>/dev/null; done <"$work/browser.pids"
}

"$bin/tidemark-drive-emulator" --port 0 --data "$work/drive" >"$work/emulator.out" 2>&1 &
app_session_pids+=($!)
wait_until 30 grep -q listening "$work/emulator.out" || fail "the emulator did not start"
base=$(sed -n 's/.*listening on \(http[^ ]*\).*/\1/p' "$work/emulator.out")
export TIDEMARK_GOOGLE_BASE_URL=$base
client=$(curl -sf --max-time 10 "$base/_emulator/client") || fail "the emulator did not name its client"
client_field() { /usr/bin/python3 -c 'import json,sys; print(json.load(sys.stdin)[sys.argv[1]])' "$1" <<<"$client"; }
client_id=$(client_field client_id)
client_secret=$(client_field client_secret)

# A card with a few small DJI files, filled before it is inserted (the detector looks at a volume when it mounts).
staged="$work/cards/DJI_POCKET3"
mkdir -p "$staged"
mount -t tmpfs -o size=32m tmpfs "$staged" || app_session_skip "this root may not mount file systems"
media="$staged/DCIM/100MEDIA"
mkdir -p "$media"
files=(DJI_20261214183000_0001_D.MP4 DJI_20261214182000_0002_D.JPG DJI_20261214181000_0003_D.JPG)
head -c 11000000 /dev/urandom >"$media/${files[0]}" # over the 10 MB junk threshold
head -c 300000 /dev/urandom >"$media/${files[1]}"
head -c 200000 /dev/urandom >"$media/${files[2]}"
junk=DJI_20261214180000_0004_D.MP4
head -c 2000000 /dev/urandom >"$media/$junk" # under the junk threshold: never selected, never synced
(cd "$media" && md5sum "${files[@]}") >"$work/card.md5"

# The honest verdict: every synced file verified, but the junk clip is not in Drive and formatting would delete it.
verdict_names_the_junk() {
    run press "Verify" --prefix
    run wait-text "3 verified; 1 junk or empty file is not in Drive" --prefix
    shot verdict-names-junk
}
# Cleaning changed the card: the verdict no longer speaks for it.
verdict_cleared_by_the_clean() {
    run wait-text "3 verified; 1 junk or empty file is not in Drive" --prefix --gone
}
# A run over a slowed Drive: the file being sent is paused from its row and the run goes on without it; its end
# says so instead of "complete", and the row's Resume sends it.
paused_file_reported_at_the_end() {
    local big=DJI_20261214190000_0005_D.MP4 small=DJI_20261214185000_0006_D.JPG
    head -c 24000000 /dev/urandom >"$media/$big" # two chunks: its pause takes hold at the first boundary
    head -c 300000 /dev/urandom >"$media/$small"
    run press "Rescan Devices"
    run wait-text "$big"
    curl -sf --max-time 10 -H 'Content-Type: application/json' -d '{"mbps": 16}' "$base/_emulator/bandwidth" \
        >/dev/null || fail "the emulator took no bandwidth limit"
    run press "Start Syncing" --prefix
    run press "Pause $big"
    run wait-text "1 uploaded, 0 skipped, 1 paused ($big) — resume it from its row"
    shot paused-reported
    curl -sf --max-time 10 -H 'Content-Type: application/json' -d '{"mbps": 0}' "$base/_emulator/bandwidth" \
        >/dev/null || fail "the emulator kept its bandwidth limit"
    run press "Resume $big"
    run wait-text "✅ Synced" --count 2
}
# The checklist as a list, in the tray's popup (a tray host appears, and launching Tidemark again shows the popup):
# Tab reaches it once, the Down arrow takes the focus through each of 53 rows (50 new photos, the junk clip and the
# two files above) and keeps it in view, Space ticks the focused row, Escape closes the popup.
keyboard_walks_the_list() {
    local index
    for index in $(seq -w 1 50); do
        head -c 1000 /dev/urandom >"$media/DJI_20261215100000_01${index}_D.JPG"
    done
    # With its window open, another launch brings the window forward: Tidemark starts again, in the background
    # under a tray host, and the next launch drops the popup down.
    kill "$app_pid" && wait "$app_pid"
    /usr/bin/python3 "$TIDEMARK_SOURCE_DIR/tests/support/tray_host.py" serve --items "$work/items" \
        >"$work/host.out" 2>&1 &
    app_session_pids+=($!)
    "$bin/tidemark" --background >>"$work/app.log" 2>&1 &
    app_pid=$!
    app_session_pids+=("$app_pid")
    wait_until 30 test -s "$work/items" || fail "the tray host got no icon"
    "$bin/tidemark" || fail "the second launch failed"
    popup_shown() { [ -n "$(xdotool search --onlyvisible --name '^Tidemark panel$')" ]; }
    wait_until 30 popup_shown || fail "no popup"
    run wait-text "DJI_20261215100000_0150_D.JPG"
    shot popup-opened
    run walk-list "Media files" "Tidemark panel" 53 --escape-closes
    shot keyboard-walked
}

step=0
# shot NAME: the screenshot of the step just done.
shot() {
    step=$((step + 1))
    drive shot "$(printf 'e2e-%02d-%s' "$step" "$1")" || fail "no screenshot of step $1"
}
run() { drive "$@" || fail "step '$*'"; }

start_app
run wait-text "Preferences & Google Account..."
shot started
run press "Preferences & Google Account..."
show_whole_preferences
run wait-text "Google Account Not Authorized"
shot preferences
run type "Client ID" "$client_id"
run type "Client Secret" "$client_secret"
# Saved by themselves once both fields hold something: no save button.
run wait-text "✅ Credentials saved securely to the keyring!"
shot credentials-saved
run press "Sign in with Google"
run wait-text "Connected to Google Drive"
shot signed-in
[ -s "$work/browser.pids" ] || fail "signed in, yet the default browser was never started"
end_browsers

mkdir -p "$work/roots/DJI_POCKET3"
mount --bind "$staged" "$work/roots/DJI_POCKET3" || fail "cannot insert the card"
for name in "${files[@]}"; do run wait-text "$name"; done
shot card-listed
run press "Start Syncing" --prefix
run wait-text "✅ Synced" --count ${#files[@]}
shot synced
verdict_names_the_junk
run press "Clean All Synced" --prefix
run press "Clean (${#files[@]} files)"
run wait-text "✅ Synced" --gone
shot cleaned
verdict_cleared_by_the_clean

for name in "${files[@]}"; do
    [ ! -e "$media/$name" ] || fail "$name is still on the card after the clean-up"
done
paused_file_reported_at_the_end
keyboard_walks_the_list
curl -sf --max-time 10 "$base/_emulator/state" >"$work/state.json" || fail "no emulator state"
/usr/bin/python3 - "$work/state.json" "$work/card.md5" <<'EOF' || fail "Drive does not hold the card's files"
import json, sys
state = json.load(open(sys.argv[1]))
drive = {f["name"]: f.get("md5Checksum") for f in state["files"] if not f.get("trashed")}
for line in open(sys.argv[2]):
    md5, name = line.split()
    if drive.get(name) != md5:
        sys.exit(f"{name}: Drive holds {drive.get(name)!r}, the card held {md5}")
EOF
echo "e2e: signed in through the browser, synced ${#files[@]} files, cleaned the card; screenshots in $screenshots"
