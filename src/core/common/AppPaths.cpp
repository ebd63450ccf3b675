#include "common/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace AppPaths {

QString applicationFolder() {
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Ferrywell");
    // Tokens aside, the folder tells what the user filmed and where it went: owner only.
    if (QDir().mkpath(folder))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

QString fileInApplicationFolder(const QString& name) {
    return applicationFolder() + QLatin1Char('/') + name;
}

} // namespace AppPaths
