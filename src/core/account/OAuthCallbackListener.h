#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QTcpServer;
class QTcpSocket;

// The one-shot loopback listener of the sign-in, on the main thread's event loop. It answers only
// "GET /oauth/callback?...state=<ours>..."; anything else (another path, a wrong or missing state, junk, an empty or
// silent connection) gets a short page or is dropped and the listener keeps waiting. The first request with our
// state ends it: with its `code`, or without one (the user denied access) as cancelled.
class OAuthCallbackListener : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype maxRequestLineBytes = 8 * 1024;
    static constexpr int maxOpenConnections = 16;
    static constexpr int connectionTimeoutMs = 30 * 1000;

    // The pages the browser shows are in English or in Chinese.
    explicit OAuthCallbackListener(QString expectedState, bool english = false, QObject* parent = nullptr);
    ~OAuthCallbackListener() override;

    // False when the address or port cannot be taken.
    bool listen(const QHostAddress& address, quint16 port);
    quint16 serverPort() const;
    bool isListening() const;

    // The authorization code (percent-decoded once). Throws AuthError::userCancelled when the user denied access or
    // cancel() was called.
    QCoro::Task<QString> waitForCode();
    void cancel();
    bool isFinished() const { return m_finished; }

    static QByteArray successPage(bool english = false);

Q_SIGNALS:
    void finished();

private:
    void acceptConnections();
    void readFrom(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QByteArray& response);
    void handleRequestLine(QTcpSocket* socket, const QByteArray& line);
    void finish(std::optional<QString> code);

    QTcpServer* m_server;
    QString m_expectedState;
    bool m_english;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<QTcpSocket*> m_acceptOrder; // the open connections of m_buffers, oldest first
    bool m_finished = false;
    std::optional<QString> m_code;
};
