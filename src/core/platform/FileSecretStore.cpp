/*
 * Keeps secrets as string values of one JSON object in a file. Reads parse the file afresh each
 * time. Writes and removals go through change, which takes a lock file beside the store, reloads
 * it, applies the edit and atomically replaces the file, so that concurrent writers queue instead
 * of overwriting each other.
 */
#include "platform/FileSecretStore.h"

#include "common/PrivateFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QLockFile>

FileSecretStore::FileSecretStore(QString path) : m_path(std::move(path)) {}

bool FileSecretStore::exists() const {
    return QFile::exists(m_path);
}

bool FileSecretStore::create(const QJsonObject& items) {
    // The lock is taken before the existence check, so two processes creating the file at once
    // write it only once.
    QLockFile lock(m_path + QStringLiteral(".lock"));
    if (!lock.lock())
        return false;
    // An existing file counts as success and is left untouched, whatever it holds.
    if (exists())
        return true;
    return PrivateFile::writeAtomically(m_path, QJsonDocument(items).toJson(QJsonDocument::Compact));
}

std::optional<QJsonObject> FileSecretStore::load() const {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // A read error, or JSON that is not an object such as an array, counts as unreadable, the same
    // as a missing file.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

bool FileSecretStore::change(const std::function<void(QJsonObject&)>& edit) {
    QLockFile lock(m_path + QStringLiteral(".lock"));
    if (!lock.lock())
        return false;
    std::optional<QJsonObject> items = load();
    if (!items) {
        // Whatever stands there unreadable is kept aside, never overwritten.
        PrivateFile::setAside(m_path);
        items = QJsonObject();
    }
    edit(*items);
    // Owner-only from the first byte; a wider mode left by someone else is narrowed by the replacement.
    return PrivateFile::writeAtomically(m_path, QJsonDocument(*items).toJson(QJsonDocument::Compact));
}

QCoro::Task<std::optional<QString>> FileSecretStore::read(QString key) {
    const std::optional<QJsonObject> items = load();
    if (!items)
        co_return std::nullopt;
    const QJsonValue value = items->value(key);
    // A missing key and a non-string value both read as absent.
    if (!value.isString())
        co_return std::nullopt;
    co_return value.toString();
}

QCoro::Task<bool> FileSecretStore::write(QString key, QString value) {
    // change runs synchronously within this call, so capturing key and value by reference is
    // sound.
    co_return change([&](QJsonObject& items) { items.insert(key, value); });
}

QCoro::Task<bool> FileSecretStore::remove(QString key) {
    co_return change([&](QJsonObject& items) { items.remove(key); });
}
