#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// The interface language the user chose; the raw value is what the settings store.
namespace AppLanguages {
Q_NAMESPACE

enum class AppLanguage { system, zhHans, en, de };
Q_ENUM_NS(AppLanguage)

} // namespace AppLanguages

using AppLanguages::AppLanguage;

// Every case in picker order.
QList<AppLanguage> allAppLanguages();

// "system", "zh-Hans", "en" or "de".
QString appLanguageId(AppLanguage language);

// The same in every interface language: each language by its own name.
QString appLanguageDisplayName(AppLanguage language);

// Exact, case-sensitive match of a raw value.
std::optional<AppLanguage> appLanguageFromId(const QString& id);
