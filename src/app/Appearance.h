#pragma once

#include <QObject>

#include <memory>

class ColorSchemePortal;
class QDBusConnection;

// Light or dark for every view and the tray icon: the desktop's preference from the settings portal, followed
// live; where the portal has none (or there is no portal), the application palette decides. Also the interface
// font, chosen once.
class Appearance : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ isDark NOTIFY darkChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString monospaceFamily READ monospaceFamily CONSTANT)
public:
    explicit Appearance(const QDBusConnection& bus, QObject* parent = nullptr);
    ~Appearance() override;

    static Appearance& shared();
    static void setSharedForTesting(std::unique_ptr<Appearance> appearance);

    bool isDark() const { return m_dark; }
    QString fontFamily() const;
    QString monospaceFamily() const;

    // The palette's own verdict: text lighter than the window behind it.
    static bool paletteIsDark();

Q_SIGNALS:
    void darkChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();

    std::unique_ptr<ColorSchemePortal> m_portal;
    bool m_dark = false;
};
