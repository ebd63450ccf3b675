/*
 * Checks that the app's light or dark choice and its QML colour table follow a desktop settings
 * portal, faked on a private D-Bus, and fall back to the application palette when the portal gives
 * no preference or is absent. Each test makes an Appearance on the app-side connection, often
 * installs it as the shared instance, builds the Style object through createStyle and reads its
 * colour properties. cleanup resets the shared instance and the palette after every row, so no row
 * inherits another's state. textContrast measures text against composited backgrounds using the
 * helpers in the anonymous namespace.
 */
#include "Appearance.h"
#include "QmlSetup.h"
#include "SymbolImages.h"

#include "support/FakeSettingsPortal.h"
#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

#include <algorithm>
#include <cmath>

#include <memory>

namespace {

// Relative luminance in the WCAG manner: each sRGB channel is linearised, then weighted by how
// bright the eye sees red, green and blue, so black gives 0 and white gives 1.
double luminance(const QColor& color) {
    auto channel = [](double value) {
        // Low values are linear and the rest follow the 2.4 power curve; e.g. 0.5 becomes about
        // 0.214.
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter luminance over the darker, with 0.05 added to both, so the order of arguments
    // does not matter and the result runs from 1 (equal colours) to 21 (white on black: 1.05 /
    // 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A colour laid at an opacity over an opaque one, as the views draw faded fills.
QColor over(const QColor& top, double opacity, const QColor& below) {
    // Per-channel linear blend; e.g. a channel of 1.0 at opacity 0.4 over 0.0 gives 0.4. The
    // result is opaque, as fromRgbF defaults alpha to 1.
    auto mix = [&](double t, double b) { return t * opacity + b * (1 - opacity); };
    return QColor::fromRgbF(mix(top.redF(), below.redF()), mix(top.greenF(), below.greenF()),
                            mix(top.blueF(), below.blueF()));
}

// A dark grey window with white text or a light grey one with black text; rows set it before any
// Appearance is made.
QPalette palette(bool dark) {
    QPalette result;
    result.setColor(QPalette::Window, dark ? QColor(0x20, 0x20, 0x20) : QColor(0xef, 0xef, 0xef));
    result.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    return result;
}

} // namespace

// Qt Test runs initTestCase once, then each slot and data row in turn, with cleanup after each.
class TestColorScheme : public QObject {
    Q_OBJECT

    // The views' colour table, as they instantiate it.
    static std::unique_ptr<QObject> createStyle(QQmlEngine& engine) {
        // Prepared first so the inline import can be resolved.
        QmlSetup::prepareEngine(engine);
        QQmlComponent component(&engine);
        // An empty URL serves for inline QML; the component is a bare Style with all its defaults.
        component.setData("import Tidemark\nStyle {}", QUrl());
        // The caller owns the result; on failure it is null and the error text is logged, so
        // callers QVERIFY it.
        std::unique_ptr<QObject> style(component.create());
        if (!style)
            qWarning("%s", qPrintable(component.errorString()));
        return style;
    }

    // One private bus for the whole class, started in initTestCase.
    std::unique_ptr<PrivateBus> m_bus;
    // Built from an empty name only because QDBusConnection needs one; initTestCase replaces both.
    // Two connections to one bus let the fake portal and the Appearance talk as separate peers.
    QDBusConnection m_portalSide{QString()};
    QDBusConnection m_appSide{QString()};

private Q_SLOTS:
    void initTestCase() {
        m_bus = std::make_unique<PrivateBus>(PrivateBus::AlsoSystemBus::no);
        QVERIFY(m_bus->isRunning());
        // Distinct names matter: connectToBus with a name already in use hands back that same
        // connection.
        m_portalSide = QDBusConnection::connectToBus(m_bus->address(), QStringLiteral("portal"));
        m_appSide = QDBusConnection::connectToBus(m_bus->address(), QStringLiteral("app"));
        QVERIFY(m_portalSide.isConnected() && m_appSide.isConnected());
    }
    void cleanup() {
        // The next row then starts with no shared Appearance and a light palette.
        Appearance::setSharedForTesting(nullptr);
        QGuiApplication::setPalette(palette(false));
    }

    // The portal's preference decides; with no preference, or no portal at all, the palette does.
    void schemeAtStart_data() {
        // Portal values as the rows use them: 1 asks for dark, 2 for light, 0 for no preference.
        // hasReadOne false stands for the old portal of the fourth row, which as its name says
        // offers only Read.
        QTest::addColumn<int>("portalValue"); // -1: no portal on the bus
        QTest::addColumn<bool>("hasReadOne");
        QTest::addColumn<bool>("darkPalette");
        QTest::addColumn<bool>("expectDark");
        QTest::newRow("prefers dark over a light palette") << 1 << true << false << true;
        QTest::newRow("prefers light over a dark palette") << 2 << true << true << false;
        QTest::newRow("no preference: the dark palette") << 0 << true << true << true;
        QTest::newRow("an old portal, Read only") << 1 << false << false << true;
        QTest::newRow("no portal: the dark palette") << -1 << true << true << true;
        QTest::newRow("no portal: the light palette") << -1 << true << false << false;
    }
    void schemeAtStart() {
        QFETCH(int, portalValue);
        QFETCH(bool, hasReadOne);
        QFETCH(bool, darkPalette);
        QFETCH(bool, expectDark);
        // Set before the Appearance exists, so its start-up reading sees it.
        QGuiApplication::setPalette(palette(darkPalette));
        std::unique_ptr<FakeSettingsPortal> portal;
        // With -1 no portal is registered; otherwise the portal lives until the row ends.
        if (portalValue >= 0) {
            portal = std::make_unique<FakeSettingsPortal>(m_portalSide, uint(portalValue), hasReadOne);
            QVERIFY(portal->isRegistered());
        }
        Appearance appearance(m_appSide);
        // The answer may arrive asynchronously, so this polls until it matches or the timeout
        // passes.
        QTRY_COMPARE(appearance.isDark(), expectDark);
        // An answer that came late would show here.
        QTest::qWait(200);
        QCOMPARE(appearance.isDark(), expectDark);
    }

    // Switching the desktop's style while the app runs switches the views, both ways; so does a new palette where
    // the portal has no preference.
    void followsLiveChanges() {
        // Starts light (2), so each later switch is a real change.
        FakeSettingsPortal portal(m_portalSide, 2);
        QVERIFY(portal.isRegistered());
        // Installed before the style is built; cleanup clears it again.
        Appearance::setSharedForTesting(std::make_unique<Appearance>(m_appSide));
        QQmlEngine engine;
        std::unique_ptr<QObject> style = createStyle(engine);
        QVERIFY(style);
        // Kept to show that switching back restores the very same colour, not only the flag.
        const QColor lightWindow = style->property("windowBackground").value<QColor>();
        QTRY_VERIFY(!style->property("dark").toBool());

        // Scheme changes while running: 1 then 2 must turn the style dark and back without a new
        // Appearance.
        portal.setColorScheme(1);
        QTRY_VERIFY(style->property("dark").toBool());
        QVERIFY(style->property("windowBackground").value<QColor>() != lightWindow);
        portal.setColorScheme(2);
        QTRY_VERIFY(!style->property("dark").toBool());
        QCOMPARE(style->property("windowBackground").value<QColor>(), lightWindow);

        // With 0 the portal stops deciding, so the dark palette alone must turn the style dark.
        portal.setColorScheme(0);
        QGuiApplication::setPalette(palette(true));
        QTRY_VERIFY(style->property("dark").toBool());
    }

    // Every text colour of the style, on every background the views lay it on, at 4.5:1 or more, in both schemes.
    void textContrast_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void textContrast() {
        QFETCH(bool, dark);
        FakeSettingsPortal portal(m_portalSide, dark ? 1 : 2);
        Appearance::setSharedForTesting(std::make_unique<Appearance>(m_appSide));
        // Waits for the scheme to settle before the style's colours are read.
        QTRY_COMPARE(Appearance::shared().isDark(), dark);
        QQmlEngine engine;
        std::unique_ptr<QObject> style = createStyle(engine);
        QVERIFY(style);
        // Reads a colour property of the style by name.
        auto role = [&](const char* name) { return style->property(name).value<QColor>(); };

        const QColor window = role("windowBackground");
        const QColor control = role("controlBackground");
        // The checklist area: control at 40% over the window, and itself the base of the row
        // highlights below.
        const QColor checklist = over(control, 0.4, window);
        const QColor accent = role("accent");
        // Each background is opaque, blended as the views fade their fills; e.g. the current row
        // is accent at 12% over the checklist, which is already a blend.
        const QList<std::pair<const char*, QColor>> backgrounds{
            {"window", window},
            {"control", control},
            {"checklist", checklist},
            {"idle dashboard", over(control, 0.5, window)},
            {"upload dashboard", over(accent, 0.06, window)},
            {"current row", over(accent, 0.12, checklist)},
            {"selected row", over(accent, 0.06, checklist)},
        };
        // Failures are collected rather than asserted one by one, so a single run lists every pair
        // under 4.5:1 with its ratio to two decimals.
        QStringList failures;
        auto check = [&](const QString& what, const QColor& text, const QColor& background) {
            const double ratio = contrast(text, background);
            if (ratio < 4.5)
                failures << QStringLiteral("%1: %2").arg(what).arg(ratio, 0, 'f', 2);
        };
        // Seven text roles on seven backgrounds, plain and on their own 18% tint, give 98 checks
        // before the fills and the tray glyph.
        for (const char* text : {"text", "secondary", "accent", "green", "orange", "red", "blue"}) {
            for (const auto& [name, background] : backgrounds) {
                check(QStringLiteral("%1 on %2").arg(QLatin1String(text), QLatin1String(name)), role(text), background);
                // Tags and row actions: the text on its own colour, faded (0.18 is the strongest fade used).
                check(QStringLiteral("%1 tag on %2").arg(QLatin1String(text), QLatin1String(name)), role(text),
                      over(role(text), 0.18, background));
            }
        }
        // Text on solid fills uses the onFill role, measured against each fill colour.
        for (const char* fill : {"accentFill", "greenFill", "redFill"})
            check(QStringLiteral("onFill on %1").arg(QLatin1String(fill)), role("onFill"), role(fill));
        // The tray glyph on a panel of the same scheme.
        check(QStringLiteral("tray glyph"), SymbolImages::trayGlyphColor(dark), window);
        // The message lists every failure, one per line.
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestColorScheme)
#include "TestColorScheme.moc"
