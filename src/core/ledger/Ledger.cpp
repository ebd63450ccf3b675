#include "ledger/Ledger.h"

#include "common/AppPaths.h"
#include "common/SharedFileLock.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStorageInfo>
#include <QtConcurrent>
#include <algorithm>
#include <memory>
#include <openssl/evp.h>

using namespace std::chrono_literals;

namespace {

constexpr qint64 kWindowBytes = 4 * 1024 * 1024;
constexpr qint64 kReadBlockBytes = 1024 * 1024;
// Records wait this long for company before a write starts, so a burst costs one rewrite of the file.
constexpr auto kDefaultSaveDelay = 500ms;
// ... and at least this many times as long as the last write took: a run records files faster than a large ledger
// is rewritten, and the rewrites must not take more than a fifth of the run.
constexpr int kDelayPerWriteTime = 4;
// A write that failed (lock held elsewhere, disk full) is tried again after this long.
constexpr auto kRetryDelay = 3s;
// Folder events come in bursts (temporary file, rename, lock files): one look after the burst.
constexpr auto kFolderSettleDelay = 150ms;

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

} // namespace

QString Ledger::defaultFilePath() {
    return AppPaths::fileInApplicationFolder(QStringLiteral("ledger.json"));
}

Ledger::Ledger(QString filePath, QObject* parent)
    : QObject(parent), m_filePath(std::move(filePath)), m_saveDelay(kDefaultSaveDelay) {
    m_saveTimer.setSingleShot(true);
    connect(&m_saveTimer, &QTimer::timeout, this, &Ledger::startWrite);
    connect(&m_writeWatcher, &QFutureWatcherBase::finished, this, [this] { finishWrite(m_writeFuture.result()); });
    connect(&m_loadWatcher, &QFutureWatcherBase::finished, this, &Ledger::applyLoadResult);
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(kRetryDelay);
    connect(&m_retryTimer, &QTimer::timeout, this, &Ledger::startWrite);
    m_folderChangeTimer.setSingleShot(true);
    m_folderChangeTimer.setInterval(kFolderSettleDelay);
    connect(&m_folderChangeTimer, &QTimer::timeout, this, &Ledger::folderChanged);
    // The folder, not the file: a replacement by rename ends a watch on the file itself.
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (QFileInfo(folder).isDir())
        m_watcher.addPath(folder);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_folderChangeTimer.start(); });

    m_loadFuture = QtConcurrent::run([path = m_filePath] {
        LoadResult result;
        result.stamp = FileStamp::of(path);
        result.contents = LedgerFile::load(path);
        return result;
    });
    m_loadWatcher.setFuture(m_loadFuture);
}

Ledger::~Ledger() {
    // Nothing recorded in this object may be lost at exit: finish the write in flight, then write what is left.
    m_saveTimer.stop();
    m_retryTimer.stop();
    if (m_writeInFlight) {
        m_writeFuture.waitForFinished();
        const SaveResult result = m_writeFuture.result();
        if (result.setAsideDone)
            m_setAsidePending = false;
        if (result.ok)
            m_savedGeneration = m_writeGeneration;
    }
    if (m_savedGeneration < m_generation) {
        // The lock may be held by another process for a moment; wait for it as any write does.
        if (m_loadFuture.isFinished() && !m_loaded)
            applyLoadResult();
        writeSnapshot(m_filePath, m_entries, m_setAsidePending, m_seenStamp);
    }
    // Freeing 50,000 records takes the UI thread tens of milliseconds; let the pool do it.
    if (QCoreApplication::instance() && !m_entries.isEmpty()) {
        QThreadPool::globalInstance()->start([entries = std::move(m_entries)]() mutable { entries = {}; });
    }
}

