#include "upload/MediaVerifier.h"

#include "common/Md5Digest.h"
#include "common/TidemarkError.h"
#include "ledger/Ledger.h"
#include "media/MediaScanner.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QtConcurrent>

#include <atomic>
#include <memory>

namespace {

constexpr qint64 hashBlockSize = 4 * 1024 * 1024;
constexpr int progressIntervalMs = 200;

struct LocalContent {
    enum class Kind { hashed, gone, unreadable, changed } kind = Kind::gone;
    qint64 size = 0;
    QString md5;
    QString fingerprint;
};

// On the thread pool. The size and modification time are read before and after: a file written to meanwhile
// cannot be vouched for.
LocalContent hashLocalFile(const QString& path, const std::shared_ptr<std::atomic<qint64>>& hashed) {
    LocalContent content;
    const QFileInfo before(path);
    if (!before.exists())
        return content;
    content.size = before.size();
    const QDateTime modified = before.lastModified();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        content.kind = QFileInfo::exists(path) ? LocalContent::Kind::unreadable : LocalContent::Kind::gone;
        return content;
    }
    Md5Digest md5;
    QByteArray block(hashBlockSize, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0) {
            content.kind = QFileInfo::exists(path) ? LocalContent::Kind::unreadable : LocalContent::Kind::gone;
            return content;
        }
        if (read == 0)
            break;
        md5.addData(block.constData(), read);
        total += read;
        hashed->fetch_add(read);
    }
    const std::optional<QString> fingerprint = Ledger::calculateFingerprintSync(path, content.size);
    const QFileInfo after(path);
    if (!after.exists()) {
        content.kind = LocalContent::Kind::gone;
        return content;
    }
    if (!fingerprint || total != content.size || after.size() != content.size || after.lastModified() != modified) {
        content.kind = LocalContent::Kind::changed;
        return content;
    }
    content.kind = LocalContent::Kind::hashed;
    content.md5 = md5.hex();
    content.fingerprint = *fingerprint;
    return content;
}

// A pulled card leaves its mount point empty or gone.
bool cardPresent(const QString& volumePath) {
    return QDir(volumePath + QStringLiteral("/DCIM")).exists();
}

QString relativeName(const QString& volumePath, const ScannedMediaItem& item) {
    return QDir(volumePath).relativeFilePath(item.id());
}

} // namespace

MediaVerifier::MediaVerifier(Ledger* ledger, UploadAccount account, RetryPolicy retry, QObject* parent)
    : QObject(parent), m_ledger(ledger), m_account(std::move(account)) {
    m_lookup.setRetryPolicy(std::move(retry));
}

template <typename T> QCoro::Task<T> MediaVerifier::withToken(std::function<QCoro::Task<T>(QString token)> request) {
    if (m_token.isEmpty())
        m_token = co_await m_account.getValidAccessToken();
    co_return co_await m_account.withRefreshOn401(m_token, std::move(request));
}

QCoro::Task<MediaVerifier::Found> MediaVerifier::lookUp(QString fingerprint, qint64 size, QString md5) {
    bool sawCopy = false;
    const auto holdsContent = [&](const DriveFileInfo& file) {
        if (file.trashed)
            return false;
        sawCopy = true;
        return file.size == size && file.md5Checksum.compare(md5, Qt::CaseInsensitive) == 0;
    };
    DriveFileLookup* lookup = &m_lookup;
    const std::optional<LedgerEntry> entry = m_ledger ? m_ledger->getEntry(fingerprint) : std::nullopt;
    // Older records of a file found in the folder carry no id of their own.
    if (entry && !entry->cloudFileId.isEmpty() && entry->cloudFileId != QLatin1String("cloud_reconciled")) {
        const QString fileId = entry->cloudFileId;
        const std::function<QCoro::Task<std::optional<DriveFileInfo>>(QString)> byId = [lookup, fileId](QString token) {
            return lookup->getFile(fileId, token);
        };
        const std::optional<DriveFileInfo> recorded = co_await withToken(byId);
        if (recorded && holdsContent(*recorded))
            co_return Found::verified;
    }
    const std::function<QCoro::Task<QList<DriveFileInfo>>(QString)> byFingerprint =
        [lookup, fingerprint](QString token) { return lookup->findByFingerprint(fingerprint, token); };
    const QList<DriveFileInfo> carriers = co_await withToken(byFingerprint);
    for (const DriveFileInfo& carrier : carriers) {
        if (holdsContent(carrier))
            co_return Found::verified;
    }
    co_return sawCopy ? Found::mismatched : Found::missing;
}

