/*
 * Holds a run's machine-wide SharedFileLocks in the application folder. Per-file upload locks are
 * kept in a map by lock name until releaseAll. One folder-turn lock is made on first use and
 * reused for every turn. Sweeping and releasing do their file work on a QtConcurrent thread and
 * are awaited.
 */
#include "upload/UploadLocks.h"

#include "common/AppPaths.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QtConcurrent>

namespace {

const QString uploadLockPrefix = QStringLiteral("upload-");

} // namespace

bool UploadLocks::lockFile(const ScannedMediaItem& item, const std::optional<QString>& fingerprint, QString* holder) {
    // Without a fingerprint the key is the hex SHA-256 of the absolute path's UTF-8 bytes, so the
    // same path always yields the same lock name.
    const QString key =
        fingerprint ? *fingerprint
                    : QString::fromLatin1(QCryptographicHash::hash(QFileInfo(item.id()).absoluteFilePath().toUtf8(),
                                                                   QCryptographicHash::Sha256)
                                              .toHex());
    const QString name = uploadLockPrefix + key;
    // A lock this run already holds counts as taken, and no second lock object is made for it.
    if (m_fileLocks.contains(name))
        return true;
    SharedFileLock lock(AppPaths::applicationFolder(), name);
    if (!lock.tryLock()) {
        *holder = lock.holderDescription();
        // Only another uploader defers the file. A lock that cannot be written (a full or read-only app folder)
        // must not keep footage from reaching Drive; the content check after the upload still guards it.
        return !lock.isHeldElsewhere();
    }
    // The map owns the lock, so it stays held until releaseAll clears the map.
    m_fileLocks.emplace(name, std::move(lock));
    return true;
}

QCoro::Task<void> UploadLocks::sweepOwnerless() {
    QFuture<int> swept = QtConcurrent::run(
        [folder = AppPaths::applicationFolder()] { return SharedFileLock::removeOwnerless(folder, uploadLockPrefix); });
    co_await swept;
}

QCoro::Task<void> UploadLocks::releaseAll() {
    m_folderLock.reset();
    // std::exchange empties m_fileLocks at once; the moved map is destroyed on a pool thread,
    // which releases each lock.
    QFuture<void> released = QtConcurrent::run([locks = std::exchange(m_fileLocks, {})]() mutable { locks.clear(); });
    co_await released;
}

QCoro::Task<void> UploadLocks::takeFolderTurn() {
    // The folder lock object is created once per UploadLocks and reused for every later turn.
    if (!m_folderLock)
        m_folderLock.emplace(AppPaths::applicationFolder(), QStringLiteral("drive-folders"));
    co_await m_folderLock->lockWithoutBlocking();
}

void UploadLocks::endFolderTurn() {
    if (m_folderLock)
        m_folderLock->unlock();
}
