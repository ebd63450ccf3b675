/*
 * Returns the fixed Google endpoint URLs, which can be moved to another scheme, host and port. A
 * base set through overrideBaseUrlForTesting takes precedence; otherwise TIDEMARK_GOOGLE_BASE_URL,
 * read once at first use, applies. Paths always stay those of production.
 */
#include "common/Endpoints.h"

#include <QString>

namespace {

QUrl& overrideBase() {
    static QUrl base;
    return base;
}

const QUrl& environmentBase() {
    static const QUrl base = [] {
        const QByteArray value = qgetenv("TIDEMARK_GOOGLE_BASE_URL");
        return value.isEmpty() ? QUrl() : QUrl(QString::fromUtf8(value));
    }();
    return base;
}

QUrl endpoint(const char* productionUrl) {
    QUrl url(QString::fromLatin1(productionUrl));
    const QUrl& base = overrideBase().isValid() ? overrideBase() : environmentBase();
    if (base.isValid() && !base.host().isEmpty()) {
        url.setScheme(base.scheme());
        url.setHost(base.host());
        url.setPort(base.port());
    }
    return url;
}

} // namespace

namespace Endpoints {

QUrl authorizationUrl() {
    return endpoint("https://accounts.google.com/o/oauth2/v2/auth");
}
QUrl tokenUrl() {
    return endpoint("https://oauth2.googleapis.com/token");
}
QUrl driveFilesUrl() {
    return endpoint("https://www.googleapis.com/drive/v3/files");
}
QUrl driveAboutUrl() {
    return endpoint("https://www.googleapis.com/drive/v3/about");
}
QUrl uploadFilesUrl() {
    return endpoint("https://www.googleapis.com/upload/drive/v3/files");
}

void overrideBaseUrlForTesting(const QUrl& base) {
    overrideBase() = base;
}

} // namespace Endpoints
