#include "common/NetworkAccess.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

namespace NetworkAccess {

QNetworkAccessManager* manager() {
    // Owned by the application object so it dies before Qt's network internals do.
    static QPointer<QNetworkAccessManager> instance;
    if (!instance)
        instance = new QNetworkAccessManager(QCoreApplication::instance());
    return instance;
}

} // namespace NetworkAccess