std::optional<QString> Ledger::calculateFingerprintSync(const QString& filePath, qint64 fileSize, QString* readError) {
    QFile file(filePath);
    const auto failed = [&] {
        if (readError)
            *readError = file.errorString();
        return std::nullopt;
    };
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return failed();

    const std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return std::nullopt;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kReadBlockBytes);

    // Feeds up to `count` bytes from the current position; false on a read error. A failed read must not yield a
    // digest of whatever was left: two damaged files of one size would then share a fingerprint and one of them
    // would be skipped as already uploaded.
    const auto feed = [&](qint64 count) {
        while (count > 0) {
            const qint64 read = file.read(buffer.get(), std::min(count, kReadBlockBytes));
            if (read < 0)
                return false;
            if (read == 0)
                return true;
            EVP_DigestUpdate(context.get(), buffer.get(), size_t(read));
            count -= read;
        }
        return true;
    };

    if (!feed(kWindowBytes))
        return failed();
    // Up to 8 MiB the head alone stands for the content; stored ledgers depend on exactly this rule.
    if (fileSize > 2 * kWindowBytes) {
        if (!file.seek(fileSize - kWindowBytes) || !feed(kWindowBytes))
            return failed();
    }
    const QByteArray sizeText = QByteArray::number(fileSize);
    EVP_DigestUpdate(context.get(), sizeText.constData(), size_t(sizeText.size()));

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return std::nullopt;
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

QCoro::Task<std::optional<QString>> Ledger::calculateFingerprint(QString filePath, qint64 fileSize) {
    QFuture<std::optional<QString>> future =
        QtConcurrent::run([filePath, fileSize] { return calculateFingerprintSync(filePath, fileSize); });
    co_return co_await future;
}

QCoro::Task<Ledger::Fingerprinted> Ledger::fingerprintOrReadError(QString filePath, qint64 fileSize) {
    QFuture<Fingerprinted> future = QtConcurrent::run([filePath, fileSize] {
        Fingerprinted result;
        result.fingerprint = calculateFingerprintSync(filePath, fileSize, &result.readError);
        return result;
    });
    co_return co_await future;
}

QCoro::Task<void> Ledger::waitUntilLoaded() {
    if (m_loaded)
        co_return;
    co_await qCoro(this, &Ledger::loaded);
}

void Ledger::ensureLoaded() {
    if (!m_loaded)
        applyLoadResult();
}

void Ledger::applyLoadResult() {
    if (m_loaded)
        return;
    // Blocks only when a caller asked before the read finished; waitUntilLoaded() avoids that.
    m_loadFuture.waitForFinished();
    LoadResult result = m_loadFuture.takeResult();
    m_entries = std::move(result.contents.entries);
    m_setAsidePending = result.contents.unreadable && result.contents.setAsidePath.isEmpty();
    m_seenStamp = result.stamp;
    m_loaded = true;
    Q_EMIT loaded();
}

bool Ledger::isUploaded(const QString& fingerprint) {
    ensureLoaded();
    const int index = m_entries.indexOf(fingerprint);
    return index >= 0 && counts(index);
}

bool Ledger::counts(int index) const {
    return !m_entries.isMarkedAt(index) && !isForeign(index);
}

bool Ledger::isForeign(int index) const {
    // Records of older versions name no account: they keep counting.
    if (m_accountId.isEmpty())
        return false;
    const std::optional<QByteArrayView> account = m_entries.accountAt(index);
    return account && !account->isEmpty() && *account != QByteArrayView(m_accountIdUtf8);
}

bool Ledger::hasRecord(const QString& filename, qint64 fileSize, const QDateTime& modifiedAt, bool anyTime,
                       bool foreign) {
    ensureLoaded();
    return m_entries.anyWithNameAndSize(filename, fileSize, [&](int index) {
        if (m_entries.isMarkedAt(index) || isForeign(index) != foreign)
            return false;
        if (anyTime)
            return true;
        const std::optional<QDateTime> recordedTime = m_entries.modifiedAt(index);
        return !recordedTime || (modifiedAt.isValid() && secondOf(*recordedTime) == secondOf(modifiedAt));
    });
}

bool Ledger::isUploadedWithAnotherAccount(const QString& filename, qint64 fileSize, const QDateTime& modifiedAt) {
    return hasRecord(filename, fileSize, modifiedAt, false, true);
}

void Ledger::setAccountId(const QString& accountId) {
    if (accountId == m_accountId)
        return;
    m_accountId = accountId;
    m_accountIdUtf8 = accountId.toUtf8();
    // Lookups weigh the account as they go: nothing to rebuild.
    if (m_loaded)
        Q_EMIT entriesChanged();
}

