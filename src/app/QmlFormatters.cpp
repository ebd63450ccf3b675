/*
 * Exposes the shared value formatters to QML as a singleton: each invokable converts JavaScript
 * values into the types AppFormatters takes and forwards the call.
 */
#include "QmlFormatters.h"

#include "texts/AppFormatters.h"

#include <QUrl>

#include <cmath>
#include <optional>

QString QmlFormatters::formattedBytes(double bytes) const {
    // JavaScript numbers carry byte counts; anything beyond qint64 is not a size a card can hold.
    if (!std::isfinite(bytes))
        return AppFormatters::formattedBytes(0);
    // Clamping before llround keeps the conversion in range: 1.5e19 becomes 9e18, which qint64
    // holds, and 1023.6 rounds to 1024.
    return AppFormatters::formattedBytes(qint64(std::llround(qBound(-9.0e18, bytes, 9.0e18))));
}

QString QmlFormatters::formattedSpeed(double bytesPerSecond) const {
    return AppFormatters::formattedSpeed(bytesPerSecond);
}

QString QmlFormatters::formattedETA(const QVariant& seconds) const {
    bool ok = false;
    // Null, undefined or unreadable input leaves ok false and so reaches AppFormatters as no
    // estimate, never as zero seconds.
    const double value = seconds.isNull() ? 0 : seconds.toDouble(&ok);
    return AppFormatters::formattedETA(ok ? std::optional<double>(value) : std::nullopt);
}

QString QmlFormatters::formattedDate(const QDateTime& date) const {
    return AppFormatters::formattedDate(date);
}

QString QmlFormatters::appIconSource() const {
    const QVariant icon = AppFormatters::loadAppIcon();
    if (icon.canConvert<QUrl>() && icon.typeId() == QMetaType::QUrl)
        return icon.toUrl().toString();
    if (icon.typeId() == QMetaType::QString)
        return icon.toString();
    return {};
}
