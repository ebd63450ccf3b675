/*
 * Builds a file's stamp from QFileInfo for times and size, plus a raw stat for the inode; a
 * missing file gives the default, non-existing stamp.
 */
#include "common/FileStamp.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

FileStamp FileStamp::of(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    struct stat status {};
    // A failed stat leaves the inode at 0 instead of failing the whole stamp.
    const quint64 inode = ::stat(QFile::encodeName(path).constData(), &status) == 0 ? quint64(status.st_ino) : 0;
    return FileStamp{true, info.lastModified(), info.metadataChangeTime(), info.size(), inode};
}
