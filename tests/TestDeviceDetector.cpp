/*
 * Checks how the device detector inspects volumes, names devices, orders its list and follows
 * mounts, using throwaway folder trees built under a QTemporaryDir. makeVolume lays out each fake
 * volume on disk. The static calls inspectVolume, volumeContainsMedia and fromMountPath read those
 * folders or paths directly. The detector instance instead receives volume paths from a
 * FakeVolumeSource that it takes over by unique_ptr. Tests that mount or unmount later keep a raw
 * pointer to that source before the move; it stays usable only while the detector that owns it is
 * alive.
 */
#include "media/DeviceDetector.h"
#include "support/FakeVolumeSource.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Creates a volume folder; each layout entry is a path under it, a trailing "/" making a folder.
QString makeVolume(const QTemporaryDir& root, const QString& name, const QStringList& layout) {
    // The volume is root/name, so the folder's last path component is the name that inspection
    // reports as volumeName, and the whole path is what id() is compared with.
    const QString volume = root.filePath(name);
    QDir().mkpath(volume);
    for (const QString& entry : layout) {
        const QString path = volume + QLatin1Char('/') + entry;
        // A trailing slash makes a folder and anything else a file. For example, "DCIM/" gives an
        // empty DCIM folder, while "DCIM" gives a one-byte file of that name, which the "DCIM is a
        // file" row depends on.
        if (entry.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(path);
        } else {
            // The parent folders of a file entry are created first, so
            // "DCIM/100MEDIA/DJI_0001.MP4" needs no separate folder entries.
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            // Every file holds the single byte "x"; the checks look only at names and kinds of
            // entries, never at content.
            file.write("x");
        }
    }
    return volume;
}

// withMedia puts a file inside a subfolder of DCIM, which counts as media. withoutMedia leaves
// DCIM empty, which does not, as the mediaPresence rows show.
const QStringList withMedia = {QStringLiteral("DCIM/100MEDIA/DJI_0001.MP4")};
const QStringList withoutMedia = {QStringLiteral("DCIM/")};

// Keeps list order, so the ordering checks can compare plain string lists.
QStringList names(const QList<ConnectedDevice>& devices) {
    QStringList result;
    for (const ConnectedDevice& device : devices)
        result.append(device.volumeName);
    return result;
}

} // namespace

