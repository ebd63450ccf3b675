/*
 * Checks whether each card file's content is in Drive, for a volume about to be cleared.
 * checkItems reads each file's size, modification time and fingerprint on the thread pool, then
 * lookUp asks Drive: first the copy the ledger records, then copies carrying the fingerprint. The
 * file is hashed only when a non-trashed copy of its size exists. One shared counter (Local)
 * collects the bytes hashed or skipped, and a timer publishes it as progress. verifyVolume sorts
 * the per-file results into a VolumeVerdict and adds files the scan did not cover.
 */
#include "upload/MediaVerifier.h"

#include "account/AuthError.h"
#include "common/Md5Digest.h"
#include "common/TidemarkError.h"
#include "drive/DriveUnauthorizedError.h"
#include "ledger/Ledger.h"
#include "media/MediaScanner.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// Each read fills a buffer of this size, allocated once per hashFile call.
constexpr qint64 hashBlockSize = 4 * 1024 * 1024;
constexpr int progressIntervalMs = 200;
// Files in a row whose lookups failed after their retries: Drive is taken for down and the rest are not asked about.
constexpr int failuresBeforeGivingUp = 2;

using Counter = std::shared_ptr<std::atomic<qint64>>;

// Every state but read maps to a ContentCheck result through resultOf.
enum class LocalState { read, gone, unreadable, changed };

// The defaults (gone, size 0, no fingerprint) are what readHead returns for a file that does not
// exist.
struct Head {
    LocalState state = LocalState::gone;
    qint64 size = 0;
    QDateTime modified;
    QString fingerprint;
};

// A failed read of a file still on disk is unreadable; one whose path has vanished is gone.
LocalState missingOrUnreadable(const QString& path) {
    return QFileInfo::exists(path) ? LocalState::unreadable : LocalState::gone;
}

// On the thread pool: the file's size, modification time and fingerprint, read now.
Head readHead(const QString& path) {
    Head head;
    const QFileInfo info(path);
    if (!info.exists())
        return head;
    head.size = info.size();
    head.modified = info.lastModified();
    // When no fingerprint comes back, the path is checked again to tell a deletion from a read
    // failure.
    const std::optional<QString> fingerprint = Ledger::calculateFingerprintSync(path, head.size);
    if (!fingerprint) {
        head.state = missingOrUnreadable(path);
        return head;
    }
    head.fingerprint = *fingerprint;
    head.state = LocalState::read;
    return head;
}

struct Digest {
    LocalState state = LocalState::gone;
    QString md5;
};

// On the thread pool. The size and modification time must still be those of readHead(): a file written to meanwhile
// cannot be vouched for.
Digest hashFile(const QString& path, qint64 size, const QDateTime& modified, const Counter& hashed) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {missingOrUnreadable(path), {}};
    Md5Digest md5;
    QByteArray block(hashBlockSize, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0) {
            // On a read error the unread rest is still counted, so progress reaches the total.
            // Example: size 10 MiB, 4 MiB read, then failure: 6 MiB is added.
            hashed->fetch_add(std::max<qint64>(0, size - total));
            return {missingOrUnreadable(path), {}};
        }
        if (read == 0)
            break;
        md5.addData(block.constData(), read);
        total += read;
        hashed->fetch_add(read);
    }
    const QFileInfo after(path);
    if (!after.exists())
        return {LocalState::gone, {}};
    // The byte count is compared as well as the stat. Example: a file that grew from 10 to 12 MiB
    // reads 12 MiB, so it is changed even if its time stayed the same.
    if (total != size || after.size() != size || after.lastModified() != modified)
        return {LocalState::changed, {}};
    return {LocalState::read, md5.hex()};
}

// A pulled card leaves its mount point empty or gone.
bool cardPresent(const QString& cardRoot) {
    // The card counts as present while its DCIM folder exists.
    return QDir(cardRoot + QStringLiteral("/DCIM")).exists();
}

QString relativeName(const QString& volumePath, const ScannedMediaItem& item) {
    return QDir(volumePath).relativeFilePath(item.id());
}

