#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Where to send a file's bytes and how many of them Drive already holds.
struct SessionAndOffset {
    QUrl sessionURI;
    qint64 startOffset = 0;
    // Set only when Drive reports the remembered session already complete; startOffset is then the file size.
    std::optional<QString> finishedFileId;
    // From that completion answer, for verifying the content; empty / nothing when Drive did not say.
    QString finishedMd5Checksum;
    std::optional<qint64> finishedSize;
};
