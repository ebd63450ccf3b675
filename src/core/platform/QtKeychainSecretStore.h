#pragma once

#include "platform/SecretStore.h"

// Secrets through qtkeychain: one generic password per key, the key as the account name.
class QtKeychainSecretStore : public SecretStore {
public:
    explicit QtKeychainSecretStore(QString service = QStringLiteral("Tidemark"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

private:
    QString m_service;
};