// read falls through to inDrive; both callers here rule read out before calling.
ContentCheck::Result resultOf(LocalState state) {
    switch (state) {
    case LocalState::gone:
        return ContentCheck::Result::gone;
    case LocalState::unreadable:
        return ContentCheck::Result::unreadable;
    case LocalState::changed:
        return ContentCheck::Result::changedOnCard;
    case LocalState::read:
        break;
    }
    return ContentCheck::Result::inDrive;
}

} // namespace

// Shared by pointer so the timer's lambda and the thread-pool jobs keep the counter alive while
// they use it.
struct MediaVerifier::Local {
    Counter hashed = std::make_shared<std::atomic<qint64>>(0);
};

MediaVerifier::MediaVerifier(Ledger* ledger, UploadAccount account, RetryPolicy retry, QObject* parent)
    : QObject(parent), m_ledger(ledger), m_account(std::move(account)) {
    // The retry policy governs m_lookup's Drive queries.
    m_lookup.setRetryPolicy(std::move(retry));
}

// Cuts the path at its last "/DCIM/", in any case. Example: "/Volumes/CARD/DCIM/100X/a.jpg" gives
// "/Volumes/CARD", and "/DCIM/a.jpg" gives "/". A path without DCIM gives its folder.
QString MediaVerifier::cardRootOf(const QString& filePath) {
    const QString clean = QDir::cleanPath(filePath);
    const qsizetype dcim = clean.lastIndexOf(QLatin1String("/DCIM/"), -1, Qt::CaseInsensitive);
    if (dcim >= 0)
        return dcim == 0 ? QStringLiteral("/") : clean.left(dcim);
    return QFileInfo(clean).absolutePath();
}

template <typename T> QCoro::Task<T> MediaVerifier::withToken(std::function<QCoro::Task<T>(QString token)> request) {
    // A token is fetched only when none is held, and is kept in m_token for the run's later
    // lookups.
    if (m_token.isEmpty())
        m_token = co_await m_account.getValidAccessToken();
    co_return co_await m_account.withRefreshOn401(m_token, std::move(request));
}

// Asks Drive for the copies that could hold the file, cheapest first, and hashes the file only when one of the right
// size exists. Throws what the lookups throw.
QCoro::Task<ContentCheck::Result> MediaVerifier::lookUp(QString path, ContentCheck* check,
                                                        std::shared_ptr<Local> local) {
    QPointer<MediaVerifier> self(this);
    const QString fingerprint = check->fingerprint;
    const qint64 size = check->size;
    // True once any non-trashed copy was seen, of any size; with no candidate it turns notInDrive
    // into differs.
    bool sawCopy = false;
    QSet<QString> seen;
    QList<DriveFileInfo> candidates;
    // Copies are counted once by id, since the recorded copy can come back again from the
    // fingerprint search.
    const auto consider = [&](const DriveFileInfo& file) {
        if (file.trashed || seen.contains(file.id))
            return;
        seen.insert(file.id);
        sawCopy = true;
        if (file.size == size)
            candidates.append(file);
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
        if (recorded)
            consider(*recorded);
    }
    bool searched = false;
    const std::function<QCoro::Task<QList<DriveFileInfo>>(QString)> byFingerprint =
        [lookup, fingerprint](QString token) { return lookup->findByFingerprint(fingerprint, token); };
    if (candidates.isEmpty()) {
        searched = true;
        const QList<DriveFileInfo> carriers = co_await withToken(byFingerprint);
        for (const DriveFileInfo& carrier : carriers)
            consider(carrier);
    }
    if (candidates.isEmpty()) {
        // With no candidate the file is not read, but its bytes count as done for progress.
        local->hashed->fetch_add(size);
        co_return sawCopy ? ContentCheck::Result::differs : ContentCheck::Result::notInDrive;
    }

    const QDateTime modified = check->modified;
    const Counter hashed = local->hashed;
    // The values are captured by copy for the pool thread.
    QFuture<Digest> pending =
        QtConcurrent::run([path, size, modified, hashed] { return hashFile(path, size, modified, hashed); });
    const Digest digest = co_await pending;
    // If the verifier was destroyed during hashing, nothing more is asked and the file counts as
    // unreachable.
    if (!self)
        co_return ContentCheck::Result::unreachable;
    if (digest.state != LocalState::read)
        co_return resultOf(digest.state);
    const auto holds = [&] {
        return std::any_of(candidates.cbegin(), candidates.cend(), [&](const DriveFileInfo& file) {
            // MD5 hex strings are compared ignoring case.
            return file.md5Checksum.compare(digest.md5, Qt::CaseInsensitive) == 0;
        });
    };
    if (holds())
        co_return ContentCheck::Result::inDrive;
    // Example: the record names a bad copy, but another file carrying the fingerprint holds the
    // content; the deferred search finds it.
    if (!searched) {
        const QList<DriveFileInfo> carriers = co_await withToken(byFingerprint);
        for (const DriveFileInfo& carrier : carriers)
            consider(carrier);
        if (holds())
            co_return ContentCheck::Result::inDrive;
    }
    // A copy of the right size existed, but none had this MD5.
    co_return ContentCheck::Result::differs;
}

