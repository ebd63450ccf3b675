/*
 * Turns dates, byte counts, transfer speeds, remaining times and media kinds into the short texts
 * the panel shows. Each formatter depends only on its argument and the current default locale. The
 * one piece of state is an application-icon loader: the GUI installs it through setAppIconLoader
 * and loadAppIcon calls it.
 */
#include "texts/AppFormatters.h"

#include <QLocale>

#include <cmath>
#include <cstdlib>

namespace {

// A function-local static, so the loader exists from the first call, whatever the order of static
// initialization.
AppFormatters::AppIconLoader& iconLoader() {
    static AppFormatters::AppIconLoader loader;
    return loader;
}

} // namespace

QString AppFormatters::formattedDate(const QDateTime& date) {
    return QLocale().toString(date.toLocalTime(), QStringLiteral("MM-dd HH:mm"));
}

QString AppFormatters::formattedBytes(qint64 bytes) {
    // Whole bytes and kilobytes, one decimal for megabytes, two above, without trailing zeros: "100 MB", "1.5 GB".
    const QLocale locale;
    const double magnitude = std::abs(static_cast<double>(bytes));
    int power = 0;
    // Counts how many times 1000 fits: 1,500,000 bytes passes 1000 and 1,000,000, giving power 2
    // (MB) and one decimal. The cap of 6 stops at exabytes, the largest unit a qint64 reaches.
    for (double unit = 1000.0; magnitude >= unit && power < 6; unit *= 1000.0)
        ++power;
    const int precision = power <= 1 ? 0 : (power == 2 ? 1 : 2);
    QString text = locale.formattedDataSize(bytes, precision, QLocale::DataSizeSIFormat);
    // Uses the locale's own decimal point and zero digit, so a German "100,0 MB" is trimmed the
    // same way.
    const QString point = locale.decimalPoint();
    const qsizetype pointAt = text.indexOf(point);
    if (pointAt >= 0) {
        qsizetype end = pointAt + point.size();
        while (end < text.size() && text.at(end).isDigit())
            ++end;
        // Walks back over trailing zeros of the fraction: "1.20 GB" becomes "1.2 GB". "100.0 MB"
        // loses its "0", and since no digit is left, the point goes too.
        qsizetype cut = end;
        while (cut > pointAt + point.size() && text.at(cut - 1) == locale.zeroDigit().at(0))
            --cut;
        if (cut == pointAt + point.size())
            cut = pointAt;
        text.remove(cut, end - cut);
    }
    return text;
}

QString AppFormatters::formattedSpeed(double bytesPerSecond) {
    if (!(bytesPerSecond > 0))
        return QStringLiteral("-- MB/s");
    // 1048576 is 2^20, so the unit switches at 104857.6 B/s: just below it the text reads "102.4
    // KB/s", at it "0.1 MB/s".
    const double mb = bytesPerSecond / 1048576.0;
    if (mb < 0.1)
        return QString::asprintf("%.1f KB/s", bytesPerSecond / 1024.0);
    return QString::asprintf("%.1f MB/s", mb);
}

QString AppFormatters::formattedETA(std::optional<double> seconds) {
    if (!seconds || !std::isfinite(*seconds) || !(*seconds > 0))
        return QStringLiteral("--");
    // Beyond what a 64-bit count of seconds holds nothing meaningful can be shown.
    if (*seconds >= 9.2e18)
        return QStringLiteral("--");
    // Truncates, so 90.9 seconds shows "1m 30s" and anything under one second shows "0s". 3725
    // seconds is 1 hour plus 125 seconds, hence "1h 2m".
    const qint64 s = static_cast<qint64>(*seconds);
    if (s < 60)
        return QString::number(s) + QLatin1Char('s');
    if (s < 3600)
        return QStringLiteral("%1m %2s").arg(s / 60).arg(s % 60);
    return QStringLiteral("%1h %2m").arg(s / 3600).arg((s % 3600) / 60);
}

QString AppFormatters::mediaIconName(MediaKind kind) {
    switch (kind) {
    case MediaKind::video:
        return QStringLiteral("video.fill");
    case MediaKind::rawPhoto:
        return QStringLiteral("camera.macro");
    case MediaKind::jpegPhoto:
        return QStringLiteral("photo.fill");
    case MediaKind::audioTrack:
        return QStringLiteral("waveform");
    case MediaKind::subtitleMeta:
        return QStringLiteral("captions.bubble.fill");
    }
    // Reached only for a value outside the listed cases, giving an empty name.
    return {};
}

void AppFormatters::setAppIconLoader(AppIconLoader loader) {
    iconLoader() = std::move(loader);
}

QVariant AppFormatters::loadAppIcon() {
    const auto& loader = iconLoader();
    return loader ? loader() : QVariant();
}
