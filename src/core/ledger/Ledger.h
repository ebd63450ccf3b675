#pragma once

#include "ledger/LedgerEntry.h"
#include "ledger/LedgerFile.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QFutureWatcher>
#include <QHash>
#include <QMap>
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
    // The same computation on the calling thread, for code already running on the thread pool.
    static std::optional<QString> calculateFingerprintSync(const QString& filePath, qint64 fileSize);

    QString filePath() const { return m_filePath; }
    bool isLoaded() const { return m_loaded; }
    QCoro::Task<void> waitUntilLoaded();

    bool isUploaded(const QString& fingerprint);
    // Any record with exactly this source file name and size; answered from an index.
    bool isUploaded(const QString& filename, qint64 fileSize);
    std::optional<LedgerEntry> getEntry(const QString& fingerprint);
    int count();

    // Stores a record made now under `fingerprint`, replacing any earlier one, and schedules a save.
    void recordUpload(const QString& fingerprint, const QString& filename, qint64 fileSize, const QString& cloudFileId,
                      const QString& cloudPath, const std::optional<QString>& md5Checksum = std::nullopt);

    // Returns once every record made before the call is on disk, or the write of them has failed.
    QCoro::Task<void> flush();

    // How long a new record waits for others before the write starts.
    void setSaveDelay(std::chrono::milliseconds delay) { m_saveTimer.setInterval(delay); }

Q_SIGNALS:
    void loaded();
    void saveFinished(bool ok);

private:
    struct NameSizeKey {
        QString name;
        qint64 size;
        bool operator==(const NameSizeKey& other) const = default;
        friend size_t qHash(const NameSizeKey& key, size_t seed = 0) { return qHashMulti(seed, key.name, key.size); }
    };
    using NameSizeIndex = QHash<NameSizeKey, int>; // records per name and size

    struct LoadResult {
        LedgerFile::Contents contents;
        NameSizeIndex index;
    };
    struct SaveResult {
        bool ok = false;
        bool setAsideDone = false;
    };

    void ensureLoaded();
    void applyLoadResult();
    void scheduleSave();
    void startWrite();
    void finishWrite(const SaveResult& result);
    static void addToIndex(NameSizeIndex& index, const LedgerEntry& entry, int delta);
    static SaveResult writeSnapshot(const QString& path, const QMap<QString, LedgerEntry>& entries, bool setAsideFirst);

    QString m_filePath;
    // A QMap keeps the file sorted by fingerprint and hands the writer a snapshot without copying.
    QMap<QString, LedgerEntry> m_entries;
    NameSizeIndex m_nameSizeCounts;

    bool m_loaded = false;
    QFuture<LoadResult> m_loadFuture;
    QFutureWatcher<LoadResult> m_loadWatcher;
    bool m_setAsidePending = false; // an unreadable file still sits where the next write goes

    quint64 m_generation = 0;      // bumped by every record
    quint64 m_savedGeneration = 0; // the newest generation known to be on disk
    QTimer m_saveTimer;
    bool m_writeInFlight = false;
    quint64 m_writeGeneration = 0;
    bool m_lastWriteOk = true;
    QFuture<SaveResult> m_writeFuture;
    QFutureWatcher<SaveResult> m_writeWatcher;
};
