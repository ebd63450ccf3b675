#pragma once

#include <QList>
#include <QString>

// A file with content under DCIM that a scan never makes an item of (a hidden name, a name that is not valid in the
// system's encoding, an unknown extension, a folder the walk does not enter): nothing uploads it, so formatting the
// card would lose it. Companion proxies (.LRF, .THM) and the "._" metadata files of other systems are not listed.
struct UncoveredFile {
    QString path; // absolute; a name that is not valid in the system's encoding is shown as well as it decodes
    qint64 sizeBytes = 0;

    bool operator==(const UncoveredFile&) const = default;
};