QCoro::Task<VolumeVerdict> MediaVerifier::verifyVolume(QString volumePath, QList<ScannedMediaItem> items,
                                                       QString dcimPath) {
    VolumeVerdict verdict;
    verdict.path = volumePath;
    QPointer<MediaVerifier> self(this);
    qint64 totalBytes = 0;
    for (const ScannedMediaItem& item : items) {
        if (!item.isJunk && !item.isCorrupt)
            totalBytes += item.sizeBytes;
    }
    auto hashed = std::make_shared<std::atomic<qint64>>(0);
    QTimer ticker;
    ticker.setInterval(progressIntervalMs);
    connect(&ticker, &QTimer::timeout, this, [this, hashed, totalBytes] { Q_EMIT progress(*hashed, totalBytes); });
    ticker.start();
    Q_EMIT progress(0, totalBytes);

    if (m_ledger) {
        co_await m_ledger->waitUntilLoaded();
        if (self && m_ledger)
            co_await m_ledger->refresh();
    }
    for (const ScannedMediaItem& item : items) {
        if (!self)
            co_return verdict;
        const QString name = relativeName(volumePath, item);
        if (item.isCorrupt) {
            verdict.corrupt.append(name);
            continue;
        }
        if (item.isJunk) {
            verdict.junk.append(name);
            continue;
        }
        if (!verdict.error.isEmpty() || verdict.cardRemoved)
            continue;
        const QString path = item.id();
        QFuture<LocalContent> pending = QtConcurrent::run([path, hashed] { return hashLocalFile(path, hashed); });
        const LocalContent local = co_await pending;
        if (!self)
            co_return verdict;
        if (!cardPresent(volumePath)) {
            verdict.cardRemoved = true;
            continue;
        }
        switch (local.kind) {
        case LocalContent::Kind::gone:
            // Deleted since the scan, card still there: nothing of it is left to lose.
            continue;
        case LocalContent::Kind::unreadable:
        case LocalContent::Kind::changed:
            verdict.mismatched.append(name);
            continue;
        case LocalContent::Kind::hashed:
            break;
        }
        try {
            QCoro::Task<Found> lookup = lookUp(local.fingerprint, local.size, local.md5);
            const Found found = co_await lookup;
            if (!self)
                co_return verdict;
            (found == Found::verified     ? verdict.verified
             : found == Found::mismatched ? verdict.mismatched
                                          : verdict.missing)
                .append(name);
        } catch (const TidemarkError& error) {
            // Drive kept failing (or the account could not give a token): whether the file is there is unknown.
            verdict.error = error.localizedDescription();
        }
    }
    if (self && !dcimPath.isEmpty() && !verdict.cardRemoved) {
        QFuture<QList<UncoveredFile>> uncovered =
            QtConcurrent::run([dcimPath] { return MediaScanner::findUncoveredFilesBlocking(dcimPath); });
        const QList<UncoveredFile> found = co_await uncovered;
        const QDir volume(volumePath);
        for (const UncoveredFile& file : found)
            verdict.notCovered.append({volume.relativeFilePath(file.path), file.sizeBytes});
    }
    if (self)
        Q_EMIT progress(*hashed, totalBytes);
    co_return verdict;
}
