#pragma once

#include <QtGlobal>

// What a run did: items sent (or found finished by their session), items skipped, bytes of the sent items.
struct UploadResult {
    int uploadedCount = 0;
    int skippedCount = 0;
    qint64 totalBytesUploaded = 0;

    bool operator==(const UploadResult&) const = default;
};
