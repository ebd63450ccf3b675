#pragma once

#include "common/FileStamp.h"
#include "common/SharedFileLock.h"
#include "ledger/LedgerEntry.h"
#include "ledger/LedgerFile.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFileSystemWatcher>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <optional>

// Remembers every file that reached the cloud, keyed by a content fingerprint, in ledger.json.
//
// Owned by the main thread; lookups and recordUpload() run there and return at once, which serialises them.
// The file is read on the thread pool when the ledger is created (await waitUntilLoaded() before the first lookup
// to keep the UI thread free; a lookup made earlier waits for the read). Writes are coalesced and run on the thread
// pool, at most one at a time; flush() awaits them and the destructor writes whatever is still pending.
//
// Every panel and process of the machine shares the file. A write holds the folder's lock for ledger.json, reads
// what others wrote since and merges by fingerprint (a record is never dropped; of two for one fingerprint the newer
// upload wins). A change made by another process is read back when the folder reports it (entriesChanged()) and
// whenever refresh() is awaited.
class Ledger : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY loaded)

public:
    // <application folder>/ledger.json
    static QString defaultFilePath();

    explicit Ledger(QString filePath = defaultFilePath(), QObject* parent = nullptr);
    ~Ledger() override;

    // SHA-256 over the first 4 MiB, the last 4 MiB when fileSize exceeds 8 MiB, and the decimal text of fileSize,
    // as 64 lower-case hex digits. None when the file cannot be opened or read. Runs on the thread pool.
    static QCoro::Task<std::optional<QString>> calculateFingerprint(QString filePath, qint64 fileSize);
    // The same computation on the calling thread, for code already running on the thread pool. `readError`, when
    // given, gets the system's reason when none is returned.
    static std::optional<QString> calculateFingerprintSync(const QString& filePath, qint64 fileSize,
                                                           QString* readError = nullptr);
    // The fingerprint, or why the file could not be read (on the thread pool).
    struct Fingerprinted {
        std::optional<QString> fingerprint;
        QString readError;
    };
    static QCoro::Task<Fingerprinted> fingerprintOrReadError(QString filePath, qint64 fileSize);

    QString filePath() const { return m_filePath; }
    bool isLoaded() const { return m_loaded; }
    QCoro::Task<void> waitUntilLoaded();

    // The lookups count only records that still stand: not marked as missing from Drive, and made with the current
    // account (or with an account nobody recorded).
    bool isUploaded(const QString& fingerprint);
    // Any record with exactly this source file name and size; answered from an index.
    bool isUploaded(const QString& filename, qint64 fileSize);
    // The same, but a record that knows its source file's modification time matches only that time (to the whole
    // second: card file systems and their drivers differ below it); records without one keep the name and size rule.
    // An invalid modifiedAt matches only records without a time.
    bool isUploaded(const QString& filename, qint64 fileSize, const QDateTime& modifiedAt);
    // A record of this name, size and time that does not count only because another account made it.
    bool isUploadedWithAnotherAccount(const QString& filename, qint64 fileSize, const QDateTime& modifiedAt);
    // Any record, standing or not.
    std::optional<LedgerEntry> getEntry(const QString& fingerprint);
    int count();

    // Stores a record made now under `fingerprint`, replacing any earlier one, and schedules a save.
    void recordUpload(const QString& fingerprint, const QString& filename, qint64 fileSize, const QString& cloudFileId,
                      const QString& cloudPath, const std::optional<QString>& md5Checksum = std::nullopt,
                      const std::optional<QDateTime>& sourceModifiedAt = std::nullopt, const QString& accountId = {});
    // A content check found the record's copy gone from Drive or different: the record stays, marked, and no longer
    // counts as uploaded; the mark reaches the other processes like a record. A new upload replaces it.
    void markCloudCopyMissing(const QString& fingerprint);
    // The signed-in account's id (about.get's user.permissionId); empty when unknown, and then every record counts.
    void setAccountId(const QString& accountId);
    QString accountId() const { return m_accountId; }

    // Counts the records made by this object; a record is on disk once isSavedThrough() its generation.
    quint64 recordGeneration() const { return m_generation; }
    bool isSavedThrough(quint64 generation) const { return m_savedGeneration >= generation; }

    // Returns once every record made before the call is on disk, or the write of them has failed.
    QCoro::Task<void> flush();
    // Why the last write failed (for the user), or empty after a good one. Failed records stay here and are written
    // again a little later.
    QString lastSaveError() const { return m_lastSaveError; }

    // Takes in the records other processes wrote since this one last read or wrote the file; a no-op when the file
    // is unchanged.
    QCoro::Task<void> refresh();

    // How long a new record waits for others before the write starts; longer when writing the file takes long (a
    // ledger of many records), so that rewriting it takes a bounded share of a long run, whatever its size.
    void setSaveDelay(std::chrono::milliseconds delay) { m_saveDelay = delay; }

