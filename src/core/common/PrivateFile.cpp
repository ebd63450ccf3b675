/*
 * Writes private data through an owner-only temporary file beside the target, which is then
 * renamed over the path. Also moves an unreadable file aside under a timestamped name that no
 * existing file uses.
 */
#include "common/PrivateFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

namespace PrivateFile {

bool writeAtomically(const QString& path, const QByteArray& data) {
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile temporary;
    // NewOnly fails if the name exists, so a clash draws a new random base-36 suffix; after 16
    // failed opens the write gives up.
    for (int attempt = 0; attempt < 16 && !temporary.isOpen(); ++attempt) {
        temporary.setFileName(path + QStringLiteral(".tmp-") +
                              QString::number(QRandomGenerator::global()->generate64(), 36));
        temporary.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly);
    }
    if (!temporary.isOpen())
        return false;
    // A short write or a failed flush removes the temporary, leaving the old file at the path
    // untouched.
    const bool written = temporary.write(data) == data.size() && temporary.flush();
    temporary.close();
    // close() can raise its own error, so error() is checked after it.
    if (!written || temporary.error() != QFileDevice::NoError) {
        temporary.remove();
        return false;
    }
    std::error_code error;
    // std::filesystem::rename replaces an existing file at the path in one step; if it fails, the
    // temporary is removed and the old content stays.
    std::filesystem::rename(QFile::encodeName(temporary.fileName()).toStdString(),
                            QFile::encodeName(path).toStdString(), error);
    if (error) {
        temporary.remove();
        return false;
    }
    return true;
}

QString setAside(const QString& path) {
    const QFileInfo info(path);
    // isSymLink catches a dangling link, which exists() reports as missing.
    if (!info.exists() && !info.isSymLink())
        return {};
    const QString base = path + QStringLiteral(".unreadable-") +
                         QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    // A second set-aside within the same second gets "-2", then "-3", and so on.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(path).toStdString(), QFile::encodeName(target).toStdString(), error);
    // An empty result also means the rename failed.
    return error ? QString() : target;
}

} // namespace PrivateFile
