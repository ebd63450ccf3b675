#!/usr/bin/env bash
# tidemark-cli devices / scan on a real tmpfs card: detection, classification, ledger marks and the JSON contract.
set -euo pipefail
[ "$(id -u)" = 0 ] || { echo "skipped: mounting a tmpfs needs root"; exit 77; }
cli="$TIDEMARK_BIN_DIR/tidemark-cli"

work=$(mktemp -d)
card="$work/roots/SD_CARD"
cleanup() { umount "$card" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$card" "$work/data/Ferrywell" "$work/outside"
mount -t tmpfs -o size=64m tmpfs "$card" || { echo "skipped: this root may not mount file systems"; exit 77; }

media="$card/DCIM/100MEDIA"
mkdir -p "$media"
truncate -s 20971520 "$media/DJI_20240115123045_0001_D.MP4" # in the ledger below
truncate -s 12000000 "$media/DJI_20240116080000_0002_D.MP4" # new
truncate -s 5000000 "$media/DJI_20240117080000_0003_D.MP4"  # under the 10 MB junk threshold
: >"$media/DJI_20240118080000_0004.JPG"                     # empty: corrupt
truncate -s 3000000 "$media/DJI_20240116080000_0002_D.LRF"  # proxy: ignored
touch "$media/._DJI_20240116080000_0002_D.MP4"              # resource fork: skipped
echo secret >"$work/outside/id_ed25519"
ln -s "$work/outside/id_ed25519" "$media/DJI_20240119080000_0005.MP4"
ln -s "$work/outside" "$card/DCIM/101MEDIA"

cat >"$work/data/Ferrywell/ledger.json" <<'JSON'
{"aa": {"fingerprint": "aa", "sourceFileName": "DJI_20240115123045_0001_D.MP4", "fileSize": 20971520,
        "cloudFileId": "f1", "cloudPath": "DJI_Media/DJI_20240115123045_0001_D.MP4", "uploadedAt": 727000000.5}}
JSON

export XDG_DATA_HOME="$work/data" TIDEMARK_VOLUME_ROOTS="$work/roots"
"$cli" devices --json >"$work/devices.json"
"$cli" scan --json >"$work/scan.json"
"$cli" devices | grep -q "SD_CARD"
"$cli" scan | grep -q "DJI_20240116080000_0002_D.MP4"
set +e
"$cli" scan --bogus >/dev/null 2>&1
[ $? = 2 ] || { echo "a bad option must be a usage error"; exit 1; }
set -e

python3 - "$work" "$card" <<'PY'
import json, sys
work, card = sys.argv[1], sys.argv[2]
devices = json.load(open(f"{work}/devices.json"))
assert devices == [{"path": card, "volumeName": "SD_CARD", "deviceType": "DJI Osmo Pocket 3",
                    "displayName": "DJI Osmo Pocket 3 (memory card)"}], devices

scan = json.load(open(f"{work}/scan.json"))
assert len(scan["volumes"]) == 1, scan
volume = scan["volumes"][0]
assert volume["path"] == card
items = {item["filename"]: item for item in volume["items"]}
assert [i["filename"] for i in volume["items"]] == [
    "DJI_20240118080000_0004.JPG", "DJI_20240117080000_0003_D.MP4",
    "DJI_20240116080000_0002_D.MP4", "DJI_20240115123045_0001_D.MP4"], "newest first, no links"
keys = {"path", "filename", "sizeBytes", "kind", "creationDate", "isJunk", "isCorrupt", "uploaded", "selected"}
for item in volume["items"]:
    assert set(item) == keys, item
    assert item["path"] == f"{card}/DCIM/100MEDIA/{item['filename']}"
    assert item["creationDate"].endswith("Z") and item["creationDate"][:4] == "2024", item

def flags(name):
    i = items[name]
    return (i["kind"], i["sizeBytes"], i["isJunk"], i["isCorrupt"], i["uploaded"], i["selected"])

assert flags("DJI_20240115123045_0001_D.MP4") == ("video", 20971520, False, False, True, False)
assert flags("DJI_20240116080000_0002_D.MP4") == ("video", 12000000, False, False, False, True)
assert flags("DJI_20240117080000_0003_D.MP4") == ("video", 5000000, True, False, False, False)
assert flags("DJI_20240118080000_0004.JPG") == ("jpegPhoto", 0, True, True, False, False)
assert volume["totalSizeBytes"] == 20971520 + 12000000 + 5000000
assert (volume["junkCount"], volume["junkSizeBytes"]) == (2, 5000000)
assert (volume["ignoredCount"], volume["ignoredSizeBytes"]) == (1, 3000000)
PY
echo "ok"
