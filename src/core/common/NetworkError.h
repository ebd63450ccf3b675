#pragma once

#include "common/TidemarkError.h"

#include <QNetworkReply>

// A transport failure (no answer, connection dropped, time-out): Qt's code and text, passed on unchanged.
class NetworkError : public TidemarkError {
public:
    NetworkError(QNetworkReply::NetworkError code, QString text) : m_code(code), m_text(std::move(text)) {}

    QNetworkReply::NetworkError code() const { return m_code; }
    QString localizedDescription() const override { return m_text; }

private:
    QNetworkReply::NetworkError m_code;
    QString m_text;
};