QCoro::Task<QList<ContentCheck>> MediaVerifier::checkItems(QList<ScannedMediaItem> items, Progress progress) {
    QPointer<MediaVerifier> self(this);
    // Index-aligned with items. An item left when the verifier goes away keeps ContentCheck's
    // default, unreachable.
    QList<ContentCheck> checks(items.size());
    qint64 totalBytes = 0;
    for (const ScannedMediaItem& item : items)
        totalBytes += std::max<qint64>(0, item.sizeBytes);
    auto local = std::make_shared<Local>();
    // The timer lives in the coroutine frame and publishes the shared counter every 200 ms until
    // checkItems returns.
    QTimer ticker;
    ticker.setInterval(progressIntervalMs);
    if (progress) {
        connect(&ticker, &QTimer::timeout, this,
                [progress, local, totalBytes] { progress(*local->hashed, totalBytes); });
        ticker.start();
        progress(0, totalBytes);
    }

    // The ledger is loaded and refreshed before lookUp reads entries from it.
    if (m_ledger) {
        co_await m_ledger->waitUntilLoaded();
        if (self && m_ledger)
            co_await m_ledger->refresh();
    }
    // The records of another account name copies this one cannot see; knowing the account keeps them apart.
    if (self && m_ledger && m_account.getAccountId) {
        try {
            const QString accountId = co_await m_account.getAccountId();
            if (self && m_ledger)
                m_ledger->setAccountId(accountId);
        } catch (const TidemarkError&) {
            // The lookups below meet the same trouble and report it item by item.
        }
    }
    std::optional<ContentCheck> rest; // once Drive or the sign-in failed: what every item left gets
    // Any successful lookup resets this. Example: unreachable, found, unreachable leaves 1, so the
    // run keeps asking.
    int failuresInARow = 0;
    // Once a card is found missing, its later items are marked cardRemoved without reading.
    QSet<QString> pulledCards;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!self)
            co_return checks;
        ContentCheck& check = checks[i];
        const QString path = items[i].id();
        const QString card = cardRootOf(path);
        if (pulledCards.contains(card)) {
            check.result = ContentCheck::Result::cardRemoved;
            continue;
        }
        // Checked after the pulled-card test, so a removed card wins over the shared failure.
        if (rest) {
            check = *rest;
            continue;
        }
        QFuture<Head> reading = QtConcurrent::run([path] { return readHead(path); });
        const Head head = co_await reading;
        if (!self)
            co_return checks;
        // Checked after the read, because removing the card can itself cause a read to fail.
        if (!cardPresent(card)) {
            pulledCards.insert(card);
            check.result = ContentCheck::Result::cardRemoved;
            continue;
        }
        check.fingerprint = head.fingerprint;
        check.size = head.size;
        check.modified = head.modified;
        if (head.state != LocalState::read) {
            // A file that was not read still counts toward the progress total.
            local->hashed->fetch_add(std::max<qint64>(0, items[i].sizeBytes));
            check.result = resultOf(head.state);
            continue;
        }
        try {
            QCoro::Task<ContentCheck::Result> lookup = lookUp(path, &check, local);
            check.result = co_await lookup;
            failuresInARow = 0;
        } catch (const AuthError& error) {
            check.result = ContentCheck::Result::signInNeeded;
            check.detail = error.localizedDescription();
        } catch (const DriveUnauthorizedError& error) {
            // Refused again with a token just renewed.
            check.result = ContentCheck::Result::signInNeeded;
            check.detail = error.localizedDescription();
        } catch (const TidemarkError& error) {
            check.result = ContentCheck::Result::unreachable;
            check.detail = error.localizedDescription();
            ++failuresInARow;
        }
        if (!self)
            co_return checks;
        if (check.result == ContentCheck::Result::signInNeeded ||
            (check.result == ContentCheck::Result::unreachable && failuresInARow >= failuresBeforeGivingUp)) {
            rest = ContentCheck{check.result, check.detail, {}, -1, {}};
        }
        // A lookup that hashed the file may have failed because the card left; cardRemoved then
        // replaces the result, and the ledger is not touched.
        if (!cardPresent(card)) {
            pulledCards.insert(card);
            check.result = ContentCheck::Result::cardRemoved;
            continue;
        }
        // The record no longer tells the truth: its copy is gone or is not this content.
        if ((check.result == ContentCheck::Result::notInDrive || check.result == ContentCheck::Result::differs) &&
            m_ledger)
            m_ledger->markCloudCopyMissing(check.fingerprint);
    }
    // Progress is closed at the total even when some files were skipped.
    if (self && progress)
        progress(totalBytes, totalBytes);
    co_return checks;
}

