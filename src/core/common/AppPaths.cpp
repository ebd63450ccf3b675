#include "common/AppPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace AppPaths {

QString applicationFolder() {
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Ferrywell");
    QDir().mkpath(folder);
    return folder;
}

QString fileInApplicationFolder(const QString& name) { return applicationFolder() + QLatin1Char('/') + name; }

} // namespace AppPaths
