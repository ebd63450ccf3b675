#pragma once

#include "media/UncoveredFile.h"

#include <QString>
#include <QStringList>

// Whether a card's footage is in Drive, item by item (names relative to the volume).
struct VolumeVerdict {
    QString path; // the volume's mount point
    QStringList verified;
    QStringList missing;    // Drive holds no non-trashed copy
    QStringList mismatched; // a copy whose size or MD5 differs, or a local file that changed while it was hashed
    QStringList junk;
    QStringList corrupt;
    bool cardRemoved = false; // the card went away during the check: what is left unchecked is not verified
    QString error;            // a lookup Drive kept failing: nothing can be said about the rest
    // Files under DCIM no sync takes (paths relative to the volume): formatting would lose them.
    QList<UncoveredFile> notCovered;
    bool notCoveredAccepted = false; // the user said they may go
    // Junk and damaged items Drive holds no copy of (paths relative to the volume): formatting deletes them too.
    QList<UncoveredFile> unverifiedJunk;
    bool junkAccepted = false; // the user said they may go

    // Every media item is verified, junk included (or the user accepted losing the junk), nothing else of value is
    // on the card (or the user accepted losing it), and the check ran to its end.
    bool safeToFormat() const {
        return !cardRemoved && error.isEmpty() && missing.isEmpty() && mismatched.isEmpty() &&
               (notCovered.isEmpty() || notCoveredAccepted) && (unverifiedJunk.isEmpty() || junkAccepted);
    }
    // Items the card would lose if formatted now.
    int notInDriveCount() const { return int(missing.size() + mismatched.size()); }
    qint64 unverifiedJunkBytes() const {
        qint64 total = 0;
        for (const UncoveredFile& file : unverifiedJunk)
            total += file.sizeBytes;
        return total;
    }
};
