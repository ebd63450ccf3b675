#include "QtTrayIcon.h"

#include "Appearance.h"
#include "SymbolImages.h"

#include "common/AppIdentity.h"

#include <QCursor>
#include <QIconEngine>
#include <QPainter>

namespace {

// Our glyph under the theme's name: the StatusNotifierItem publishes the name as IconName and the glyph as
// IconPixmap, so a host draws the theme's icon where it has one and ours elsewhere.
class NamedGlyphEngine : public QIconEngine {
public:
    NamedGlyphEngine(QString name, QIcon glyph) : m_name(std::move(name)), m_glyph(std::move(glyph)) {}

    QString iconName() override { return m_name; }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        m_glyph.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return m_glyph.pixmap(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return m_glyph.availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new NamedGlyphEngine(m_name, m_glyph); }
    QString key() const override { return QStringLiteral("NamedGlyphEngine"); }
    bool isNull() override { return m_glyph.isNull(); }

private:
    QString m_name;
    QIcon m_glyph;
};

} // namespace

QtTrayIcon::QtTrayIcon() {
    m_icon.setToolTip(AppIdentity::displayName());
    m_icon.setContextMenu(&m_menu);
    QObject::connect(&m_icon, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger)
            return;
        // Most hosts say nothing of where the icon is; the pointer is where the user clicked.
        m_lastClick = QCursor::pos();
        activated();
    });
    // The panel's background is not published; the desktop's light or dark preference stands in for it.
    QObject::connect(&Appearance::shared(), &Appearance::darkChanged, &m_icon, [this] { showSymbol(); });
}

QString QtTrayIcon::themedName(const QString& symbolName) {
    static const QHash<QString, QString> names{
        {QStringLiteral("camera"), QStringLiteral("camera-photo-symbolic")},
        {QStringLiteral("camera.fill"), QStringLiteral("media-flash-symbolic")},
        {QStringLiteral("arrow.up.circle.fill"), QStringLiteral("send-to-symbolic")},
        {QStringLiteral("pause.fill"), QStringLiteral("media-playback-pause-symbolic")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("network-offline-symbolic")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblem-ok-symbolic")},
    };
    return names.value(symbolName);
}

void QtTrayIcon::setSymbol(const QString& symbolName) {
    m_symbol = symbolName;
    showSymbol();
}

void QtTrayIcon::showSymbol() {
    const QIcon glyph = SymbolImages::trayIcon(m_symbol, Appearance::shared().isDark());
    const QString name = themedName(m_symbol);
    m_icon.setIcon(name.isEmpty() ? glyph : QIcon(new NamedGlyphEngine(name, glyph)));
}

QRect QtTrayIcon::geometry() const {
    const QRect icon = m_icon.geometry();
    if (icon.isValid() && !icon.isEmpty())
        return icon;
    return m_lastClick.isNull() ? QRect() : QRect(m_lastClick, QSize(1, 1));
}

void QtTrayIcon::showMessage(const QString& title, const QString& body) {
    m_icon.showMessage(title, body, QSystemTrayIcon::Information);
}

bool QtTrayIcon::hasHost() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtTrayIcon::setToolTip(const QString& text) {
    if (m_icon.toolTip() != text)
        m_icon.setToolTip(text);
}

void QtTrayIcon::setMenu(const QList<MenuEntry>& entries) {
    m_entries = entries;
    m_menu.clear();
    for (qsizetype index = 0; index < m_entries.size(); ++index) {
        const MenuEntry& entry = m_entries[index];
        if (entry.text.isEmpty()) {
            m_menu.addSeparator();
            continue;
        }
        QAction* action = m_menu.addAction(entry.text);
        action->setEnabled(entry.enabled);
        // Run after the menu's own handling: the action may rebuild the menu, which deletes this action.
        QObject::connect(
            action, &QAction::triggered, &m_menu,
            [callback = entry.triggered] {
                if (callback)
                    callback();
            },
            Qt::QueuedConnection);
    }
}
