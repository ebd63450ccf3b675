#pragma once

#include <QString>

#include <memory>

class PrivateBus;
class FakeSettingsPortal;

// The colour scheme the view tests render in: TIDEMARK_SCREENSHOT_SCHEME=dark asks for dark, anything else light.
// The desktop's preference reaches the app as it does for a user, from a settings portal (ours, on a private bus).
// Screenshot names carry "-dark" and "@2x" (QT_SCALE_FACTOR=2) so that every run keeps its own pictures.
class ScreenshotScheme {
public:
    ScreenshotScheme();
    ~ScreenshotScheme();

    bool isDark() const { return m_dark; }
    bool isReady() const;
    // The desktop switching its style while the test runs.
    void setDark(bool dark);
    static QString suffix();

private:
    bool m_dark;
    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<FakeSettingsPortal> m_portal;
};