Q_SIGNALS:
    void loaded();
    void saveFinished(bool ok);
    // Records written by another ledger object or process were taken in.
    void entriesChanged();
    void refreshed();

private:
    struct LoadResult {
        LedgerFile::Contents contents;
        FileStamp stamp;
    };
    struct SaveResult {
        bool ok = false;
        SharedFileLock::Failure lockFailure = SharedFileLock::Failure::none;
        QString holder; // the live process holding the lock, when it could be read
        bool setAsideDone = false;
        FileStamp stamp;
        std::chrono::milliseconds duration{0}; // of the whole write
        // The other writers' records found in the file, when it had changed since this object last saw it.
        LedgerRecords othersEntries;
    };

    void ensureLoaded();
    // Record `index` is not marked and was made with this account or with none recorded.
    bool counts(int index) const;
    bool isForeign(int index) const;
    // Any unmarked record of this name and size, made with this account (or with none) or with another one, whose
    // source time is unknown or falls in the second of `modifiedAt` (any time when `anyTime`).
    bool hasRecord(const QString& filename, qint64 fileSize, const QDateTime& modifiedAt, bool anyTime, bool foreign);
    void applyLoadResult();
    // The whole second of a time, rounded down.
    static qint64 secondOf(const QDateTime& time);
    void scheduleSave();
    void startWrite();
    void finishWrite(const SaveResult& result);
    static QString saveErrorText(const SaveResult& result, const QString& path);
    static SaveResult writeSnapshot(const QString& path, const LedgerRecords& entries, bool setAsideFirst,
                                    const FileStamp& lastSeen);
    // Takes in the records of `others` that are new here or newer than ours; true when any was.
    bool mergeFromDisk(const LedgerRecords& others);
    void folderChanged();

    QString m_filePath;
    // Indexed by key and by name and size; hands the writer a snapshot without copying.
    LedgerRecords m_entries;
    QString m_accountId;
    QByteArray m_accountIdUtf8;

    bool m_loaded = false;
    QFuture<LoadResult> m_loadFuture;
    QFutureWatcher<LoadResult> m_loadWatcher;
    bool m_setAsidePending = false; // an unreadable file still sits where the next write goes

    quint64 m_generation = 0;      // bumped by every record
    quint64 m_savedGeneration = 0; // the newest generation known to be on disk
    QTimer m_saveTimer;
    std::chrono::milliseconds m_saveDelay;
    std::chrono::milliseconds m_lastWriteDuration{0};
    bool m_writeInFlight = false;
    quint64 m_writeGeneration = 0;
    bool m_lastWriteOk = true;
    QString m_lastSaveError;
    QTimer m_retryTimer;
    FileStamp m_seenStamp; // the version of the file whose records are all in m_entries
    QFileSystemWatcher m_watcher;
    QTimer m_folderChangeTimer;
    bool m_refreshInFlight = false;
    QFuture<SaveResult> m_writeFuture;
    QFutureWatcher<SaveResult> m_writeWatcher;
};
