/*
 * Decides between light and dark from two sources: a stated portal preference overrides the
 * application palette's verdict. update runs at construction, on each portal change and on each
 * application palette change caught by the event filter. It emits darkChanged only when the result
 * flips. shared() creates the instance on first use, on the session bus and owned by the
 * application object, and tests can swap in their own.
 */
#include "Appearance.h"

#include "platform/ColorSchemePortal.h"

#include <QDBusConnection>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>

namespace {

// The process's instance belongs to the application object, so it ends with it, before the bus connections do.
QPointer<Appearance>& sharedInstance() {
    // A QPointer, so a destroyed instance reads as null and the next shared() call builds a new
    // one.
    static QPointer<Appearance> instance;
    return instance;
}

std::unique_ptr<Appearance>& testingInstance() {
    static std::unique_ptr<Appearance> instance;
    return instance;
}

// The first family of the list that is installed, else the platform's default.
QString firstInstalled(const QStringList& families, QFontDatabase::SystemFont fallback) {
    const QStringList installed = QFontDatabase::families();
    // Example: with only Noto Sans installed, the interface list yields Noto Sans; with neither
    // installed, the platform's general font is used.
    for (const QString& family : families)
        if (installed.contains(family))
            return family;
    return QFontDatabase::systemFont(fallback).family();
}

} // namespace

Appearance::Appearance(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_portal(std::make_unique<ColorSchemePortal>(bus)) {
    connect(m_portal.get(), &ColorSchemePortal::preferenceChanged, this, &Appearance::update);
    if (qApp)
        qApp->installEventFilter(this);
    update();
    // update runs before the portal starts, using whatever preference the portal holds then; later
    // answers arrive through preferenceChanged.
    m_portal->start();
}

Appearance::~Appearance() = default;

Appearance& Appearance::shared() {
    QPointer<Appearance>& instance = sharedInstance();
    if (!instance)
        instance = new Appearance(QDBusConnection::sessionBus(), qApp);
    return *instance;
}

// The test instance is owned here and the shared pointer only observes it. Passing null clears
// both, so the next shared() call builds a fresh instance.
void Appearance::setSharedForTesting(std::unique_ptr<Appearance> appearance) {
    testingInstance() = std::move(appearance);
    sharedInstance() = testingInstance().get();
}

// One family for Latin and Chinese, so both scripts share metrics and weight; it is hinted and sharp at small sizes.
QString Appearance::fontFamily() const {
    // A static local, so the font database is searched once per process and later font installs
    // are not seen.
    static const QString family =
        firstInstalled({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans")}, QFontDatabase::GeneralFont);
    return family;
}

QString Appearance::monospaceFamily() const {
    static const QString family = firstInstalled(
        {QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("Noto Sans Mono")}, QFontDatabase::FixedFont);
    return family;
}

bool Appearance::paletteIsDark() {
    const QPalette palette = QGuiApplication::palette();
    // Example: white text with lightness 255 on a window with lightness 50 counts as dark.
    return palette.color(QPalette::WindowText).lightness() > palette.color(QPalette::Window).lightness();
}

bool Appearance::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        update();
    // The event is always passed on; the filter only watches it.
    return QObject::eventFilter(watched, event);
}

void Appearance::update() {
    bool dark = paletteIsDark();
    switch (m_portal->preference()) {
    case ColorSchemePortal::Preference::preferDark:
        dark = true;
        break;
    case ColorSchemePortal::Preference::preferLight:
        dark = false;
        break;
    // Without a portal preference, the palette's verdict stands.
    case ColorSchemePortal::Preference::noPreference:
        break;
    }
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT darkChanged();
}
