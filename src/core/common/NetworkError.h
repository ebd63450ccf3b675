#pragma once

#include "common/TidemarkError.h"

#include <QNetworkReply>

// A transport failure (no answer, connection dropped, time-out) on the way to Google. Described by its kind in the
// user's language; Qt's (or curl's) own English text only for a kind without a sentence.
class NetworkError : public TidemarkError {
public:
    NetworkError(QNetworkReply::NetworkError code, QString text) : m_code(code), m_text(std::move(text)) {}

    QNetworkReply::NetworkError code() const { return m_code; }
    QString localizedDescription() const override;

private:
    QNetworkReply::NetworkError m_code;
    QString m_text;
};
