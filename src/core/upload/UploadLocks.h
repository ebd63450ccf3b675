#pragma once

#include "common/SharedFileLock.h"
#include "media/ScannedMediaItem.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <map>
#include <optional>

// The machine-wide locks a run takes in the application folder: one per file it sends ("upload-<fingerprint>"), so
// that two uploaders of this machine never send the same file, and the turn for looking up or creating Drive folders.
class UploadLocks {
public:
    // Takes the file's upload lock, kept until releaseAll(): by content where it can be read (the same card mounted
    // elsewhere is the same file), else by path. False when another uploader holds it, with that holder in *holder
    // ("PID 1234, tidemark-cli", or empty when its lock does not tell).
    bool lockFile(const ScannedMediaItem& item, const std::optional<QString>& fingerprint, QString* holder);
    // Removes the upload locks that killed runs left behind, which would pile up in the folder.
    QCoro::Task<void> sweepOwnerless();
    // Gives up every lock taken. Removing hundreds of lock files takes tens of milliseconds: off the main thread, and
    // awaited, so that the next run finds them free.
    QCoro::Task<void> releaseAll();

    // Two uploaders looking for a missing folder at once would each create it: on this machine they take turns.
    // Waiting in vain only risks a second folder, so the caller goes on without the turn.
    QCoro::Task<void> takeFolderTurn();
    void endFolderTurn();

private:
    std::map<QString, SharedFileLock> m_fileLocks; // by lock name
    std::optional<SharedFileLock> m_folderLock;
};
