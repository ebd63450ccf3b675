#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>

#include <optional>

// One HTTP answer from Google Drive, whatever its status.
struct DriveResponse {
    int statusCode = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    // Case-insensitive; empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // The body when it is a JSON object, else nothing.
    std::optional<QJsonObject> jsonObject() const;
    // The body as UTF-8 text; empty when it is not valid UTF-8.
    QString bodyText() const;
    // A string member of the body's JSON object, else nothing.
    std::optional<QString> jsonString(const QString& key) const;
};
