/*
 * Data-driven Qt tests for AppFormatters, which turns speeds, remaining times, dates and byte
 * counts into display text and maps media kinds to icon symbol names. Each _data slot builds named
 * rows that QtTest feeds one at a time, through QFETCH, to the slot of the same name. The speed
 * and bytes tests change the default QLocale, and cleanup resets it to C so no locale carries
 * over. The icon test installs a process-wide loader and removes it again before it ends.
 */
#include "texts/AppFormatters.h"

#include <QTest>

#include <limits>

class TestAppFormatters : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this after every test function and after each data row, so the German or US
    // locale set by speed and bytes never reaches a later test.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void speed_data() {
        QTest::addColumn<double>("bytesPerSecond");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << "-- MB/s";
        QTest::newRow("negative") << -5.0 << "-- MB/s";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "-- MB/s";
        // Kilo here is 1024 bytes: 1024 gives 1.0, and 100000 / 1024 = 97.66 shows as 97.7 KB/s.
        // The next two rows bracket the point where the unit turns to MB/s, since 104858 / 1048576
        // is just over 0.1.
        QTest::newRow("one KiB") << 1024.0 << "1.0 KB/s";
        QTest::newRow("just below the switch") << 100000.0 << "97.7 KB/s";
        QTest::newRow("just above the switch") << 104858.0 << "0.1 MB/s";
        QTest::newRow("5 MiB") << 5.0 * 1048576 << "5.0 MB/s";
    }
    void speed() {
        QFETCH(double, bytesPerSecond);
        QFETCH(QString, expected);
        // The decimal point stays a point whatever the user's locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(AppFormatters::formattedSpeed(bytesPerSecond), expected);
    }

    void eta_data() {
        QTest::addColumn<std::optional<double>>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent") << std::optional<double>() << "--";
        QTest::newRow("zero") << std::optional<double>(0) << "--";
        QTest::newRow("negative") << std::optional<double>(-3) << "--";
        QTest::newRow("infinite") << std::optional<double>(std::numeric_limits<double>::infinity()) << "--";
        QTest::newRow("not a number") << std::optional<double>(std::numeric_limits<double>::quiet_NaN()) << "--";
        QTest::newRow("half a second") << std::optional<double>(0.5) << "0s";
        // Seconds are cut, not rounded: 59.99 shows as 59s, 61.9 as 1m 1s and half a second as 0s.
        QTest::newRow("59 s") << std::optional<double>(59.99) << "59s";
        QTest::newRow("one minute") << std::optional<double>(60) << "1m 0s";
        QTest::newRow("61.9 s") << std::optional<double>(61.9) << "1m 1s";
        QTest::newRow("last minute") << std::optional<double>(3599) << "59m 59s";
        // From one hour on the seconds are dropped, so 7325 s (2h 2m 5s) shows as 2h 2m. Hours
        // never roll into days: 90060 s is 25h 1m.
        QTest::newRow("one hour") << std::optional<double>(3600) << "1h 0m";
        QTest::newRow("7325 s") << std::optional<double>(7325) << "2h 2m";
        QTest::newRow("over a day") << std::optional<double>(90060) << "25h 1m";
        // A time too large for a 64-bit count of seconds also gives the placeholder.
        QTest::newRow("beyond 64 bits") << std::optional<double>(1e30) << "--";
    }
    void eta() {
        QFETCH(std::optional<double>, seconds);
        QFETCH(QString, expected);
        QCOMPARE(AppFormatters::formattedETA(seconds), expected);
    }

    void date_data() {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("expected");
        // Month-day and hour:minute, each with two digits and leading zeros; seconds are dropped,
        // so 23:59:59 shows as 23:59.
        QTest::newRow("leading zeros") << QDateTime(QDate(2026, 1, 1), QTime(0, 5)) << "01-01 00:05";
        QTest::newRow("afternoon") << QDateTime(QDate(2026, 9, 9), QTime(14, 5)) << "09-09 14:05";
        QTest::newRow("late") << QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)) << "12-31 23:59";
    }
    void date() {
        QFETCH(QDateTime, date);
        QFETCH(QString, expected);
        QCOMPARE(AppFormatters::formattedDate(date), expected);
        // The same instant given in UTC is shown in local time.
        QCOMPARE(AppFormatters::formattedDate(date.toUTC()), expected);
    }

    void bytes_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale de(QLocale::German, QLocale::Germany);
        // Byte counts use decimal units, 1000 bytes to a kB. Kilobytes round to whole numbers
        // (1500 gives 2 kB), megabytes keep up to one decimal and gigabytes two, and trailing
        // zeros go, so 2000000000 shows as 2 GB.
        QTest::newRow("zero") << us << qint64(0) << "0 bytes";
        QTest::newRow("below a kilobyte") << us << qint64(999) << "999 bytes";
        QTest::newRow("decimal kilobyte") << us << qint64(1000) << "1 kB";
        QTest::newRow("kilobytes round") << us << qint64(1500) << "2 kB";
        QTest::newRow("100 MB") << us << qint64(100000000) << "100 MB";
        QTest::newRow("105 MB") << us << qint64(105000000) << "105 MB";
        QTest::newRow("1.5 MB") << us << qint64(1500000) << "1.5 MB";
        QTest::newRow("gigabytes") << us << qint64(1234567890) << "1.23 GB";
        QTest::newRow("whole gigabytes") << us << qint64(2000000000) << "2 GB";
        // Unlike formattedSpeed, this follows the default locale, so German gives a decimal comma.
        QTest::newRow("grouping in the user's locale") << de << qint64(1500000) << "1,5 MB";
        QTest::newRow("negative") << us << qint64(-1500000) << "-1.5 MB";
    }
    void bytes() {
        QFETCH(QLocale, locale);
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QLocale::setDefault(locale);
        QCOMPARE(AppFormatters::formattedBytes(bytes), expected);
    }

    void mediaIconName_data() {
        QTest::addColumn<MediaKind>("kind");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("video") << MediaKind::video << "video.fill";
        QTest::newRow("raw") << MediaKind::rawPhoto << "camera.macro";
        QTest::newRow("jpeg") << MediaKind::jpegPhoto << "photo.fill";
        QTest::newRow("audio") << MediaKind::audioTrack << "waveform";
        QTest::newRow("subtitle") << MediaKind::subtitleMeta << "captions.bubble.fill";
    }
    void mediaIconName() {
        QFETCH(MediaKind, kind);
        QFETCH(QString, symbol);
        QCOMPARE(AppFormatters::mediaIconName(kind), symbol);
    }

    void appIconComesFromTheInstalledLoader() {
        QVERIFY(!AppFormatters::loadAppIcon().isValid());
        AppFormatters::setAppIconLoader([] { return QVariant(QStringLiteral("qrc:/icons/tidemark.svg")); });
        QCOMPARE(AppFormatters::loadAppIcon().toString(), QStringLiteral("qrc:/icons/tidemark.svg"));
        // An empty function uninstalls the loader, which the last check confirms, so later tests
        // see no loader.
        AppFormatters::setAppIconLoader({});
        QVERIFY(!AppFormatters::loadAppIcon().isValid());
    }
};

// Uses a QCoreApplication, so the formatters are tested without a GUI.
QTEST_GUILESS_MAIN(TestAppFormatters)
#include "TestAppFormatters.moc"
