/*
 * Moves a settings file from Qt's "Unknown Organization" folder to the current QSettings path, but
 * only when the old file exists and the new one does not.
 */
#include "common/SettingsMigration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace SettingsMigration {

bool adoptUnnamedOrganizationFile() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString oldFolder = config + QStringLiteral("/Unknown Organization");
    const QString old = oldFolder + QLatin1Char('/') + QCoreApplication::applicationName() + QStringLiteral(".conf");
    const QString now = QSettings().fileName();
    // Also skips when there is no config location or both paths are the same file.
    if (config.isEmpty() || old == now || !QFile::exists(old) || QFile::exists(now))
        return false;
    // The target folder may not exist yet, and rename does not create it.
    QDir().mkpath(QFileInfo(now).path());
    if (!QFile::rename(old, now))
        return false;
    // Only when nothing else is left in it.
    QDir().rmdir(oldFolder);
    return true;
}

} // namespace SettingsMigration
