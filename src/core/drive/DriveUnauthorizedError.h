#pragma once

#include "common/TidemarkError.h"

#include <QByteArray>

// Drive refused the access token (HTTP 401). The caller refreshes the token once and repeats the request.
class DriveUnauthorizedError : public TidemarkError {
public:
    explicit DriveUnauthorizedError(QByteArray body) : m_body(std::move(body)) {}

    int statusCode() const { return 401; }
    const QByteArray& body() const { return m_body; }
    QString localizedDescription() const override;

private:
    QByteArray m_body;
};
