#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <utility>

class QNetworkAccessManager;

// POSTs form-encoded requests to Google's token endpoint.
class TokenEndpointClient {
public:
    using Form = QList<std::pair<QString, QString>>;

    struct Response {
        int status = 0; // 0 when the answer was not HTTP
        QByteArray body;
    };

    // name=value pairs joined by "&"; everything but Unicode letters, digits, marks and "-._~" is percent-encoded
    // as UTF-8 with upper-case hex digits.
    static QByteArray encodeForm(const Form& form);

    // Sends the form (60-second time-out). Throws NetworkError when no HTTP answer arrived.
    static QCoro::Task<Response> post(QNetworkAccessManager* network, Form form);
};