QCoro::Task<VolumeVerdict> MediaVerifier::verifyVolume(QString volumePath, QList<ScannedMediaItem> items,
                                                       QString dcimPath) {
    VolumeVerdict verdict;
    verdict.path = volumePath;
    QPointer<MediaVerifier> self(this);
    // An item that is corrupt is listed as corrupt only, not also as junk.
    for (const ScannedMediaItem& item : items) {
        const QString name = relativeName(volumePath, item);
        if (item.isCorrupt)
            verdict.corrupt.append(name);
        else if (item.isJunk)
            verdict.junk.append(name);
    }
    // self guards the signal in case the verifier is destroyed while the check runs.
    const Progress progress = [this, self](qint64 hashed, qint64 total) {
        if (self)
            Q_EMIT this->progress(hashed, total);
    };
    // Junk is checked as well: the user may have synced it, and formatting deletes what was not.
    QCoro::Task<QList<ContentCheck>> checking = checkItems(items, progress);
    const QList<ContentCheck> checks = co_await checking;
    for (qsizetype i = 0; i < checks.size(); ++i) {
        const ScannedMediaItem& item = items[i];
        const QString name = relativeName(volumePath, item);
        // Corrupt items are handled like junk here.
        const bool junk = item.isJunk || item.isCorrupt;
        switch (checks[i].result) {
        case ContentCheck::Result::inDrive:
            verdict.verified.append(name);
            break;
        case ContentCheck::Result::notInDrive:
        case ContentCheck::Result::differs:
        case ContentCheck::Result::changedOnCard:
        case ContentCheck::Result::unreadable:
            // Junk that is not vouched for goes to unverifiedJunk with its size. Other files go to
            // missing when no copy exists, and to mismatched otherwise.
            if (junk)
                verdict.unverifiedJunk.append({name, std::max<qint64>(0, item.sizeBytes)});
            else if (checks[i].result == ContentCheck::Result::notInDrive)
                verdict.missing.append(name);
            else
                verdict.mismatched.append(name);
            break;
        case ContentCheck::Result::gone:
            // Deleted since the scan, card still there: nothing of it is left to lose.
            break;
        case ContentCheck::Result::cardRemoved:
            verdict.cardRemoved = true;
            break;
        case ContentCheck::Result::unreachable:
        case ContentCheck::Result::signInNeeded:
            // Whether the file is there is unknown.
            if (verdict.error.isEmpty())
                verdict.error = checks[i].detail;
            break;
        }
    }
    // Files the scan did not cover are looked for only when a DCIM path is given and the card is
    // still present.
    if (self && !dcimPath.isEmpty() && !verdict.cardRemoved) {
        QFuture<QList<UncoveredFile>> uncovered =
            QtConcurrent::run([dcimPath] { return MediaScanner::findUncoveredFilesBlocking(dcimPath); });
        const QList<UncoveredFile> found = co_await uncovered;
        const QDir volume(volumePath);
        for (const UncoveredFile& file : found)
            verdict.notCovered.append({volume.relativeFilePath(file.path), file.sizeBytes});
    }
    co_return verdict;
}
