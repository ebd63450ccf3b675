/*
 * Maps each interface language to its stored raw id and to its own name. A raw id is turned back
 * into a language by searching the ids of allAppLanguages.
 */
#include "texts/AppLanguage.h"

QList<AppLanguage> allAppLanguages() {
    return {AppLanguage::system, AppLanguage::zhHans, AppLanguage::en, AppLanguage::de};
}

QString appLanguageId(AppLanguage language) {
    switch (language) {
    case AppLanguage::system:
        return QStringLiteral("system");
    case AppLanguage::zhHans:
        return QStringLiteral("zh-Hans");
    case AppLanguage::en:
        return QStringLiteral("en");
    case AppLanguage::de:
        return QStringLiteral("de");
    }
    // Reached only for a value outside the enum's cases, which is then stored as following the
    // system.
    return QStringLiteral("system");
}

QString appLanguageDisplayName(AppLanguage language) {
    switch (language) {
    case AppLanguage::system:
        return QStringLiteral("跟随系统 (System Default)");
    case AppLanguage::zhHans:
        return QStringLiteral("简体中文");
    case AppLanguage::en:
        return QStringLiteral("English");
    case AppLanguage::de:
        return QStringLiteral("Deutsch");
    }
    return {};
}

std::optional<AppLanguage> appLanguageFromId(const QString& id) {
    // Only listed languages can be found, so a case left out of allAppLanguages could never be
    // read back from settings.
    for (AppLanguage language : allAppLanguages()) {
        if (appLanguageId(language) == id)
            return language;
    }
    return std::nullopt;
}
