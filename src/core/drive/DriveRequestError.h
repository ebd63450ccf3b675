#pragma once

#include "common/TidemarkError.h"

#include <QString>

// Drive answered a request with a failure that retrying did not mend (or that retrying cannot mend). The request
// layer's own error: the upload run maps the refused session to its own error where it meets it.
class DriveRequestError : public TidemarkError {
public:
    enum class Kind {
        folderNotFound, // the folder search failed, so whether the folder exists is unknown
        folderNotCreated,
        sessionNotCreated,
        sessionQueryFailed, // the status query of a saved session
        fileQueryFailed,    // a search, listing or files.get, so whether the file is in Drive is unknown
        fileNotTrashed,
        // The target folder's link or ID names nothing Tidemark can reach (drive.file sees only the folders it
        // made), a file that is no folder, or a folder in a shared drive.
        folderNotReachable,
        aboutQueryFailed, // about.get: who is signed in, and the storage quota
    };

    DriveRequestError(Kind kind, int statusCode, QString message)
        : m_kind(kind), m_statusCode(statusCode), m_message(std::move(message)) {}

    Kind kind() const { return m_kind; }
    int statusCode() const { return m_statusCode; } // 0 when the answer was not HTTP
    QString message() const { return m_message; }   // the server's text

    QString localizedDescription() const override;

private:
    Kind m_kind;
    int m_statusCode;
    QString m_message;
};
