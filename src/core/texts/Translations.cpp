/*
 * Serves text translated from catalogs built into the resources. Each language's catalog is loaded
 * on first use under a mutex and kept for the process. translate looks text up in any language
 * without changing what the application shows. install swaps the application-wide translator and
 * records the code that installedCode reports.
 */
#include "texts/Translations.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QTranslator>

#include <memory>

namespace {

QMutex& catalogsMutex() {
    static QMutex mutex;
    return mutex;
}

// Loaded once per language and kept for the process: installed translators must outlive their use.
QTranslator* catalog(const QString& code) {
    QMutexLocker lock(&catalogsMutex());
    static QHash<QString, std::shared_ptr<QTranslator>> catalogs;
    auto it = catalogs.find(code);
    if (it == catalogs.end()) {
        auto translator = std::make_shared<QTranslator>();
        // A failed load stores a null pointer, so a language without a catalog is not loaded again
        // and its callers fall back to the source text.
        if (!translator->load(QStringLiteral(":/i18n/tidemark_%1.qm").arg(code)))
            translator.reset();
        it = catalogs.insert(code, translator);
    }
    return it->get();
}

QString& installed() {
    static QString code;
    return code;
}

} // namespace

namespace Translations {

QString translate(const QString& code, const char* context, const char* source, const char* disambiguation, int n) {
    QString text;
    if (const QTranslator* translator = catalog(code))
        text = translator->translate(context, source, disambiguation, n);
    // A null result means the catalog has no entry, so the source text is used instead.
    if (text.isNull())
        text = QString::fromUtf8(source);
    // With n = 3, "%n files" becomes "3 files". A negative n leaves the text untouched.
    if (n >= 0)
        text.replace(QLatin1String("%n"), QString::number(n));
    return text;
}

void install(const QString& code) {
    // Without an application nothing can be installed yet; the next call tries again.
    if (!QCoreApplication::instance() || installed() == code)
        return;
    // The old translator is removed before the new one is installed, so two catalogs never answer
    // at once. The code is recorded even when it has no catalog.
    if (QTranslator* previous = catalog(installed()))
        QCoreApplication::removeTranslator(previous);
    if (QTranslator* next = catalog(code))
        QCoreApplication::installTranslator(next);
    installed() = code;
}

QString installedCode() {
    return installed();
}

} // namespace Translations
