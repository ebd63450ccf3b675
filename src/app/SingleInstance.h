#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

// One running Tidemark per user: the first launch listens on a local socket in the user's runtime folder; a
// later launch asks it to "reopen" and leaves.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // The default socket lives in $XDG_RUNTIME_DIR (only the user can reach it).
    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);

    static QString defaultSocketPath();

    // True when this process is the first instance and now listens; false when another instance answered and
    // was asked to reopen (this process should then quit).
    bool claim();

Q_SIGNALS:
    void reopenRequested();

private:
    void readRequest(class QLocalSocket* socket);

    QString m_socketPath;
    QLocalServer m_server;
};