void Ledger::markCloudCopyMissing(const QString& fingerprint) {
    ensureLoaded();
    const int index = m_entries.indexOf(fingerprint);
    if (index < 0 || m_entries.isMarkedAt(index))
        return;
    m_entries.setCloudCopyMissingAt(index,
                                    std::max(QDateTime::currentDateTimeUtc(), m_entries.uploadedAt(index).addMSecs(1)));
    ++m_generation;
    scheduleSave();
    Q_EMIT entriesChanged();
}

bool Ledger::isUploaded(const QString& filename, qint64 fileSize) {
    return hasRecord(filename, fileSize, QDateTime(), true, false);
}

bool Ledger::isUploaded(const QString& filename, qint64 fileSize, const QDateTime& modifiedAt) {
    return hasRecord(filename, fileSize, modifiedAt, false, false);
}

qint64 Ledger::secondOf(const QDateTime& time) {
    const qint64 ms = time.toMSecsSinceEpoch();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

std::optional<LedgerEntry> Ledger::getEntry(const QString& fingerprint) {
    ensureLoaded();
    return m_entries.find(fingerprint);
}

int Ledger::count() {
    ensureLoaded();
    return int(m_entries.size());
}

void Ledger::recordUpload(const QString& fingerprint, const QString& filename, qint64 fileSize,
                          const QString& cloudFileId, const QString& cloudPath,
                          const std::optional<QString>& md5Checksum, const std::optional<QDateTime>& sourceModifiedAt,
                          const QString& accountId) {
    ensureLoaded();
    std::optional<QDateTime> modifiedAt;
    if (sourceModifiedAt && sourceModifiedAt->isValid())
        modifiedAt = sourceModifiedAt->toUTC();
    LedgerEntry entry{fingerprint, filename,   fileSize,
                      cloudFileId, cloudPath,  QDateTime::currentDateTimeUtc(),
                      md5Checksum, modifiedAt, accountId.isEmpty() ? std::nullopt : std::optional<QString>(accountId),
                      std::nullopt};
    m_entries.insert(fingerprint, entry);
    ++m_generation;
    scheduleSave();
}

QCoro::Task<void> Ledger::flush() {
    co_await waitUntilLoaded();
    const quint64 target = m_generation;
    bool started = false;
    while (m_savedGeneration < target) {
        if (m_writeInFlight) {
            const quint64 writing = m_writeGeneration;
            co_await qCoro(this, &Ledger::saveFinished);
            // A failed write is retried by the next record, not in a loop here.
            if (writing >= target && !m_lastWriteOk)
                co_return;
            continue;
        }
        if (started)
            co_return;
        started = true;
        startWrite();
    }
}

void Ledger::scheduleSave() {
    if (!m_writeInFlight && !m_saveTimer.isActive())
        m_saveTimer.start(std::max(m_saveDelay, kDelayPerWriteTime * m_lastWriteDuration));
}

void Ledger::startWrite() {
    if (m_writeInFlight || m_savedGeneration >= m_generation)
        return;
    m_saveTimer.stop();
    m_writeInFlight = true;
    m_writeGeneration = m_generation;
    // The records are shared with the writer, not copied; the writer drops it before it finishes so that the next
    // record does not have to copy it either.
    m_retryTimer.stop();
    m_writeFuture = QtConcurrent::run(
        [path = m_filePath, snapshot = m_entries, setAsideFirst = m_setAsidePending, seen = m_seenStamp]() mutable {
            QElapsedTimer timer;
            timer.start();
            SaveResult result = writeSnapshot(path, snapshot, setAsideFirst, seen);
            snapshot = {};
            result.duration = std::chrono::milliseconds(timer.elapsed());
            return result;
        });
    m_writeWatcher.setFuture(m_writeFuture);
}

QString Ledger::saveErrorText(const SaveResult& result, const QString& path) {
    SharedFileLock::Failure failure = result.lockFailure;
    if (failure == SharedFileLock::Failure::none || failure == SharedFileLock::Failure::other) {
        // The write itself failed: say why when the folder tells.
        const QStorageInfo storage(QFileInfo(path).absolutePath());
        if (storage.isValid() && storage.isReadOnly())
            failure = SharedFileLock::Failure::notWritable;
        else if (storage.isValid() && storage.bytesAvailable() == 0)
            failure = SharedFileLock::Failure::diskFull;
    }
    //: %1 says why the ledger file could not be written
    return QCoreApplication::translate("Ledger", "Ledger file: %1; the records are kept in memory and written later")
        .arg(SharedFileLock::describeFailure(failure, result.holder, QFileInfo(path).fileName()));
}

void Ledger::finishWrite(const SaveResult& result) {
    m_writeInFlight = false;
    m_lastWriteOk = result.ok;
    m_lastWriteDuration = result.duration;
    if (result.setAsideDone)
        m_setAsidePending = false;
    if (result.ok) {
        m_savedGeneration = std::max(m_savedGeneration, m_writeGeneration);
        m_seenStamp = result.stamp;
        m_lastSaveError.clear();
    } else {
        m_lastSaveError = saveErrorText(result, m_filePath);
        qWarning().noquote() << m_lastSaveError;
        m_retryTimer.start();
    }
    const bool changed = mergeFromDisk(result.othersEntries);
    Q_EMIT saveFinished(result.ok);
    if (changed)
        Q_EMIT entriesChanged();
    if (result.ok && m_savedGeneration < m_generation)
        scheduleSave();
}

bool Ledger::mergeFromDisk(const LedgerRecords& others) {
    bool changed = false;
    for (int index = 0; index < int(others.size()); ++index) {
        const int mine = m_entries.indexOfKeyOf(others, index);
        if (mine >= 0 &&
            (m_entries.sameEntry(mine, others, index) || m_entries.changedAt(mine) >= others.changedAt(index)))
            continue;
        m_entries.insertFrom(others, index);
        changed = true;
    }
    return changed;
}

void Ledger::folderChanged() {
    if (m_loaded && FileStamp::of(m_filePath) != m_seenStamp)
        refresh();
}

QCoro::Task<void> Ledger::refresh() {
    co_await waitUntilLoaded();
    QPointer<Ledger> self(this);
    while (m_refreshInFlight) {
        co_await qCoro(this, &Ledger::refreshed);
        if (!self)
            co_return;
    }
    if (FileStamp::of(m_filePath) == m_seenStamp)
        co_return;
    m_refreshInFlight = true;
    QFuture<LoadResult> future = QtConcurrent::run([path = m_filePath] {
        LoadResult result;
        result.stamp = FileStamp::of(path);
        result.contents = LedgerFile::load(path);
        return result;
    });
    LoadResult result = co_await future;
    if (!self)
        co_return;
    m_refreshInFlight = false;
    // A file that could not be read was set aside; the next write starts afresh. While a write of this object is
    // in flight its own stamp is the one to keep.
    if (!result.contents.unreadable && !m_writeInFlight)
        m_seenStamp = result.stamp;
    const bool changed = mergeFromDisk(result.contents.entries);
    Q_EMIT refreshed();
    if (changed)
        Q_EMIT entriesChanged();
}

Ledger::SaveResult Ledger::writeSnapshot(const QString& path, const LedgerRecords& entries, bool setAsideFirst,
                                         const FileStamp& lastSeen) {
    SaveResult result;
    SharedFileLock lock = SharedFileLock::forFile(path);
    if (!lock.lock()) {
        result.lockFailure = lock.failure();
        result.holder = lock.holderDescription();
        return result;
    }
    if (setAsideFirst) {
        // The unreadable file may hold records of its own: never write over it.
        if (LedgerFile::setAside(path).isEmpty() && (QFileInfo::exists(path) || QFileInfo(path).isSymLink()))
            return result;
        result.setAsideDone = true;
    }
    const FileStamp current = FileStamp::of(path);
    if (current == lastSeen || !current.exists) {
        result.ok = LedgerFile::write(path, entries);
    } else {
        // Another writer came in between: its records join ours; of two for one fingerprint the newer stays.
        LedgerFile::Contents disk = LedgerFile::load(path);
        LedgerRecords merged = disk.entries;
        for (int index = 0; index < int(entries.size()); ++index) {
            const int theirs = merged.indexOfKeyOf(entries, index);
            if (theirs < 0 || merged.changedAt(theirs) < entries.changedAt(index))
                merged.insertFrom(entries, index);
        }
        result.ok = LedgerFile::write(path, merged);
        result.othersEntries = std::move(disk.entries);
    }
    if (result.ok)
        result.stamp = FileStamp::of(path);
    return result;
}
