/*
 * Saves XDG_DATA_HOME and XDG_CONFIG_HOME and points them at data and config folders inside a
 * fresh temporary folder, so settings and application data land there. The destructor puts the
 * saved values back, after which the QTemporaryDir member removes the folder.
 */
#include "support/TestEnvironment.h"

#include <QDir>

TestEnvironment::TestEnvironment()
    : m_oldDataHome(qgetenv("XDG_DATA_HOME")), m_oldConfigHome(qgetenv("XDG_CONFIG_HOME")) {
    QDir(m_dir.path()).mkpath(QStringLiteral("data"));
    QDir(m_dir.path()).mkpath(QStringLiteral("config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/config")));
}

TestEnvironment::~TestEnvironment() {
    qputenv("XDG_DATA_HOME", m_oldDataHome);
    qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
}

QString TestEnvironment::applicationFolder() const {
    // Only data and config are created; this folder below data is not made here.
    return m_dir.path() + QStringLiteral("/data/Ferrywell");
}
