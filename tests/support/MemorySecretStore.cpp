/*
 * Each operation first appends its call to `log`, then awaits answerLater, and only then consults
 * the switches and the map. The log therefore shows call order even while answers are still
 * pending. answerLater returns at once when `immediate` is set. Otherwise it finishes after a
 * zero-interval single-shot timer fires, that is, on a later event-loop turn.
 */
#include "support/MemorySecretStore.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

QCoro::Task<> MemorySecretStore::answerLater() {
    if (immediate)
        co_return;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
}

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key) {
    log << QStringLiteral("read ") + key;
    co_await answerLater();
    // A store that fails reads and a missing key look the same to the caller: both give nullopt.
    if (failReads || !items.contains(key))
        co_return std::nullopt;
    co_return items.value(key);
}

QCoro::Task<bool> MemorySecretStore::write(QString key, QString value) {
    log << QStringLiteral("write ") + key;
    co_await answerLater();
    if (refuseWrites)
        co_return false;
    // A write succeeds even when it replaces an existing value for the key.
    items.insert(key, value);
    co_return true;
}

QCoro::Task<bool> MemorySecretStore::remove(QString key) {
    log << QStringLiteral("remove ") + key;
    co_await answerLater();
    if (refuseRemovals)
        co_return false;
    items.remove(key);
    co_return true;
}
