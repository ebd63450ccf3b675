/*
 * Checks the fixed text of each device type and media kind in both directions, the extensions that
 * map to each kind, and that near-miss texts give no value. It also checks that device and item
 * ids are plain local paths, taken from the mount path and from the file URL.
 */
#include "media/ConnectedDevice.h"
#include "media/MediaKind.h"
#include "media/ScanResult.h"

#include <QTest>

class TestMediaTypes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void deviceTypeRawValues_data() {
        QTest::addColumn<DJIDeviceType>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("pocket3") << DJIDeviceType::pocket3 << QStringLiteral("DJI Osmo Pocket 3");
        QTest::newRow("pocket4") << DJIDeviceType::pocket4 << QStringLiteral("DJI Osmo Pocket 4");
        QTest::newRow("dji360") << DJIDeviceType::dji360 << QStringLiteral("DJI 360 全景相机");
        QTest::newRow("genericDJI") << DJIDeviceType::genericDJI << QStringLiteral("DJI 媒体设备 (读卡器/直连)");
    }
    void deviceTypeRawValues() {
        QFETCH(DJIDeviceType, type);
        QFETCH(QString, text);
        // rawValue and djiDeviceTypeFromString must be exact inverses for every listed case.
        QCOMPARE(rawValue(type), text);
        QCOMPARE(djiDeviceTypeFromString(text), std::optional(type));
    }

    void mediaKindRawValues_data() {
        QTest::addColumn<MediaKind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("extensions");
        QTest::newRow("video") << MediaKind::video << QStringLiteral("主视频流 (4K/8K/360 .OSV/.MP4)")
                               << QStringList{"mp4", "mov", "osv"};
        QTest::newRow("rawPhoto") << MediaKind::rawPhoto << QStringLiteral("RAW 照片 (DNG)") << QStringList{"dng"};
        QTest::newRow("jpegPhoto") << MediaKind::jpegPhoto << QStringLiteral("标准照片 (JPG)")
                                   << QStringList{"jpg", "jpeg"};
        QTest::newRow("audioTrack") << MediaKind::audioTrack << QStringLiteral("专业独立音频 (DJI Mic 2 .WAV)")
                                    << QStringList{"wav"};
        QTest::newRow("subtitleMeta") << MediaKind::subtitleMeta << QStringLiteral("飞控/元数据字幕 (SRT)")
                                      << QStringList{"srt"};
    }
    void mediaKindRawValues() {
        QFETCH(MediaKind, kind);
        QFETCH(QString, text);
        QFETCH(QStringList, extensions);
        QCOMPARE(rawValue(kind), text);
        QCOMPARE(mediaKindFromString(text), std::optional(kind));
        // The :: prefix reaches the free function extensions, which the local list of the same
        // name hides. The list must match in order and in lower case, and each entry must map back
        // to its own kind.
        QCOMPARE(::extensions(kind), extensions);
        for (const QString& extension : extensions)
            QCOMPARE(mediaKindForExtension(extension), std::optional(kind));
    }

    void unknownTextsGiveNoValue_data() {
        QTest::addColumn<QString>("text");
        // Matching is exact. An empty text, an enum case name, a trailing blank or a kind
        // identifier is rejected by all three lookups, so the identifier "video" is not accepted
        // where a raw value is expected.
        QTest::newRow("empty") << QString();
        QTest::newRow("case name") << QStringLiteral("pocket3");
        QTest::newRow("trailing blank") << QStringLiteral("DJI Osmo Pocket 3 ");
        QTest::newRow("kind identifier") << QStringLiteral("video");
    }
    void unknownTextsGiveNoValue() {
        QFETCH(QString, text);
        QCOMPARE(djiDeviceTypeFromString(text), std::nullopt);
        QCOMPARE(mediaKindFromString(text), std::nullopt);
        QCOMPARE(mediaKindForExtension(text), std::nullopt);
    }

    void identitiesArePaths() {
        const ConnectedDevice device =
            ConnectedDevice::fromMountPath(QStringLiteral("/media/u/SD CARD"), DJIDeviceType::pocket3);
        // The device id is the mount path itself, the volume name is its last component, and
        // dcimPath appends /DCIM.
        QCOMPARE(device.id(), QStringLiteral("/media/u/SD CARD"));
        QCOMPARE(device.volumeName, QStringLiteral("SD CARD"));
        QCOMPARE(device.dcimPath(), QStringLiteral("/media/u/SD CARD/DCIM"));

        ScannedMediaItem item;
        item.fileURL = QUrl::fromLocalFile(QStringLiteral("/media/u/SD CARD/DCIM/100MEDIA/DJI #1.MP4"));
        // The item id is the decoded local path, so the space and # that a URL must escape come
        // back as written.
        QCOMPARE(item.id(), QStringLiteral("/media/u/SD CARD/DCIM/100MEDIA/DJI #1.MP4"));
        // An empty result holds no items.
        QCOMPARE(ScanResult::empty().items.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestMediaTypes)
#include "TestMediaTypes.moc"
