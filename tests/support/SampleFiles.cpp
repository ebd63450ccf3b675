/*
 * File helpers for tests. `write` fills a file with reproducible content in 1 MiB blocks and
 * hashes each block as it is written. md5Of hashes a file back from disk, so a copy can be
 * compared against the digest `write` returned. `item` builds a ScannedMediaItem from what is on
 * disk now.
 */
#include "support/SampleFiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace SampleFiles {

QString write(const QString& path, qint64 size, quint32 seed) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    QCryptographicHash md5(QCryptographicHash::Md5);
    // The state carries across blocks, so the bytes depend only on the seed and the offset, not on
    // the block size. Seed 0 starts from state 1.
    quint32 state = seed * 2654435761u + 1;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 written = 0; written < size;) {
        const qint64 n = std::min<qint64>(block.size(), size - written);
        for (qint64 i = 0; i < n; i += 4) {
            state = state * 1664525u + 1013904223u;
            const quint32 word = state ^ (state >> 15);
            // The last word is cut to the bytes that remain. For example, size 10 writes two whole
            // words, then 2 bytes of a third. Since a block is a multiple of 4 bytes, this happens
            // only at the end of the file.
            std::memcpy(block.data() + i, &word, std::min<qint64>(4, n - i));
        }
        file.write(block.constData(), n);
        md5.addData(QByteArrayView(block.constData(), n));
        written += n;
    }
    return QString::fromLatin1(md5.result().toHex());
}

QString md5Of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(&file);
    return QString::fromLatin1(md5.result().toHex());
}

ScannedMediaItem item(const QString& path, const QDateTime& creationDate) {
    const QFileInfo info(path);
    ScannedMediaItem item;
    item.filename = info.fileName();
    item.fileURL = QUrl::fromLocalFile(info.absoluteFilePath());
    item.sizeBytes = info.size();
    item.creationDate = creationDate;
    // The creation date comes from the caller, while the modification time and size are read from
    // the file as it is now.
    item.modificationDate = info.lastModified();
    return item;
}

} // namespace SampleFiles
