#pragma once

#include <QString>

// The result of uploading one file.
struct SingleFileUploadOutcome {
    // Drive's id of the finished file; empty when pre-empted or when Drive named no id.
    QString cloudFileId;
    // Stopped early on request; the session record stays for a later resume.
    bool isPreempted = false;
    // MD5 (lower-case hex) of the content Drive confirmed; empty when pre-empted or when nothing could be compared.
    QString md5Checksum;
    // Pre-empted: the bytes Drive holds of the file, from which a later upload resumes.
    qint64 heldBytes = 0;

    bool operator==(const SingleFileUploadOutcome&) const = default;
};
