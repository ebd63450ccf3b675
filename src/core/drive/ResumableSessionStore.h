#pragma once

#include "drive/DriveService.h"
#include "drive/ResumableSessionRecord.h"
#include "drive/RetryPolicy.h"
#include "drive/SessionAndOffset.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

// Opens resumable upload sessions and remembers them in resumable_sessions.json, so an interrupted upload continues
// where Drive stopped. The file is read and written whole on the thread pool for every operation; a file that cannot
// be read counts as empty and is set aside (".unreadable-<time>") before the next write replaces it.
class ResumableSessionStore {
public:
    static constexpr qint64 maximumSessionAgeSeconds = 7 * 24 * 60 * 60;

    // An empty path means resumable_sessions.json in the application folder.
    explicit ResumableSessionStore(DriveService service = DriveService(), QString filePath = QString());

    // Tests move time; the default is the wall clock.
    void setClock(std::function<QDateTime()> clock);
    void setRetryPolicy(RetryPolicy policy) { m_retry = std::move(policy); }

    QString resumableSessionsURL() const;

    // The session for the file and how many bytes Drive holds: a remembered session when it is for the same size,
    // content (fingerprint), folder, younger than 7 days, not marked completed and still known to Drive; else a new
    // one, remembered. Both requests are retried by the policy. A remembered record goes only when Drive says its
    // session is gone (404, 410), or when a new record replaces it; one Drive reports finished stays for the caller
    // to mark completed (or remove) once it has checked the copy. A status query that still fails throws
    // DriveRequestError (sessionQueryFailed) or NetworkError and keeps it for the next attempt.
    // Throws DriveRequestError (sessionNotCreated) when Drive refuses a new session, NetworkError when a request
    // cannot be carried out, DriveUnauthorizedError on a 401.
    QCoro::Task<SessionAndOffset> obtainSessionAndOffset(QString filePath, QString filename, qint64 fileSize,
                                                         QString fingerprint, QString parentFolderId, QString token);

    // A new session for a file whose turn comes next, opened while another file uploads so that the link does not
    // wait for it between files. Kept in memory only until the file's turn takes it (obtainSessionAndOffset records it
    // then): a run that ends first leaves nothing behind but a session Drive forgets unused. Nothing is opened when a
    // remembered session could be resumed; a failure is nothing opened (the turn asks again).
    QCoro::Task<void> openAhead(QString filePath, QString filename, qint64 fileSize, QString fingerprint,
                                QString parentFolderId, QString token);

    QCoro::Task<QHash<QString, ResumableSessionRecord>> loadResumableSessions() const;
    QCoro::Task<> saveResumableSession(ResumableSessionRecord record);
    QCoro::Task<> removeResumableSession(QString filePath);
    // One read-modify-write for all of them.
    QCoro::Task<> removeResumableSessions(QStringList filePaths);
    // Keeps the file's record as the trace of a finished upload (see ResumableSessionRecord); nothing when the file
    // has no record.
    QCoro::Task<> markCompleted(QString filePath, QString fileId, QString md5Checksum);

private:
    struct OpenedAhead {
        QString sessionURIString;
        qint64 fileSize = 0;
        QString fingerprint;
        QString parentFolderId;
        QDateTime openedAt;
    };
    // An opened-ahead session older than this is not taken: its file's turn never came in that run.
    static constexpr qint64 openedAheadSeconds = 30 * 60;

    bool isUsable(const OpenedAhead& opened, qint64 fileSize, const QString& fingerprint,
                  const QString& parentFolderId) const;
    QCoro::Task<DriveResponse> startSession(QString filename, qint64 fileSize, QString fingerprint,
                                            QString parentFolderId, QString token);
    bool isReusable(const ResumableSessionRecord& record, qint64 fileSize, const QString& fingerprint,
                    const QString& parentFolderId) const;
    QCoro::Task<SessionAndOffset> createSession(QString filePath, QString filename, qint64 fileSize,
                                                QString fingerprint, QString parentFolderId, QString token);

    DriveService m_service;
    RetryPolicy m_retry;
    QString m_filePath;
    std::function<QDateTime()> m_clock;
    QHash<QString, OpenedAhead> m_openedAhead; // by file path
};
