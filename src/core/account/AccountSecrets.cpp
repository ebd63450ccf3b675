/*
 * Runs every secret-store operation one at a time through a single queue. write, remove and reread
 * append an Operation and start runQueue only when nothing is running. loadAll marks the queue
 * busy itself, so anything asked for meanwhile waits and is drained when it ends. The values in
 * force live in AccountFile::values(), and the store mirrors them. m_refusedKeys holds keys whose
 * last operation failed; flush reports them, and isOnlyHere uses them to keep rereads from
 * overwriting local values.
 */
#include "account/AccountSecrets.h"

#include "account/AccountFile.h"
#include "account/AuthConfig.h"
#include "platform/SecretStore.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

#include <algorithm>

AccountSecrets::AccountSecrets(std::shared_ptr<SecretStore> store, AccountFile& file, QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_file(file) {}

void AccountSecrets::load() {
    // The returned task is not awaited: it runs until its first suspension and resumes on its own.
    loadAll();
}

QCoro::Task<> AccountSecrets::loadAll() {
    // Loading runs first in the queue, so later writes cannot be overtaken by it.
    m_running = true;
    QPointer<AccountSecrets> self(this);
    const std::shared_ptr<SecretStore> store = m_store;
    // A copy, so which secrets still sit in the file is judged as of the start, not after values
    // change during the awaits.
    const AuthConfig fileConfig = m_file.values();
    bool tookOver = false;
    bool allAccepted = true;
    for (const QString& key : AuthConfig::secretKeys()) {
        if (m_changedSinceStart.contains(key))
            continue;
        const std::optional<QString> fileValue = *fileConfig.field(key);
        // A secret still carried by the file is moved into the store; it leaves the file only once
        // the store accepts it.
        if (fileValue) {
            tookOver = true;
            const bool accepted = co_await store->write(key, *fileValue);
            if (!self)
                co_return;
            if (accepted) {
                m_file.releaseSecretFromFile(key);
            } else {
                allAccepted = false;
                m_refusedKeys.insert(key);
            }
        } else {
            std::optional<QString> stored = co_await store->read(key);
            if (!self)
                co_return;
            if (!m_changedSinceStart.contains(key))
                *m_file.values().field(key) = std::move(stored);
        }
    }
    // Saving now drops the released secrets from auth.json, since they are no longer serialized. A
    // single refusal keeps every one of them in the file.
    if (tookOver && allAccepted) {
        QStringList secretFileKeys;
        for (const QString& key : AuthConfig::secretKeys())
            secretFileKeys.append(AuthConfig::fileKey(key));
        m_file.save(secretFileKeys);
    }

    Q_EMIT loaded();
    m_running = false;
    // Operations enqueued while loading ran only waited; they start now.
    if (!m_queue.empty())
        runQueue();
    else
        Q_EMIT drained();
}

void AccountSecrets::write(const QString& key, const QString& value) {
    // Recorded so a loadAll still in progress does not overwrite this newer value with the stored
    // one.
    m_changedSinceStart.insert(key);
    m_file.releaseSecretFromFile(key);
    enqueue([store = m_store, key, value] { return store->write(key, value); }, key);
}

void AccountSecrets::remove(const QString& key) {
    m_changedSinceStart.insert(key);
    m_file.releaseSecretFromFile(key);
    enqueue([store = m_store, key] { return store->remove(key); }, key);
}

void AccountSecrets::reread() {
    enqueue([this] { return readAll(); }, QString());
}

QCoro::Task<bool> AccountSecrets::readAll() {
    QPointer<AccountSecrets> self(this);
    const std::shared_ptr<SecretStore> store = m_store;
    for (const QString& key : AuthConfig::secretKeys()) {
        std::optional<QString> stored = co_await store->read(key);
        if (!self)
            co_return false;
        // A value set here while the read ran is newer than the store's, and a value the store refused or that
        // still waits in the file is only here.
        if (!isOnlyHere(key))
            *m_file.values().field(key) = std::move(stored);
    }
    Q_EMIT secretsReread();
    co_return true;
}

QCoro::Task<std::optional<QString>> AccountSecrets::readStored(QString key) {
    return m_store->read(std::move(key));
}

bool AccountSecrets::isOnlyHere(const QString& key) const {
    return m_refusedKeys.contains(key) || m_file.keepsSecretInFile(key) || isQueued(key);
}

bool AccountSecrets::isQueued(const QString& key) const {
    return std::any_of(m_queue.cbegin(), m_queue.cend(),
                       [&key](const Operation& operation) { return operation.key == key; });
}

void AccountSecrets::enqueue(std::function<QCoro::Task<bool>()> operation, const QString& key) {
    m_queue.push_back({key, std::move(operation)});
    if (!m_running)
        runQueue();
}

QCoro::Task<> AccountSecrets::runQueue() {
    m_running = true;
    QPointer<AccountSecrets> self(this);
    while (!m_queue.empty()) {
        // Popped before awaiting, so while this operation runs isQueued no longer counts its key.
        Operation operation = std::move(m_queue.front());
        m_queue.pop_front();
        const bool succeeded = co_await operation.run();
        if (!self)
            co_return;
        // The value in force stays either way; a refusal is remembered for flush().
        if (succeeded)
            m_refusedKeys.remove(operation.key);
        else
            m_refusedKeys.insert(operation.key);
    }
    m_running = false;
    Q_EMIT drained();
}

QCoro::Task<bool> AccountSecrets::flush() {
    // drained is emitted by both runQueue and loadAll, so this also waits out a load in progress.
    // When idle, it answers at once from the current refusals.
    if (m_running)
        co_await qCoro(this, &AccountSecrets::drained);
    co_return m_refusedKeys.isEmpty();
}
