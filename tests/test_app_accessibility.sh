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
drive press "简体中文" || fail "the language control cannot be pressed by its name"
# Names follow the language: the panel's button and an icon-only button of the preferences.
drive wait-text "偏好设置与 Google 账号..." || status=1
drive wait-text "显示客户端密钥" || status=1
drive dump --label "Chinese" --nameless-fails || status=1
exit $status
