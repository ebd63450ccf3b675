#pragma once

#include "common/TidemarkError.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The upload engine's failures, described in the interface language.
class UploadError : public TidemarkError {
public:
    enum class Kind {
        failedToCreateSession,
        chunkUploadFailed,
        fileNotFound,
        cancelled,
        verificationFailed,
        storageQuotaExceeded, // Drive is full: no later file fits either, so the run stops
        dailyUploadLimit,     // Drive's upload cap for the day held beyond the outage wait
        notEnoughSpace,       // before the run: the items need more than Drive has free
    };

    // `message` is Drive's answer (its body, or what failed when there was none); the description says it as a
    // sentence.
    static UploadError failedToCreateSession(int statusCode, const QString& message);
    static UploadError chunkUploadFailed(int statusCode, const QString& message);
    static UploadError fileNotFound();
    static UploadError cancelled();
    // Drive's copy differs from the local file (MD5 or size): the file is not reported as finished.
    static UploadError verificationFailed();
    static UploadError storageQuotaExceeded();
    static UploadError dailyUploadLimit();
    static UploadError notEnoughSpace(qint64 freeBytes, qint64 neededBytes);
    qint64 freeBytes() const { return m_freeBytes; }     // notEnoughSpace only
    qint64 neededBytes() const { return m_neededBytes; } // notEnoughSpace only
    // The error a Drive refusal stands for when its reason is the account's (a full Drive, the day's upload cap);
    // nothing for any other answer.
    static std::optional<UploadError> forDriveRefusal(int statusCode, const QByteArray& body);
    // The run cannot go on with another file.
    bool endsRun() const;

    Kind kind() const { return m_kind; }
    int statusCode() const { return m_statusCode; } // failedToCreateSession and chunkUploadFailed, else 0
    QString message() const { return m_message; }   // failedToCreateSession and chunkUploadFailed

    QString localizedDescription() const override;

private:
    UploadError(Kind kind, int statusCode, QString message)
        : m_kind(kind), m_statusCode(statusCode), m_message(std::move(message)) {}

    Kind m_kind;
    int m_statusCode;
    QString m_message;
    qint64 m_freeBytes = 0;
    qint64 m_neededBytes = 0;
};
