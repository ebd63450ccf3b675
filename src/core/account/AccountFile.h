#pragma once

#include "account/AuthConfig.h"
#include "common/FileStamp.h"

#include <QFileSystemWatcher>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

// auth.json (0600, in the application folder), shared by every process of the machine, and the account values in
// force in this one. A change writes only the members it changed, into the file as it stands under the folder's lock;
// a change made by another process is taken in when the folder reports it. Lives on the main thread.
class AccountFile : public QObject {
    Q_OBJECT

public:
    explicit AccountFile(QObject* parent = nullptr);

    QString path() const { return m_path; }

    // The values in force here, secrets included (the secret store fills those in). Change them through values(),
    // then save() the members changed.
    const AuthConfig& values() const { return m_values; }
    AuthConfig& values() { return m_values; }

    // Writes the named auth.json members (and any a failed write left) into the file as it stands. A failure keeps
    // the values in force here; the next save writes these members too.
    void save(const QStringList& changedFileKeys);
    // Takes in what another process wrote since this one last read or wrote the file.
    void reloadIfChangedElsewhere();

    // A secret the store has not accepted yet stays in the file meanwhile (older files carried them).
    bool keepsSecretInFile(const QString& key) const { return m_secretsKeptInFile.contains(key); }
    void releaseSecretFromFile(const QString& key) { m_secretsKeptInFile.remove(key); }

Q_SIGNALS:
    // Another process changed a sync setting (target folder, date subfolders, threshold, speed, outage wait).
    void settingsChangedElsewhere();
    // Another process changed the account (a sign-in, sign-out, credentials, expiry): its secrets changed too.
    void accountChangedElsewhere();

private:
    // Takes in the file's values of every member this process has no unsaved change of.
    void takeInFromFile(const QJsonObject& file);

    QString m_path;
    AuthConfig m_values;
    QSet<QString> m_secretsKeptInFile;
    FileStamp m_seenStamp;           // the version of auth.json last read or written here
    QSet<QString> m_unsavedFileKeys; // auth.json members changed here and not yet written
    QFileSystemWatcher m_watcher;
    QTimer m_folderTimer;
};
