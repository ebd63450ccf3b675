#include "session/CardCleaner.h"

#include "upload/MediaVerifier.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>

const QStringList CardCleaner::companionExtensions = {QStringLiteral("lrf"), QStringLiteral("LRF"),
                                                      QStringLiteral("thm"), QStringLiteral("THM")};

namespace {

// A link counts as present even when it dangles: it is what gets removed, never its target.
bool entryExists(const QString& path) {
    const QFileInfo info(path);
    return info.isSymLink() || info.exists();
}

// The folder holding the entry, every link resolved, must lie inside the volume, so that a linked folder on a
// card can never lead a deletion elsewhere.
bool insideVolume(const QString& path, const QString& volumeRoot) {
    const QString realFolder = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    const QString realRoot = QFileInfo(volumeRoot).canonicalFilePath();
    if (realFolder.isEmpty() || realRoot.isEmpty())
        return false;
    if (realRoot == QLatin1String("/"))
        return true;
    return realFolder == realRoot || realFolder.startsWith(realRoot + QLatin1Char('/'));
}

struct Removal {
    bool removed = false;
    QString error; // set when the entry exists and could not be removed
};

Removal removeEntry(const QString& path, const QString& volumeRoot) {
    if (!insideVolume(path, volumeRoot))
        return {false, QStringLiteral("The file is outside its volume")};
    QFile file(path);
    if (file.remove())
        return {true, {}};
    // A card pulled meanwhile: say so rather than "No such file".
    if (!QFileInfo::exists(QFileInfo(path).absolutePath()))
        return {false, QStringLiteral("The card is no longer there")};
    return {false, file.errorString()};
}

// Removes the proxy and thumbnail files next to a video; returns their total size. Errors are ignored: a size read
// before a failed removal stays counted.
qint64 cleanCompanionFiles(const QString& mediaPath, const QString& volumeRoot) {
    const QFileInfo media(mediaPath);
    const QString base = media.absolutePath() + QLatin1Char('/') + media.completeBaseName();
    qint64 total = 0;
    for (const QString& extension : CardCleaner::companionExtensions) {
        const QString companion = base + QLatin1Char('.') + extension;
        if (!entryExists(companion) || !insideVolume(companion, volumeRoot))
            continue;
        const QFileInfo info(companion);
        // A link frees nothing of its own worth counting and its target is not ours.
        if (!info.isSymLink() && info.isFile())
            total += info.size();
        QFile::remove(companion);
    }
    return total;
}

// One file to remove, with what the worker needs to know of it.
struct Work {
    QString path;
    qint64 recordedSize = 0;
    QString volumeRoot;
    bool isVideo = false;
    bool byChoice = false; // junk or corrupt: goes without a check
    // Footage: the file as the content check read it; it goes only while it is still that file.
    qint64 checkedSize = -1;
    QDateTime checkedModified;
};

struct Outcome {
    enum class State { removed, gone, changed, failed } state = State::gone;
    QString error;
    qint64 freed = 0;
};

// On the thread pool.
Outcome removeOne(const Work& work) {
    Outcome outcome;
    if (!entryExists(work.path) && !QFileInfo::exists(work.volumeRoot + QStringLiteral("/DCIM"))) {
        // Not gone: out of reach with the card.
        outcome.state = Outcome::State::failed;
        outcome.error = QStringLiteral("The card is no longer there");
        return outcome;
    }
    if (!entryExists(work.path)) {
        // Footage that vanished keeps its companions: they may be all that is left of it.
        if (work.byChoice && work.isVideo)
            outcome.freed = cleanCompanionFiles(work.path, work.volumeRoot);
        return outcome;
    }
    const QFileInfo info(work.path);
    if (!work.byChoice && (info.size() != work.checkedSize || info.lastModified() != work.checkedModified)) {
        outcome.state = Outcome::State::changed;
        return outcome;
    }
    const bool isLink = info.isSymLink();
    const Removal removal = removeEntry(work.path, work.volumeRoot);
    if (!removal.removed) {
        // The companions of a file that stays belong with it.
        outcome.state = Outcome::State::failed;
        outcome.error = removal.error;
        return outcome;
    }
    outcome.state = Outcome::State::removed;
    outcome.freed = isLink ? 0 : work.recordedSize;
    if (work.isVideo)
        outcome.freed += cleanCompanionFiles(work.path, work.volumeRoot);
    return outcome;
}

} // namespace

bool CardCleaner::Report::signInNeeded() const {
    return std::any_of(kept.cbegin(), kept.cend(),
                       [](const Kept& k) { return k.reason == ContentCheck::Result::signInNeeded; });
}

CardCleaner::CardCleaner(QObject* parent) : QObject(parent), m_volumeRootOf(&MediaVerifier::cardRootOf) {}

void CardCleaner::setVolumeRootResolver(VolumeRootResolver resolver) {
    m_volumeRootOf = resolver ? std::move(resolver) : VolumeRootResolver(&MediaVerifier::cardRootOf);
}

