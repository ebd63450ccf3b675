#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// The platform's secret store (Secret Service or KWallet on Linux), one item per key. Every operation reports its
// outcome; a failure is never mistaken for success.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The item's value; nullopt when there is no item or it could not be read.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Adds or replaces the item; false when the store refused.
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    // Removes the item; a missing item counts as removed.
    virtual QCoro::Task<bool> remove(QString key) = 0;
};
