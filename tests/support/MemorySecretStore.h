#pragma once

#include "platform/SecretStore.h"

#include <QMap>
#include <QStringList>

// The secret store of unit tests: a map, with switches for a store that is locked or refuses writes. Answers are
// given on the next event-loop turn, as a real keyring would, unless immediate is set.
class MemorySecretStore : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

    QMap<QString, QString> items;
    bool failReads = false;
    bool refuseWrites = false;
    bool refuseRemovals = false;
    bool immediate = false;
    QStringList log; // "read KEY", "write KEY", "remove KEY", in order

private:
    QCoro::Task<> answerLater();
};