void CardCleaner::setVerifier(MediaVerifier* verifier) {
    m_verifier = verifier;
}

QCoro::Task<> CardCleaner::run(QList<ScannedMediaItem> items) {
    QPointer<CardCleaner> self(this);
    m_lastReport = Report();
    QList<ScannedMediaItem> footage;
    for (const ScannedMediaItem& item : items) {
        if (!item.isJunk && !item.isCorrupt)
            footage.append(item);
    }
    QList<ContentCheck> checks;
    if (!footage.isEmpty()) {
        setCheckState(true, 0);
        if (QPointer<MediaVerifier> verifier = m_verifier) {
            const MediaVerifier::Progress progress = [self](qint64 hashed, qint64 total) {
                if (self)
                    self->setCheckState(true, total > 0 ? std::clamp(double(hashed) / double(total), 0.0, 1.0) : 0.0);
            };
            QCoro::Task<QList<ContentCheck>> checking = verifier->checkItems(footage, progress);
            checks = co_await checking;
            if (!self)
                co_return;
        }
        setCheckState(false, 0);
    }

    Report report;
    QList<Work> work;
    QList<ScannedMediaItem> workItems;
    qsizetype next = 0; // the next footage item's check
    for (const ScannedMediaItem& item : items) {
        Work w;
        w.path = item.id();
        w.recordedSize = item.sizeBytes;
        w.volumeRoot = m_volumeRootOf(item.id());
        w.isVideo = item.kind == MediaKind::video;
        w.byChoice = item.isJunk || item.isCorrupt;
        if (!w.byChoice) {
            const ContentCheck check = next < checks.size() ? checks[next] : ContentCheck{};
            ++next;
            if (check.result == ContentCheck::Result::gone) {
                report.alreadyGone.append(item);
                continue;
            }
            if (!check.confirmed()) {
                report.kept.append({item, check.result, check.detail});
                continue;
            }
            w.checkedSize = check.size;
            w.checkedModified = check.modified;
        }
        work.append(w);
        workItems.append(item);
    }
    if (!work.isEmpty()) {
        // Named first: g++ 12 destroys the captures of a lambda inside a co_await expression twice.
        QFuture<QList<Outcome>> pending = QtConcurrent::run([work] {
            QList<Outcome> outcomes;
            for (const Work& w : work)
                outcomes.append(removeOne(w));
            return outcomes;
        });
        const QList<Outcome> outcomes = co_await pending;
        if (!self)
            co_return;
        for (qsizetype i = 0; i < outcomes.size(); ++i) {
            const Outcome& outcome = outcomes[i];
            const ScannedMediaItem& item = workItems[i];
            report.freedBytes += outcome.freed;
            switch (outcome.state) {
            case Outcome::State::removed:
                ++report.removedCount;
                report.deleted.append(item);
                break;
            case Outcome::State::gone:
                (work[i].byChoice ? report.deleted : report.alreadyGone).append(item);
                break;
            case Outcome::State::changed:
                report.kept.append({item, ContentCheck::Result::changedOnCard, {}});
                break;
            case Outcome::State::failed:
                report.failed.append({item.id(), outcome.error});
                break;
            }
        }
    }
    m_lastReport = report;
    if (!report.kept.isEmpty())
        Q_EMIT itemsKept(report.kept);
}

QCoro::Task<> CardCleaner::executeSingleDelete(ScannedMediaItem item,
                                               std::function<void(qint64 freedBytes)> onSuccess) {
    QPointer<CardCleaner> self(this);
    QCoro::Task<> running = run({item});
    co_await running;
    if (!self)
        co_return;
    const Report& report = m_lastReport;
    if (report.failed.isEmpty() && report.kept.isEmpty() && onSuccess) {
        // A junk or corrupt file that was gone already counts with its recorded size.
        const bool counted = report.removedCount > 0 || item.isJunk || item.isCorrupt;
        onSuccess(report.freedBytes + (report.removedCount == 0 && counted ? item.sizeBytes : 0));
    }
}

QCoro::Task<> CardCleaner::executeBatchDelete(QList<ScannedMediaItem> items,
                                              std::function<void(int removedCount, qint64 freedBytes)> onSuccess) {
    if (items.isEmpty())
        co_return;
    setIsDeleting(true);
    QPointer<CardCleaner> self(this);
    QCoro::Task<> running = run(items);
    co_await running;
    if (!self)
        co_return;
    const Report& report = m_lastReport;
    if (onSuccess)
        onSuccess(report.removedCount, report.freedBytes);
    setIsDeleting(false);
}

void CardCleaner::setCheckState(bool checking, double progress) {
    if (checking == m_isChecking && progress == m_checkProgress)
        return;
    m_isChecking = checking;
    m_checkProgress = progress;
    Q_EMIT checkProgressChanged();
}

void CardCleaner::setIsDeleting(bool deleting) {
    if (deleting == m_isDeleting)
        return;
    m_isDeleting = deleting;
    Q_EMIT isDeletingChanged();
}
