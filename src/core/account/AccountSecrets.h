#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class AccountFile;
class SecretStore;

// The account's secrets (client secret, tokens) in the platform's secret store, which answers asynchronously: reads
// and writes run one after another in the order they were asked for, so a later write is never overtaken by an
// earlier one. The values in force live in the account file's values; a refused write keeps them for this run only.
class AccountSecrets : public QObject {
    Q_OBJECT

public:
    AccountSecrets(std::shared_ptr<SecretStore> store, AccountFile& file, QObject* parent = nullptr);

    // First in the queue: takes over the secrets an older auth.json still carries, reads the others, then loaded().
    void load();
    // Sets or removes the stored item (the value in force is already set by the caller).
    void write(const QString& key, const QString& value);
    void remove(const QString& key);
    // Reads every secret again (another process signed in or out), then secretsReread().
    void reread();
    // The store is asked for its current value of key, whatever is in force here.
    QCoro::Task<std::optional<QString>> readStored(QString key);
    // The value in force is held only here: the store refused it, it still waits in the file, or its write is queued.
    bool isOnlyHere(const QString& key) const;

    // Waits until every operation issued so far has finished. False when the store refused any write.
    QCoro::Task<bool> flush();

Q_SIGNALS:
    void loaded();
    void secretsReread();
    void drained();

private:
    QCoro::Task<> loadAll();
    QCoro::Task<bool> readAll();
    void enqueue(std::function<QCoro::Task<bool>()> operation, const QString& key);
    QCoro::Task<> runQueue();
    bool isQueued(const QString& key) const;

    std::shared_ptr<SecretStore> m_store;
    AccountFile& m_file;
    // Secret keys changed since start-up; loading must not overwrite them with older stored values.
    QSet<QString> m_changedSinceStart;

    struct Operation {
        QString key;
        std::function<QCoro::Task<bool>()> run;
    };
    std::deque<Operation> m_queue;
    bool m_running = false;
    QSet<QString> m_refusedKeys;
};
