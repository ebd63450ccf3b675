#!/usr/bin/env bash
# The layers include only downwards: the core has no GUI, the command line uses only the core (the card session, not
# the panel's view), the session knows nothing of the panel above it, and the request layer (drive/) knows nothing of
# the upload run, the panel, the session or the texts above it.
set -euo pipefail
src="${TIDEMARK_SOURCE_DIR:?}/src"
status=0
# forbid FOLDER PATTERN WHY: no file under FOLDER includes a header matching PATTERN.
forbid() {
    local found
    found=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($2)" "$src/$1" || true)
    if [ -n "$found" ]; then
        echo "FAIL: $3:" >&2
        echo "$found" >&2
        status=1
    fi
}
forbid core 'QtGui|QtQuick|QtQml|QGuiApplication|QQuick|QQml|app/' "the core includes GUI headers"
forbid cli 'app/|QtGui|QtQuick|QGuiApplication|QQuick' "the command line reaches into the GUI"
forbid core/drive 'upload/|panel/|session/|texts/' "the request layer reaches up into the run"
forbid cli 'panel/' "the command line builds the panel's view instead of using the card session"
forbid core/session 'panel/' "the card session reaches up into the panel's view"
forbid core/common 'drive/|upload/|panel/|session/|texts/|media/|ledger/|account/' "common pieces depend on a subsystem"
[ "$status" -eq 0 ] && echo "ok"
exit "$status"
