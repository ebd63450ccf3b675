/*
 * Holds in memory a run's resumable-session records, keyed by path, and removes them from the
 * store only after the ledger reports that the matching entry is saved. Each queued drop carries
 * the ledger generation from when it was queued, so a session record never goes before the ledger
 * entry that replaces it.
 */
#include "upload/RunSessions.h"

#include "common/KillPoint.h"
#include "drive/ResumableSessionStore.h"
#include "ledger/Ledger.h"

#include <QStringList>

QCoro::Task<void> RunSessions::load() {
    m_found = co_await m_store.loadResumableSessions();
}

void RunSessions::dropThoseRecorded() {
    if (!m_ledger)
        return;
    for (auto it = m_found.cbegin(); it != m_found.cend(); ++it) {
        // A record without a fingerprint cannot be matched in the ledger, so it stays.
        if (!it->fingerprint.isEmpty() && m_ledger->isUploaded(it->fingerprint))
            dropOnceRecorded(it.key());
    }
}

bool RunSessions::recordFromCompleted(const ScannedMediaItem& item, const QString& fingerprint,
                                      const QString& cloudPath) {
    const auto found = m_found.constFind(item.id());
    // Only a completed session of the same content and size may stand in for the lost ledger
    // entry.
    if (!m_ledger || found == m_found.constEnd() || !found->isCompleted() || found->fingerprint != fingerprint ||
        found->fileSize != item.sizeBytes)
        return false;
    m_ledger->recordUpload(
        fingerprint, item.filename, item.sizeBytes, found->completedFileId, cloudPath,
        found->completedMd5Checksum.isEmpty() ? std::nullopt : std::optional<QString>(found->completedMd5Checksum),
        item.modificationDate.isValid() ? std::optional<QDateTime>(item.modificationDate) : std::nullopt);
    dropOnceRecorded(item.id());
    return true;
}

void RunSessions::dropOnceRecorded(const QString& itemId) {
    // With no ledger the generation is 0, and dropRecorded takes the entry at once.
    m_toDrop.push_back({itemId, m_ledger ? m_ledger->recordGeneration() : 0});
}

QCoro::Task<void> RunSessions::dropRecorded() {
    QStringList paths;
    // Stops at the first unsaved entry, since every entry behind it has an equal or higher
    // generation.
    while (!m_toDrop.empty() && (!m_ledger || m_ledger->isSavedThrough(m_toDrop.front().generation))) {
        paths.append(m_toDrop.front().path);
        m_toDrop.pop_front();
    }
    if (paths.isEmpty())
        co_return;
    KillPoint::reached("ledger-written");
    for (const QString& path : std::as_const(paths))
        m_found.remove(path);
    co_await m_store.removeResumableSessions(paths);
}

void RunSessions::clear() {
    m_toDrop.clear();
    m_found.clear();
}
