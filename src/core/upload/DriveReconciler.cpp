#include "upload/DriveReconciler.h"

#include "drive/DriveFileLookup.h"
#include "upload/SourceFileError.h"
#include "upload/SourceFileReader.h"
#include "upload/UploadAccount.h"
#include "upload/UploadError.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QFileInfo>
#include <QtConcurrent>

#include <algorithm>
#include <exception>

DriveReconciler::DriveReconciler(DriveFileLookup& lookup, const UploadAccount& account, QString& token,
                                 ProgressPublisher& progress, RunControl control)
    : m_lookup(lookup), m_account(account), m_token(token), m_progress(progress), m_control(std::move(control)) {}

template <typename T>
QCoro::Task<std::optional<T>> DriveReconciler::lookupOrNothing(const std::function<QCoro::Task<T>(QString)>& request) {
    std::optional<T> result = co_await m_account.lookupOrNothing(m_token, request);
    m_control.throwIfCancelled();
    co_return result;
}

QCoro::Task<std::optional<QList<DriveFileInfo>>> DriveReconciler::askDrive(QString fingerprint, QString folderId) {
    // (a) Our fingerprint property, anywhere.
    const std::function<QCoro::Task<QList<DriveFileInfo>>(QString)> byFingerprint = [this, fingerprint](QString token) {
        return m_lookup.findByFingerprint(fingerprint, token);
    };
    const std::function<QCoro::Task<QList<DriveFileInfo>>(QString)> list = [this, folderId](QString token) {
        return m_lookup.listFolder(folderId, token);
    };
    // Both tasks start here and are both awaited before anything leaves this function.
    QCoro::Task<std::optional<QList<DriveFileInfo>>> carriersFound = lookupOrNothing(byFingerprint);
    std::optional<QCoro::Task<std::optional<QList<DriveFileInfo>>>> listed;
    if (!m_listings.contains(folderId))
        listed.emplace(lookupOrNothing(list));
    std::exception_ptr failure;
    std::optional<QList<DriveFileInfo>> found;
    try {
        found = co_await carriersFound;
    } catch (...) {
        failure = std::current_exception();
    }
    if (listed) {
        try {
            // A listing only saves work: without it the folder's items are uploaded.
            const std::optional<QList<DriveFileInfo>> listing = co_await *listed;
            if (!failure) {
                Listing byName;
                for (const DriveFileInfo& file : listing.value_or(QList<DriveFileInfo>()))
                    byName[file.name].append(file);
                m_listings.insert(folderId, std::move(byName));
            }
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return found;
}

QCoro::Task<bool> DriveReconciler::lookAhead(ScannedMediaItem item, QString fingerprint, QString folderId) {
    std::optional<QList<DriveFileInfo>> carriers;
    try {
        carriers = co_await askDrive(fingerprint, folderId);
    } catch (...) {
        co_return false; // the item's turn asks again and meets the failure there
    }
    m_ahead.insert(item.id(), Ahead{fingerprint, folderId, carriers});
    if (!carriers || !m_listings.contains(folderId))
        co_return false;
    const auto couldBe = [&item](const DriveFileInfo& file) { return !file.trashed && file.size == item.sizeBytes; };
    const QList<DriveFileInfo> named = m_listings.value(folderId).value(item.filename);
    co_return std::none_of(carriers->cbegin(), carriers->cend(), couldBe) &&
        std::none_of(named.cbegin(), named.cend(), couldBe);
}

QCoro::Task<std::optional<DriveReconciler::Found>> DriveReconciler::find(ScannedMediaItem item, QString fingerprint,
                                                                         QString folderId, QString folderPath,
                                                                         RunPosition position) {
    // Our MD5 of the file, read at most once and only when a candidate calls for it; none when the file could not
    // be read whole or changed meanwhile.
    std::optional<std::optional<QString>> ours;

    std::optional<QList<DriveFileInfo>> found;
    const std::optional<Ahead> ahead =
        m_ahead.contains(item.id()) ? std::optional(m_ahead.take(item.id())) : std::nullopt;
    if (ahead && ahead->fingerprint == fingerprint && ahead->folderId == folderId && m_listings.contains(folderId))
        found = ahead->carriers;
    else
        found = co_await askDrive(fingerprint, folderId);
    const QList<DriveFileInfo> carriers = found.value_or(QList<DriveFileInfo>());
    for (const DriveFileInfo& carrier : std::as_const(carriers)) {
        if (carrier.trashed || carrier.size != item.sizeBytes)
            continue;
        // The fingerprint leaves the middle of a large file out: a copy whose MD5 Drive names must match ours too, or
        // a bad copy that could not be trashed would pass for the file.
        if (!carrier.md5Checksum.isEmpty()) {
            if (!ours)
                ours = co_await localMd5(item, position);
            if (!*ours || **ours != carrier.md5Checksum)
                continue;
        }
        const std::function<QCoro::Task<QString>(QString)> resolvePath = [this, carrier](QString token) {
            return m_lookup.pathOf(carrier, token);
        };
        const QString path =
            (co_await lookupOrNothing(resolvePath)).value_or(folderPath + QLatin1Char('/') + carrier.name);
        co_return Found{carrier.id, path, ours && *ours ? **ours : std::optional<QString>()};
    }

    // (b) The same name and size in the item's folder: the same file only when the MD5s agree.
    const QList<DriveFileInfo> named = m_listings.value(folderId).value(item.filename);
    for (const DriveFileInfo& file : named) {
        if (file.size != item.sizeBytes || file.md5Checksum.isEmpty())
            continue;
        if (!ours)
            ours = co_await localMd5(item, position);
        if (*ours && **ours == file.md5Checksum)
            co_return Found{file.id, folderPath + QLatin1Char('/') + item.filename, **ours};
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> DriveReconciler::localMd5(ScannedMediaItem item, RunPosition position) {
    const QString path = item.id();
    const auto stamp = [path]() -> std::pair<qint64, QDateTime> {
        const QFileInfo info(path);
        return {info.size(), info.lastModified().toUTC()};
    };
    QFuture<std::pair<qint64, QDateTime>> before = QtConcurrent::run(stamp);
    const auto first = co_await before;
    if (first.first != item.sizeBytes)
        co_return std::nullopt;
    SourceFileReader reader(path, item.sizeBytes);
    if (!co_await reader.open())
        co_return std::nullopt;
    m_progress.checking(item.filename, position, 0, item.sizeBytes);
    for (qint64 offset = 0; offset < item.sizeBytes;) {
        offset = std::min(item.sizeBytes, offset + md5StepBytes);
        try {
            co_await reader.hashUpTo(offset);
        } catch (const SourceFileError&) {
            co_return std::nullopt;
        } catch (const UploadError&) {
            co_return std::nullopt; // gone from its path: the upload reports it
        }
        co_await m_control.pausePoint();
        m_progress.checking(item.filename, position, offset, item.sizeBytes);
    }
    // A file written to while it was read is not the file whose MD5 this is.
    QFuture<std::pair<qint64, QDateTime>> after = QtConcurrent::run(stamp);
    if (co_await after != first)
        co_return std::nullopt;
    co_return reader.md5Hex();
}
