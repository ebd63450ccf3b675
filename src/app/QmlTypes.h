#pragma once

#include "Appearance.h"

#include "account/AuthManager.h"
#include "panel/AutoSyncPreference.h"
#include "panel/MediaChecklistModel.h"
#include "panel/PanelModel.h"
#include "panel/SettingsForm.h"
#include "panel/SystemPreferences.h"
#include "texts/LocalizationManager.h"

#include <QJSEngine>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;

// The core library's classes as the views know them. Declared here, where the QML module is built, so the core
// stays free of QML and qmllint sees every type a view uses.

struct LocalizationForeign {
    Q_GADGET
    QML_FOREIGN(LocalizationManager)
    QML_NAMED_ELEMENT(Localization)
    QML_SINGLETON

public:
    static LocalizationManager* create(QQmlEngine*, QJSEngine*) {
        LocalizationManager* loc = &LocalizationManager::shared();
        QJSEngine::setObjectOwnership(loc, QJSEngine::CppOwnership);
        return loc;
    }
};

// Asked per engine, so an engine made after the account store was replaced sees the new one.
struct AuthForeign {
    Q_GADGET
    QML_FOREIGN(AuthManager)
    QML_NAMED_ELEMENT(Auth)
    QML_SINGLETON

public:
    static AuthManager* create(QQmlEngine*, QJSEngine*) {
        AuthManager* manager = &AuthManager::shared();
        QJSEngine::setObjectOwnership(manager, QJSEngine::CppOwnership);
        return manager;
    }
};

struct AppearanceForeign {
    Q_GADGET
    QML_FOREIGN(Appearance)
    QML_NAMED_ELEMENT(Appearance)
    QML_SINGLETON

public:
    static Appearance* create(QQmlEngine*, QJSEngine*) {
        Appearance* appearance = &Appearance::shared();
        QJSEngine::setObjectOwnership(appearance, QJSEngine::CppOwnership);
        return appearance;
    }
};

struct AutoSyncForeign {
    Q_GADGET
    QML_FOREIGN(AutoSyncPreference)
    QML_NAMED_ELEMENT(AutoSync)
    QML_SINGLETON

public:
    static AutoSyncPreference* create(QQmlEngine*, QJSEngine*) {
        AutoSyncPreference* preference = &AutoSyncPreference::shared();
        QJSEngine::setObjectOwnership(preference, QJSEngine::CppOwnership);
        return preference;
    }
};

struct SettingsFormForeign {
    Q_GADGET
    QML_FOREIGN(SettingsForm)
    QML_NAMED_ELEMENT(SettingsForm)
};

struct SystemPreferencesForeign {
    Q_GADGET
    QML_FOREIGN(SystemPreferences)
    QML_NAMED_ELEMENT(SystemPreferences)
};

// Made by the panel's instance in C++ and handed to the view as its required property.
struct PanelModelForeign {
    Q_GADGET
    QML_FOREIGN(PanelModel)
    QML_NAMED_ELEMENT(PanelModel)
    QML_UNCREATABLE("The panel model is made by the application")
};

struct MediaChecklistModelForeign {
    Q_GADGET
    QML_FOREIGN(MediaChecklistModel)
    QML_ANONYMOUS
};