class TestDeviceDetector : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Name checks decide first and ignore case, and a "pocket4" match beats a "360" in the same
    // name. Only with a plain name does the content of DCIM decide. There a folder whose name
    // merely contains 100MEDIA and holds a file with the upper-case prefix gives pocket3, a
    // lower-case prefix leaves it generic, and a Cam_ folder or hidden entry gives dji360.
    void inspection_data() {
        QTest::addColumn<QString>("volumeName");
        QTest::addColumn<QStringList>("layout");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<DJIDeviceType>("type");
        const auto generic = DJIDeviceType::genericDJI;
        QTest::newRow("no DCIM") << "NO NAME" << QStringList{"MISC/"} << false << generic;
        QTest::newRow("DCIM is a file") << "NO NAME" << QStringList{"DCIM"} << false << generic;
        // A system-disk name is refused even though its DCIM holds media, so this rejection does
        // not depend on content.
        QTest::newRow("system disk") << "Macintosh HD - Data" << withMedia << false << generic;
        QTest::newRow("pocket4 wins over 360") << "POCKET4_360" << withoutMedia << true << DJIDeviceType::pocket4;
        QTest::newRow("osmo pocket name") << "OSMO_POCKET3" << withoutMedia << true << DJIDeviceType::pocket3;
        QTest::newRow("pocket3 lower case") << "my pocket3" << withoutMedia << true << DJIDeviceType::pocket3;
        QTest::newRow("360 name upper-cased") << "osmo360" << withoutMedia << true << DJIDeviceType::dji360;
        QTest::newRow("panorama name") << "Panorama" << withoutMedia << true << DJIDeviceType::dji360;
        QTest::newRow("DJI file in 100MEDIA") << "NO NAME" << withMedia << true << DJIDeviceType::pocket3;
        QTest::newRow("100MEDIA inside a longer name")
            << "NO NAME" << QStringList{"DCIM/X100MEDIAY/DJI_0002.JPG"} << true << DJIDeviceType::pocket3;
        QTest::newRow("DJI prefix is case-sensitive")
            << "NO NAME" << QStringList{"DCIM/100MEDIA/dji_0001.mp4"} << true << generic;
        QTest::newRow("camera folder of a 360")
            << "NO NAME" << QStringList{"DCIM/Cam_001/", "DCIM/100MEDIA/dji_0001.mp4"} << true << DJIDeviceType::dji360;
        QTest::newRow("hidden entry counts")
            << "NO NAME" << QStringList{"DCIM/.360cache"} << true << DJIDeviceType::dji360;
        // A 100MEDIA that is a plain file still lets the volume through, but it gives no type
        // hint, so the type stays generic.
        QTest::newRow("100MEDIA is a file") << "NO NAME" << QStringList{"DCIM/100MEDIA"} << true << generic;
        QTest::newRow("empty DCIM") << "NO NAME" << withoutMedia << true << generic;
        QTest::newRow("unrelated folders")
            << "Untitled" << QStringList{"DCIM/101CANON/IMG_0001.JPG"} << true << generic;
    }
    // For accepted rows the test also checks three things: volumeName equals the folder name, id()
    // is the full local path, and dcimPath() is that path with "/DCIM" appended.
    void inspection() {
        QFETCH(QString, volumeName);
        QFETCH(QStringList, layout);
        QFETCH(bool, accepted);
        QFETCH(DJIDeviceType, type);
        QTemporaryDir root;
        const QString volume = makeVolume(root, volumeName, layout);
        const std::optional<ConnectedDevice> device = DeviceDetector::inspectVolume(QUrl::fromLocalFile(volume));
        QCOMPARE(device.has_value(), accepted);
        // Rejected rows end here, because the optional is empty and dereferencing it below would
        // be undefined.
        if (!accepted)
            return;
        QCOMPARE(device->deviceType, type);
        QCOMPARE(device->volumeName, volumeName);
        QCOMPARE(device->id(), volume);
        QCOMPARE(device->dcimPath(), volume + QStringLiteral("/DCIM"));
    }

    void rootVolumeIsNeverListed() {
        // "/" may well hold a DCIM on a developer machine; it must be rejected before looking.
        QCOMPARE(DeviceDetector::inspectVolume(QUrl::fromLocalFile(QStringLiteral("/"))), std::nullopt);
    }

    // A name containing "card" or "sd", in any case, reads as a memory card and wins over other
    // words in it. A name recognised as the device body reads as internal storage. Any other name
    // is shown in parentheses exactly as typed. The text before the parentheses follows the type
    // alone.
    void displayName_data() {
        QTest::addColumn<QString>("volumeName");
        QTest::addColumn<DJIDeviceType>("type");
        QTest::addColumn<QString>("expected");
        QTest::newRow("card") << "SD_CARD" << DJIDeviceType::genericDJI
                              << QStringLiteral("DJI Media Device (card reader/direct) (memory card)");
        QTest::newRow("sd lower case") << "my sd" << DJIDeviceType::pocket3
                                       << QStringLiteral("DJI Osmo Pocket 3 (memory card)");
        QTest::newRow("card wins over osmo")
            << "OSMO CARD" << DJIDeviceType::pocket3 << QStringLiteral("DJI Osmo Pocket 3 (memory card)");
        QTest::newRow("internal storage")
            << "OSMO_POCKET3" << DJIDeviceType::pocket3 << QStringLiteral("DJI Osmo Pocket 3 (internal storage)");
        QTest::newRow("360 body") << "x360" << DJIDeviceType::dji360
                                  << QStringLiteral("DJI 360 Camera (internal storage)");
        QTest::newRow("other name kept as typed") << "Untitled" << DJIDeviceType::genericDJI
                                                  << QStringLiteral("DJI Media Device (card reader/direct) (Untitled)");
    }
    void displayName() {
        QFETCH(QString, volumeName);
        QFETCH(DJIDeviceType, type);
        QFETCH(QString, expected);
        // The path is never created, so displayName must come from the last path component and the
        // given type alone, without looking at disk.
        QCOMPARE(ConnectedDevice::fromMountPath(QStringLiteral("/media/u/") + volumeName, type).displayName(),
                 expected);
    }

    // Volumes with media come first. Within each group, names sort descending by code point, so
    // 'a' (0x61) is above 'Z' (0x5A), which is above 'B'. By UTF-16 units, U+1F3A5 starts with the
    // surrogate 0xD83C and would fall below U+FF21. The last row therefore shows that comparison
    // is by code point, where 0x1F3A5 is above 0xFF21.
    void ordering_data() {
        QTest::addColumn<QStringList>("withMediaNames");
        QTest::addColumn<QStringList>("emptyNames");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("names descending")
            << QStringList{"A_CARD", "B_CARD"} << QStringList{} << QStringList{"B_CARD", "A_CARD"};
        QTest::newRow("media first") << QStringList{"A_CARD"} << QStringList{"B_CARD"}
                                     << QStringList{"A_CARD", "B_CARD"};
        QTest::newRow("byte order, lower case above upper")
            << QStringList{} << QStringList{"B", "a", "Z"} << QStringList{"a", "Z", "B"};
        QTest::newRow("beyond the BMP above every BMP name")
            << QStringList{} << QStringList{QStringLiteral("\U0001F3A5"), QStringLiteral("\uFF21")}
            << QStringList{QStringLiteral("\U0001F3A5"), QStringLiteral("\uFF21")};
    }
    void ordering() {
        QFETCH(QStringList, withMediaNames);
        QFETCH(QStringList, emptyNames);
        QFETCH(QStringList, expected);
        QTemporaryDir root;
        auto source = std::make_unique<FakeVolumeSource>();
        QStringList volumes;
        for (const QString& name : withMediaNames)
            volumes.append(makeVolume(root, name, withMedia));
        for (const QString& name : emptyNames)
            volumes.append(makeVolume(root, name, withoutMedia));
        source->setVolumes(volumes);
        DeviceDetector detector(std::move(source));
        QCOMPARE(names(detector.connectedDevices()), expected);
        // After construction the first listed device is active, whichever group it came from.
        QCOMPARE(detector.activeDevice()->volumeName, expected.first());
    }

    void mediaPresence_data() {
        QTest::addColumn<QStringList>("layout");
        QTest::addColumn<bool>("hasMedia");
        QTest::newRow("file in a folder") << withMedia << true;
        QTest::newRow("hidden file counts") << QStringList{"DCIM/100MEDIA/.keep"} << true;
        QTest::newRow("empty folder") << QStringList{"DCIM/100MEDIA/"} << false;
        QTest::newRow("plain file in DCIM") << QStringList{"DCIM/DJI_0001.MP4"} << false;
        QTest::newRow("empty DCIM") << withoutMedia << false;
    }
    void mediaPresence() {
        QFETCH(QStringList, layout);
        QFETCH(bool, hasMedia);
        QTemporaryDir root;
        // The volume name is arbitrary here; only the layout inside DCIM matters to
        // volumeContainsMedia.
        const QString volume = makeVolume(root, QStringLiteral("V"), layout);
        // Media means a file, hidden ones included, inside a subfolder of DCIM. A file lying
        // directly in DCIM or an empty subfolder does not count.
        QCOMPARE(DeviceDetector::volumeContainsMedia(QUrl::fromLocalFile(volume + QStringLiteral("/DCIM"))), hasMedia);
    }

    void mountsAndUnmounts() {
        QTemporaryDir root;
        const QString a = makeVolume(root, QStringLiteral("A_CARD"), withMedia);
        const QString b = makeVolume(root, QStringLiteral("B_CARD"), withMedia);
        const QString c = makeVolume(root, QStringLiteral("C_CARD"), withMedia);
        // BACKUP has no DCIM, so it is never listed and serves as the non-matching volume mounted
        // later.
        const QString plain = makeVolume(root, QStringLiteral("BACKUP"), {QStringLiteral("Documents/")});
        auto owned = std::make_unique<FakeVolumeSource>();
        // The raw pointer is taken before ownership moves, so the test can still call mount and
        // unmount once the detector holds the source.
        FakeVolumeSource* source = owned.get();
        source->setVolumes({a, plain});
        DeviceDetector detector(std::move(owned));
        QCOMPARE(names(detector.connectedDevices()), QStringList{"A_CARD"});
        QCOMPARE(detector.activeDevice()->id(), a);
        // The spies are attached after construction, so the signals from the initial scan are not
        // counted.
        QSignalSpy listChanged(&detector, &DeviceDetector::connectedDevicesChanged);
        QSignalSpy activeChanged(&detector, &DeviceDetector::activeDeviceChanged);

        // A second card makes the first of the sorted list active, whatever was chosen before.
        source->mount(c);
        // Mount notices reach the detector asynchronously, so QTRY_COMPARE keeps the event loop
        // running until the list matches. C_CARD sorts above A_CARD because names sort descending.
        QTRY_COMPARE(names(detector.connectedDevices()), (QStringList{"C_CARD", "A_CARD"}));
        detector.selectDevice(detector.connectedDevices().last());
        // Confirms that the selection of the last entry (A_CARD) took effect before the next mount
        // resets it to C_CARD.
        QCOMPARE(detector.activeDevice()->id(), a);
        source->mount(b);
        QTRY_COMPARE(names(detector.connectedDevices()), (QStringList{"C_CARD", "B_CARD", "A_CARD"}));
        QCOMPARE(detector.activeDevice()->id(), c);

        // Selecting a device that is not listed does nothing.
        detector.selectDevice(ConnectedDevice::fromMountPath(plain, DJIDeviceType::genericDJI));
        // The device built from BACKUP's path is absent from the list, so the active device
        // remains C_CARD.
        QCOMPARE(detector.activeDevice()->id(), c);

        // A non-DJI volume and a path already listed change nothing.
        listChanged.clear();
        source->mount(plain);
        source->mount(b);
        // No change is expected, so there is nothing to poll for; the fixed wait lets any queued
        // notification arrive before the count is read.
        QTest::qWait(20);
        QCOMPARE(listChanged.count(), 0);

        // Unmounting a device that is not active keeps the active one.
        detector.selectDevice(detector.connectedDevices().at(1));
        source->unmount(a);
        QTRY_COMPARE(names(detector.connectedDevices()), (QStringList{"C_CARD", "B_CARD"}));
        QCOMPARE(detector.activeDevice()->id(), b);

        // Unmounting the active device makes the first remaining one active, then none.
        source->unmount(b);
        // Only C_CARD is left after B_CARD goes, and being first it becomes active.
        QTRY_COMPARE(detector.connectedDevices().size(), 1);
        QCOMPARE(detector.activeDevice()->id(), c);
        // Clearing here makes the count below cover only the last unmount, which must emit
        // activeDeviceChanged exactly once as the active device becomes none.
        activeChanged.clear();
        source->unmount(c);
        QTRY_VERIFY(detector.connectedDevices().isEmpty());
        QCOMPARE(detector.activeDevice(), std::nullopt);
        // With no device, the QVariant form of the active device is invalid.
        QVERIFY(!detector.activeDeviceValue().isValid());
        QCOMPARE(activeChanged.count(), 1);
    }

    void fullScanResetsSelectionAndKeepsStateWithoutAList() {
        QTemporaryDir root;
        const QString a = makeVolume(root, QStringLiteral("A_CARD"), withMedia);
        const QString b = makeVolume(root, QStringLiteral("B_CARD"), withMedia);
        auto owned = std::make_unique<FakeVolumeSource>();
        FakeVolumeSource* source = owned.get();
        source->setVolumes({a, b});
        DeviceDetector detector(std::move(owned));
        // A_CARD sorts last, so selecting the last entry makes the non-default device active
        // before the rescan.
        detector.selectDevice(detector.connectedDevices().last());
        QCOMPARE(detector.activeDevice()->id(), a);

        // A full scan drops the earlier choice and activates the first sorted device, B_CARD.
        detector.scanExistingVolumes();
        QCOMPARE(detector.activeDevice()->id(), b);

        // A platform that cannot list its volumes leaves everything as it was.
        source->setUnavailable(true);
        detector.selectDevice(detector.connectedDevices().last());
        detector.scanExistingVolumes();
        QCOMPARE(detector.connectedDevices().size(), 2);
        QCOMPARE(detector.activeDevice()->id(), a);
    }
};

// Runs the tests under a QCoreApplication without a GUI. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestDeviceDetector)
#include "TestDeviceDetector.moc"
