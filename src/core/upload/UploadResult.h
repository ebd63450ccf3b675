#pragma once

#include <QtGlobal>

// What a run did: items sent (or found finished by their session), items skipped, bytes of the sent items, and
// items left for a later run because another uploader on this machine was sending them.
struct UploadResult {
    int uploadedCount = 0;
    int skippedCount = 0;
    int deferredCount = 0;
    qint64 totalBytesUploaded = 0;

    bool operator==(const UploadResult&) const = default;
};
