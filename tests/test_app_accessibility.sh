#!/usr/bin/env bash
# The accessibility trees of the real app's panel (with a card and its rows) and preferences window, in English and,
# after the switch through the preferences' own language control, in Chinese: every control a user operates has a
# name, and the names follow the language. The trees are printed; the failure lists each control without a name.
set -uo pipefail
source "${TIDEMARK_SOURCE_DIR:?}/tests/support/app-session.sh" "$@"

card="$work/roots/DJI_POCKET3"
mkdir -p "$card"
mount -t tmpfs -o size=4m tmpfs "$card" || app_session_skip "this root may not mount file systems"
mkdir -p "$card/DCIM/100MEDIA"
# Sparse files: the sizes are real to the scanner, the card holds almost nothing.
truncate -s 48M "$card/DCIM/100MEDIA/DJI_20261214183000_0001_D.MP4"
truncate -s 9M "$card/DCIM/100MEDIA/DJI_20261214182000_0002_D.JPG"
truncate -s 1M "$card/DCIM/100MEDIA/DJI_20261214181000_0003_D.MP4"

start_app
status=0
drive wait-text "DJI_20261214183000_0001_D.MP4" || fail "the panel never listed the card"
drive press "Preferences & Google Account..." || fail "the preferences cannot be opened by their name"
show_whole_preferences
drive wait-text "Google Account Not Authorized" || fail "no preferences window"
drive dump --label "English" --nameless-fails || status=1
# Opening the preferences again brings their window up over the panel's.
panel_window=$(xdotool search --onlyvisible --name '^Tidemark Control Center$' | head -n 1)
preferences_window=$(xdotool search --onlyvisible --name '^Tidemark Preferences$' | head -n 1)
# Top-level windows from the top of the stack down (no window manager reparents them here).
stack() { xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'; }
preferences_on_top() {
    local order
    order=$(stack | grep -n -e "$(printf '0x%x' "$panel_window")" -e "$(printf '0x%x' "$preferences_window")" |
        head -n 1)
    [[ $order == *"$(printf '0x%x' "$preferences_window")" ]]
}
panel_on_top() { ! preferences_on_top; }
xdotool windowraise "$panel_window"
wait_until 10 panel_on_top || fail "the panel's window did not go over the preferences"
drive press "Preferences & Google Account..." || status=1
wait_until 30 preferences_on_top || { echo "FAIL: the preferences window stayed under the panel's"; status=1; }
drive press "简体中文" || fail "the language control cannot be pressed by its name"
# Names follow the language: the panel's button and an icon-only button of the preferences.
drive wait-text "偏好设置与 Google 账号..." || status=1
drive wait-text "显示客户端密钥" || status=1
drive dump --label "Chinese" --nameless-fails || status=1
exit $status
