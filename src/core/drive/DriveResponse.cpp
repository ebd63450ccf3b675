/*
 * Reads a DriveResponse on demand. Header lookups scan the pair list in order, ignoring case. The
 * body is parsed as JSON, or decoded as UTF-8, afresh on every call, with no caching.
 */
#include "drive/DriveResponse.h"

#include <QJsonDocument>
#include <QStringDecoder>

// With repeated headers the first match wins; a header present with an empty value looks absent
// here, which hasHeader tells apart.
QByteArray DriveResponse::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool DriveResponse::hasHeader(const QByteArray& name) const {
    for (const auto& pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

std::optional<QJsonObject> DriveResponse::jsonObject() const {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // An empty body, malformed JSON, or a top-level array or scalar such as "[]" all yield
    // nothing.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QString> DriveResponse::jsonString(const QString& key) const {
    const auto object = jsonObject();
    if (!object)
        return std::nullopt;
    const QJsonValue value = object->value(key);
    // A member that is missing, null, a number or an object yields nothing rather than its text.
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

QString DriveResponse::bodyText() const {
    // Stateless makes a multibyte sequence cut off at the end of the body count as an error, so a
    // body truncated mid-character gives an empty string.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder(body);
    return decoder.hasError() ? QString() : text;
}
