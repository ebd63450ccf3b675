#pragma once

#include "platform/SecretStore.h"

#include <QJsonObject>

#include <functional>

// Secrets in one JSON object in a file only the owner may read (0600), for a machine without a keyring whose user
// chose to keep them unencrypted. Every operation reads the file afresh and changes it under a lock, so that the
// processes sharing the application folder never undo each other's writes.
class FileSecretStore : public SecretStore {
public:
    explicit FileSecretStore(QString path);

    QString path() const { return m_path; }
    bool exists() const;
    // Creates the file with the given items unless it exists; false when it could not be written.
    bool create(const QJsonObject& items = {});

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

private:
    // The items on disk; nullopt when the file is missing or unreadable.
    std::optional<QJsonObject> load() const;
    bool change(const std::function<void(QJsonObject&)>& edit);

    QString m_path;
};
