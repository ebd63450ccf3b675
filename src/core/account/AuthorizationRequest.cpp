/*
 * Builds the sign-in URL. The fixed parameter list is percent-encoded by hand into a query string
 * and attached to the authorization endpoint, which Endpoints may move to another host. The result
 * is checked for validity before it is returned.
 */
#include "account/AuthorizationRequest.h"

#include "common/Endpoints.h"

#include <QUrlQuery>

#include <utility>

QString AuthorizationRequest::scope() {
    return QStringLiteral("https://www.googleapis.com/auth/drive.file");
}

QUrl AuthorizationRequest::authorizationUrl(const QString& clientId, const QString& redirectUri,
                                            const QString& codeChallenge, const QString& state) {
    const std::pair<QString, QString> items[] = {
        {QStringLiteral("client_id"), clientId},
        {QStringLiteral("redirect_uri"), redirectUri},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("scope"), scope()},
        {QStringLiteral("code_challenge"), codeChallenge},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("access_type"), QStringLiteral("offline")},
        {QStringLiteral("prompt"), QStringLiteral("consent")},
        {QStringLiteral("state"), state},
    };
    // Only what the query syntax needs is escaped; "+" too, since servers read a bare "+" as a blank.
    auto escape = [](const QString& text) {
        // The second argument lists the characters left as they are. "+", "&", "=", "#" and blanks
        // are not among them, so a state or challenge holding them cannot split or end the query;
        // for example "a+b" becomes "a%2Bb".
        return QString::fromLatin1(QUrl::toPercentEncoding(text, "!$'()*,;:@/?"));
    };
    QString query;
    for (const auto& [name, value] : items) {
        if (!query.isEmpty())
            query += QLatin1Char('&');
        query += escape(name) + QLatin1Char('=') + escape(value);
    }
    QUrl url = Endpoints::authorizationUrl();
    // StrictMode makes QUrl reject a query it finds malformed rather than repair it, so a failure
    // shows up in isValid below.
    url.setQuery(query, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}
