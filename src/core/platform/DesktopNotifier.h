#pragma once

#include <QString>

#include <QList>

#include <functional>
#include <memory>

// Posts user notifications: shown at once with the default sound, also while the application is in front.
// Failures are never reported: a desktop without a notification service falls back to what setFallback gave.
class DesktopNotifier {
public:
    using Fallback = std::function<void(const QString& title, const QString& body)>;

    virtual ~DesktopNotifier() = default;

    // A notice that offers buttons where the notification server shows them.
    struct Action {
        QString key;
        QString label;
    };
    struct Notice {
        QString title;
        QString body;
        QList<Action> actions;
        // Added to the body where the server shows no buttons, so the text still says what to do.
        QString withoutActionsHint;
        // The key of the button the user pressed; on the main thread.
        std::function<void(const QString& key)> onAction;
    };

    // Main thread.
    virtual void sendNotification(const QString& title, const QString& body) = 0;
    // Without buttons unless a notifier overrides it.
    virtual void sendNotice(const Notice& notice);

    // The GUI passes its tray icon's message here; without one an undeliverable notification is dropped.
    void setFallback(Fallback fallback) { m_fallback = std::move(fallback); }

    // The process-wide notifier over this platform's service, created on first use.
    static DesktopNotifier& shared();
    // Tests put a recorder in place of the shared notifier; nullptr restores the platform's.
    static void setSharedForTesting(DesktopNotifier* notifier);

    // A new notifier over this platform's service.
    static std::unique_ptr<DesktopNotifier> create();

protected:
    void fallBack(const QString& title, const QString& body) const {
        if (m_fallback)
            m_fallback(title, body);
    }

private:
    Fallback m_fallback;
};
