#pragma once

#include "common/TidemarkError.h"

#include <QString>

// The upload engine's failures. Their descriptions are fixed texts, shown unchanged whatever the interface language.
class UploadError : public TidemarkError {
public:
    enum class Kind { failedToCreateSession, chunkUploadFailed, fileNotFound, cancelled, verificationFailed };

    static UploadError failedToCreateSession(const QString& message);
    static UploadError chunkUploadFailed(int statusCode, const QString& message);
    static UploadError fileNotFound();
    static UploadError cancelled();
    // Drive's copy differs from the local file (MD5 or size): the file is not reported as finished.
    static UploadError verificationFailed();

    Kind kind() const { return m_kind; }
    int statusCode() const { return m_statusCode; } // chunkUploadFailed only, else 0
    QString message() const { return m_message; }   // failedToCreateSession and chunkUploadFailed

    QString localizedDescription() const override;

private:
    UploadError(Kind kind, int statusCode, QString message)
        : m_kind(kind), m_statusCode(statusCode), m_message(std::move(message)) {}

    Kind m_kind;
    int m_statusCode;
    QString m_message;
};
