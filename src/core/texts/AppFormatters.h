#pragma once

#include "media/MediaKind.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// Number and date texts shown by the panel. Stateless: every call builds what it needs.
class AppFormatters {
public:
    AppFormatters() = delete;

    // "MM-dd HH:mm" in local time.
    static QString formattedDate(const QDateTime& date);
    // Decimal multiples (1 kB = 1000 bytes), as file sizes are shown, in the user's locale.
    static QString formattedBytes(qint64 bytes);
    // Binary multiples: KB/s below 0.1 MiB/s, MB/s above; "-- MB/s" when not positive.
    static QString formattedSpeed(double bytesPerSecond);
    // "59s", "59m 59s", "25h 1m"; "--" when absent, not positive or not finite.
    static QString formattedETA(std::optional<double> seconds);

    // The symbol name of a kind; the GUI maps these names to its icons.
    static QString mediaIconName(MediaKind kind);

    // The application icon comes from the GUI layer, which installs a loader at start-up. The value is whatever
    // the views can show (an image, an icon or an image URL); a null QVariant means there is none.
    using AppIconLoader = std::function<QVariant()>;
    static void setAppIconLoader(AppIconLoader loader);
    static QVariant loadAppIcon();
};
