/*
 * Keeps the auto-sync flag in QSettings, read afresh on every call; shared() hands out one
 * instance that is never deleted.
 */
#include "panel/AutoSyncPreference.h"

#include <QSettings>

namespace {
const QString key = QStringLiteral("autoSyncOnInsert");
}

AutoSyncPreference& AutoSyncPreference::shared() {
    static AutoSyncPreference* instance = new AutoSyncPreference;
    return *instance;
}

bool AutoSyncPreference::isEnabled() const {
    return QSettings().value(key, false).toBool();
}

void AutoSyncPreference::setEnabled(bool enabled) {
    // An unchanged value writes nothing and emits no signal.
    if (enabled == isEnabled())
        return;
    QSettings().setValue(key, enabled);
    Q_EMIT enabledChanged();
}
