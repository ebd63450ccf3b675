/*
 * Builds the upload engine's errors through named factories. Each factory fixes a Kind; the two
 * Drive request failures also keep the HTTP status and Drive's message, and notEnoughSpace keeps
 * the free and needed byte counts. forDriveRefusal turns a 403 or 429 answer whose body names an
 * account reason into one of the run-ending kinds. endsRun tells the caller whether the whole run
 * stops, and localizedDescription renders each kind as a sentence translated in the "UploadError"
 * context.
 */
#include "upload/UploadError.h"

#include <QCoreApplication>

#include "drive/DriveAnswerText.h"
#include "texts/AppFormatters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

UploadError UploadError::failedToCreateSession(int statusCode, const QString& message) {
    return UploadError(Kind::failedToCreateSession, statusCode, message);
}

UploadError UploadError::chunkUploadFailed(int statusCode, const QString& message) {
    return UploadError(Kind::chunkUploadFailed, statusCode, message);
}

UploadError UploadError::fileNotFound() {
    // The kinds without a Drive request carry status 0 and an empty message, so statusCode() reads
    // 0 for them.
    return UploadError(Kind::fileNotFound, 0, QString());
}

UploadError UploadError::cancelled() {
    return UploadError(Kind::cancelled, 0, QString());
}

UploadError UploadError::verificationFailed() {
    return UploadError(Kind::verificationFailed, 0, QString());
}

UploadError UploadError::storageQuotaExceeded() {
    return UploadError(Kind::storageQuotaExceeded, 0, QString());
}

UploadError UploadError::dailyUploadLimit() {
    return UploadError(Kind::dailyUploadLimit, 0, QString());
}

UploadError UploadError::notEnoughSpace(qint64 freeBytes, qint64 neededBytes) {
    // The private constructor takes no byte counts, so they are set afterwards; every other kind
    // keeps both at their default of 0.
    UploadError error(Kind::notEnoughSpace, 0, QString());
    error.m_freeBytes = freeBytes;
    error.m_neededBytes = neededBytes;
    return error;
}

std::optional<UploadError> UploadError::forDriveRefusal(int statusCode, const QByteArray& body) {
    // Only 403 (forbidden) and 429 (too many requests) can carry an account reason. Any other
    // status returns nothing without the body being parsed.
    if (statusCode != 403 && statusCode != 429)
        return std::nullopt;
    // The expected shape is {"error":{"errors":[{"reason":...}]}}. A body that is not JSON, or
    // lacks a step, yields an empty array, so the loop runs zero times and nothing is returned.
    const QJsonArray errors = QJsonDocument::fromJson(body)
                                  .object()
                                  .value(QStringLiteral("error"))
                                  .toObject()
                                  .value(QStringLiteral("errors"))
                                  .toArray();
    // Entries are checked in order and the first recognized reason wins, so a quota reason listed
    // before a rate-limit reason gives storageQuotaExceeded.
    for (const QJsonValue& error : errors) {
        const QString reason = error.toObject().value(QStringLiteral("reason")).toString();
        if (reason == QLatin1String("storageQuotaExceeded"))
            return storageQuotaExceeded();
        // Drive's 750 GB a day: it answers as a user rate limit that lasts until the next day.
        if (reason == QLatin1String("userRateLimitExceeded") || reason == QLatin1String("uploadLimitExceeded"))
            return dailyUploadLimit();
    }
    // For example, a 429 whose reasons are all unrecognized gives nothing, and the caller handles
    // it as an ordinary refusal.
    return std::nullopt;
}

bool UploadError::endsRun() const {
    // Session, chunk, fileNotFound and verification failures return false here: they concern one
    // file only.
    return m_kind == Kind::cancelled || m_kind == Kind::storageQuotaExceeded || m_kind == Kind::dailyUploadLimit ||
           m_kind == Kind::notEnoughSpace;
}

QString UploadError::localizedDescription() const {
    switch (m_kind) {
    case Kind::failedToCreateSession:
        // The status and Drive's message go through DriveAnswerText::describe, and its text fills
        // %1.
        return QCoreApplication::translate("UploadError", "Could not start the Google Drive upload session: %1")
            .arg(DriveAnswerText::describe(m_statusCode, m_message));
    case Kind::chunkUploadFailed:
        return QCoreApplication::translate("UploadError", "Could not upload the file to Google Drive: %1")
            .arg(DriveAnswerText::describe(m_statusCode, m_message));
    case Kind::fileNotFound:
        return QCoreApplication::translate("UploadError", "The source file does not exist or cannot be read.");
    case Kind::cancelled:
        return QCoreApplication::translate("UploadError", "The upload was cancelled by the user.");
    case Kind::verificationFailed:
        return QCoreApplication::translate("UploadError",
                                           "Upload check failed: the file in Drive differs from the local file.");
    case Kind::storageQuotaExceeded:
        return QCoreApplication::translate("UploadError", "Google Drive is full: the upload stopped.");
    case Kind::dailyUploadLimit:
        return QCoreApplication::translate("UploadError",
                                           "Google Drive's daily upload limit is reached: the next sync goes on.");
    case Kind::notEnoughSpace:
        //: %1 is Drive's free space, %2 what the selected items need
        return QCoreApplication::translate("UploadError",
                                           "Not enough space in Google Drive: %1 free, the selection needs %2.")
            .arg(AppFormatters::formattedBytes(m_freeBytes), AppFormatters::formattedBytes(m_neededBytes));
    }
    // Reached only when m_kind holds a value outside the enum, since the switch returns for every
    // Kind; the description is then empty.
    return QString();
}
