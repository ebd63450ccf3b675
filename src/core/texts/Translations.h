#pragma once

#include <QString>

// The translation catalogs built into the binaries (translations/tidemark_<code>.ts). English is the language of the
// source texts and has no catalog of its own beyond its plural forms.
namespace Translations {

// The text of `source` in the language `code` ("en", "zh_CN", ...): the catalog's translation, else the source text;
// %n becomes n.
QString translate(const QString& code, const char* context, const char* source, const char* disambiguation = nullptr,
                  int n = -1);

// Makes `code` the language of QCoreApplication::translate and of qsTr in QML, for the whole process.
void install(const QString& code);

// The language installed last; empty before any.
QString installedCode();

} // namespace Translations
