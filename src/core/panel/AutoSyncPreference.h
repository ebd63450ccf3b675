#pragma once

#include <QObject>

// Whether a card inserted while the app runs is synced without a click: a preference of this machine, off by
// default (a user who never asked for it must not see uploads start by themselves).
class AutoSyncPreference : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)

public:
    static AutoSyncPreference& shared();

    bool isEnabled() const;
    void setEnabled(bool enabled);

Q_SIGNALS:
    void enabledChanged();

private:
    using QObject::QObject;
};
