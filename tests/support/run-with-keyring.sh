#!/usr/bin/env bash
# Runs a command inside a private D-Bus session whose Secret Service is a freshly unlocked gnome-keyring, with HOME
# and the XDG folders in a throw-away directory. Exit 77 (skipped) when the tools are missing.
set -uo pipefail

for tool in dbus-run-session gnome-keyring-daemon; do
    if ! command -v "$tool" >/dev/null; then
        echo "run-with-keyring: $tool is missing, skipping" >&2
        exit 77
    fi
done

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/data/keyrings" "$home/config" "$home/runtime"
chmod 700 "$home/runtime"

HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
    TIDEMARK_KEYRING_SESSION=1 dbus-run-session -- bash -c '
        # Without a password on stdin the daemon asks a prompter that needs a display, and writes fail.
        echo -n pw | gnome-keyring-daemon --unlock --daemonize --components=secrets >/dev/null || exit 77
        "$@"
        status=$?
        exit $status' run-with-keyring "$@"
