/*
 * Encodes name/value pairs as a form body and POSTs it to the token URL, which Endpoints resolves.
 * encodeForm walks each string by code point: unreserved ASCII and any Unicode letter, digit or
 * mark stay as raw UTF-8, and every other character has each of its bytes percent-encoded. post
 * awaits the reply and returns its status and body, throwing only for failures below the HTTP
 * level.
 */
#include "account/TokenEndpointClient.h"

#include "common/Endpoints.h"
#include "common/NetworkError.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace {

bool keptLiterally(char32_t codePoint) {
    if (codePoint < 0x80) {
        const char c = char(codePoint);
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
               c == '_' || c == '~';
    }
    // Non-ASCII letters stay as raw UTF-8 and are not escaped; "é" is written as its two UTF-8
    // bytes.
    return QChar::isLetterOrNumber(codePoint) || QChar::isMark(codePoint);
}

void appendEncoded(QByteArray& out, const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    const QList<uint> codePoints = text.toUcs4();
    for (const uint codePoint : codePoints) {
        // Converted one code point at a time, so a character outside the BMP gives its four UTF-8
        // bytes together; a space becomes "%20" and "/" becomes "%2F".
        const QByteArray utf8 = QString::fromUcs4(reinterpret_cast<const char32_t*>(&codePoint), 1).toUtf8();
        if (keptLiterally(codePoint)) {
            out += utf8;
            continue;
        }
        for (const char byte : utf8) {
            out += '%';
            out += hex[(uchar(byte) >> 4) & 0xf];
            out += hex[uchar(byte) & 0xf];
        }
    }
}

} // namespace

QByteArray TokenEndpointClient::encodeForm(const Form& form) {
    QByteArray body;
    for (const auto& [name, value] : form) {
        if (!body.isEmpty())
            body += '&';
        appendEncoded(body, name);
        body += '=';
        appendEncoded(body, value);
    }
    return body;
}

QCoro::Task<TokenEndpointClient::Response> TokenEndpointClient::post(QNetworkAccessManager* network, Form form) {
    QNetworkRequest request(Endpoints::tokenUrl());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(60 * 1000);
    // The deleter calls deleteLater, so the reply is freed on every exit, the throw below
    // included, and never deleted inside its own signal handling.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(network->post(request, encodeForm(form)),
                                                                   [](QNetworkReply* r) { r->deleteLater(); });
    co_await reply.get();

    // Codes below 200 are failures of the connection itself (also one dropped after the headers); the others
    // describe an HTTP answer, which the caller judges by its status.
    const QNetworkReply::NetworkError error = reply->error();
    // For example, a 400 answer sets error 302 (ProtocolInvalidOperationError) and is returned
    // with its status and body, while a refused connection (error 1) throws.
    if (error != QNetworkReply::NoError && int(error) < int(QNetworkReply::ContentAccessDenied))
        throw NetworkError(error, reply->errorString());
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Status stays 0 when the reply carries no HTTP status attribute.
    co_return Response{status.isValid() ? status.toInt() : 0, reply->readAll()};
}
