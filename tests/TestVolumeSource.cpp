/*
 * Qt Test cases for the Linux mount table and volume discovery. They check that octal escapes in
 * mount-table fields are decoded, that well-formed lines become entries while malformed ones are
 * dropped, and which mount points count as volumes, with or without configured roots. The `line`
 * helper builds one line shaped like /proc/self/mountinfo, so a table is just concatenated lines.
 * The last test runs only as root. It bind-mounts a real tmpfs under a roots folder and checks
 * that both DeviceDetector and a volume source see it appear and then go.
 */
#include "media/DeviceDetector.h"
#include "platform/MountTable_linux.h"
#include "platform/VolumeSource.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Optional fields get a trailing space only when present, so the "- " separator is always preceded
// by exactly one space. For example, line(2, "/media/CARD", "vfat") gives "2 1 0:2 / /media/CARD
// rw,relatime - vfat /dev/sdb1 rw\n", using the id as both mount id and minor device number.
QByteArray line(int id, const QByteArray& mountPoint, const QByteArray& fsType, const QByteArray& optional = {}) {
    return QByteArray::number(id) + " 1 0:" + QByteArray::number(id) + " / " + mountPoint + " rw,relatime " + optional +
           (optional.isEmpty() ? "" : " ") + "- " + fsType + " /dev/sdb1 rw\n";
}

// Reduces entries to their mount points, in table order, so a whole expected list can be compared
// in one QCOMPARE.
QStringList mountPoints(const QList<MountTable::Entry>& entries) {
    QStringList result;
    for (const MountTable::Entry& entry : entries)
        result.append(entry.mountPoint);
    return result;
}

} // namespace

class TestVolumeSource : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // \040, \011, \012 and \134 decode to space, tab, newline and backslash. Non-ASCII bytes pass
    // through untouched. An escape that is not three octal digits is kept exactly as written.
    void unescape_data() {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("plain") << QByteArray("/media/u/CARD") << QByteArray("/media/u/CARD");
        QTest::newRow("blank") << QByteArray("/media/u/NO\\040NAME") << QByteArray("/media/u/NO NAME");
        QTest::newRow("tab, newline, backslash")
            << QByteArray("/mnt/a\\011b\\012c\\134d") << QByteArray("/mnt/a\tb\nc\\d");
        QTest::newRow("UTF-8 bytes pass through") << QByteArray("/mnt/\xe5\xad\x98") << QByteArray("/mnt/\xe5\xad\x98");
        // Only two digits follow the backslash before the field ends, so nothing is decoded.
        QTest::newRow("short escape at the end kept") << QByteArray("/mnt/x\\04") << QByteArray("/mnt/x\\04");
        // 8 and 9 are not octal digits, so "\089" stays verbatim.
        QTest::newRow("not octal kept") << QByteArray("/mnt/x\\089") << QByteArray("/mnt/x\\089");
    }
    void unescape() {
        QFETCH(QByteArray, field);
        QFETCH(QByteArray, expected);
        QCOMPARE(MountTable::unescape(field), expected);
    }

    // A line with too few fields and a line whose mount id is not a number ("x") are both dropped,
    // leaving two entries in input order. The first entry shows that optional fields ("shared:7
    // master:1") do not shift the file-system type, which is read after the "-" separator.
    void parseFields() {
        const QByteArray text = line(40, "/media/u/NO\\040NAME", "vfat", "shared:7 master:1") + "garbage line\n" +
                                "x 1 0:1 / /mnt/bad rw - ext4 /dev/x rw\n" + line(41, "/", "ext4");
        const QList<MountTable::Entry> entries = MountTable::parse(text);
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].mountId, 40);
        QCOMPARE(entries[0].mountPoint, QStringLiteral("/media/u/NO NAME"));
        QCOMPARE(entries[0].fsType, QStringLiteral("vfat"));
        QCOMPARE(entries[1].mountPoint, QStringLiteral("/"));
    }

    void volumeLocations_data() {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QStringList>("roots");
        QTest::addColumn<QStringList>("expected");
        // The expected list keeps /media/CARD, /media/u/SD CARD, /run/media/u/POCKET3 and
        // /mnt/usb, in table order. It leaves out /, /home, the deeper /media/u/x/deep, the nested
        // /mnt/usb/inner, the tmpfs mounts at /media and /run/media/u, and the hidden
        // /media/u/.hidden.
        const QByteArray usual =
            line(1, "/", "ext4") + line(2, "/media/CARD", "vfat") + line(3, "/media/u/SD\\040CARD", "exfat") +
            line(4, "/media/u/x/deep", "vfat") + line(5, "/run/media/u/POCKET3", "exfat") +
            line(6, "/run/media/u", "tmpfs") + line(7, "/mnt/usb", "vfat") + line(8, "/mnt/usb/inner", "vfat") +
            line(9, "/home", "ext4") + line(10, "/media", "tmpfs") + line(11, "/media/u/.hidden", "vfat");
        QTest::newRow("removable-media locations")
            << usual << QStringList{}
            << QStringList{"/media/CARD", "/media/u/SD CARD", "/run/media/u/POCKET3", "/mnt/usb"};
        // With roots given, the usual locations no longer count. /tmp/roots/CARD is listed even
        // though it is tmpfs, its sub-mount is not, and a root with nothing mounted (/srv) adds
        // nothing.
        QTest::newRow("roots replace the locations")
            << usual + line(12, "/tmp/roots/CARD", "tmpfs") + line(13, "/tmp/roots/CARD/sub", "tmpfs")
            << QStringList{"/tmp/roots", "/srv"} << QStringList{"/tmp/roots/CARD"};
        // NFS, CIFS, autofs and sshfs mounts are excluded by their type; only the vfat mount under
        // /mnt remains.
        QTest::newRow("network and automount never listed")
            << line(1, "/mnt/nas", "nfs4") + line(2, "/mnt/share", "cifs") + line(3, "/media/auto", "autofs") +
                   line(4, "/mnt/ssh", "fuse.sshfs") + line(5, "/mnt/card", "vfat")
            << QStringList{} << QStringList{"/mnt/card"};
        // The autofs trigger and the vfat card mounted over it share one point; the point is
        // listed once, because of the card.
        QTest::newRow("automount trigger with its card on top")
            << line(1, "/media/auto", "autofs") + line(2, "/media/auto", "vfat") << QStringList{}
            << QStringList{"/media/auto"};
        // Two mounts stacked on one point give that point once.
        QTest::newRow("stacked mount listed once")
            << line(1, "/mnt/a", "vfat") + line(2, "/mnt/a", "exfat") << QStringList{} << QStringList{"/mnt/a"};
    }
    void volumeLocations() {
        QFETCH(QByteArray, table);
        QFETCH(QStringList, roots);
        QFETCH(QStringList, expected);
        // Parses the table and filters it in one pass, exactly as the source would on a
        // mount-table change.
        QCOMPARE(mountPoints(MountTable::volumes(MountTable::parse(table), roots)), expected);
    }

    // A real tmpfs appears in the detector through the mount-table notifier alone, and goes on unmount.
    void detectorFollowsRealMounts() {
        // mount(2) and umount2(2) need privileges, so the test is skipped for any non-root user.
        if (::geteuid() != 0)
            QSKIP("mounting a tmpfs needs root");
        QTemporaryDir dir;
        const QString roots = dir.filePath(QStringLiteral("roots"));
        const QString staging = dir.filePath(QStringLiteral("staging"));
        const QString card = roots + QStringLiteral("/NO NAME");
        QVERIFY(QDir().mkpath(card) && QDir().mkpath(staging));
        // Makes the card folder the only place volumes are looked for, so the single expected
        // device does not depend on what the host has mounted.
        qputenv("TIDEMARK_VOLUME_ROOTS", roots.toUtf8());
        // The guard runs even when a QVERIFY or QCOMPARE returns early. It detaches both mounts
        // lazily and clears the variable, so later tests see the default locations.
        auto cleanup = qScopeGuard([&] {
            ::umount2(QFile::encodeName(card).constData(), MNT_DETACH);
            ::umount2(QFile::encodeName(staging).constData(), MNT_DETACH);
            qunsetenv("TIDEMARK_VOLUME_ROOTS");
        });

        // The card is filled before it appears under the roots, as a real card is.
        if (::mount("tmpfs", QFile::encodeName(staging).constData(), "tmpfs", 0, "size=4m") != 0) {
            // A root without the mount capability gets EPERM and the test is skipped. Any other
            // errno fails the test with its message.
            if (errno == EPERM)
                QSKIP("this root may not mount file systems (an unprivileged container)");
            QFAIL(qPrintable(QStringLiteral("mount failed: %1").arg(QString::fromLocal8Bit(strerror(errno)))));
        }
        // A camera-style DCIM folder with one .MP4 is what lets the detector classify the card
        // later on.
        QVERIFY(QDir().mkpath(staging + QStringLiteral("/DCIM/100MEDIA")));
        QFile media(staging + QStringLiteral("/DCIM/100MEDIA/DJI_0001.MP4"));
        QVERIFY(media.open(QIODevice::WriteOnly) && media.write("data") == 4);
        media.close();

        // The detector exists before the mount and starts empty, so the card can only reach it
        // through mount-table notifications.
        DeviceDetector detector;
        QVERIFY(detector.connectedDevices().isEmpty());
        // A separate source from the platform factory, watched with signal spies to check its own
        // signals and list.
        const std::unique_ptr<VolumeSource> source = createVolumeSource();
        QSignalSpy mounted(source.get(), &VolumeSource::volumeMounted);
        QSignalSpy unmounted(source.get(), &VolumeSource::volumeUnmounted);
        // Bind-mounting the already-filled staging tmpfs onto the card folder makes the whole tree
        // appear in a single mount event.
        QCOMPARE(::mount(QFile::encodeName(staging).constData(), QFile::encodeName(card).constData(), nullptr, MS_BIND,
                         nullptr),
                 0);
        // QTRY keeps the event loop running for up to 2000 ms, because the notification arrives
        // asynchronously.
        QTRY_VERIFY_WITH_TIMEOUT(detector.connectedDevices().size() == 1, 2000);
        const ConnectedDevice device = detector.connectedDevices().first();
        // The device id is its mount path. The volume name is the last path component, with the
        // space that the mount table escapes as \040 restored.
        QCOMPARE(device.id(), card);
        QCOMPARE(device.volumeName, QStringLiteral("NO NAME"));
        QCOMPARE(device.deviceType, DJIDeviceType::pocket3);
        QCOMPARE(detector.activeDevice(), std::optional(device));
        QCOMPARE(source->mountedVolumes(), std::optional(QStringList{card}));
        QCOMPARE(mounted.count(), 1);
        QCOMPARE(mounted.first().first().toString(), card);

        // A plain unmount (flags 0) so that a failure shows up here; the guard's later detach then
        // has nothing left to undo for the card.
        QCOMPARE(::umount2(QFile::encodeName(card).constData(), 0), 0);
        QTRY_VERIFY_WITH_TIMEOUT(detector.connectedDevices().isEmpty(), 2000);
        QCOMPARE(detector.activeDevice(), std::nullopt);
        QCOMPARE(unmounted.count(), 1);
        // After the unmount the list is present but empty, which is distinct from nullopt, meaning
        // the source could not list volumes.
        QCOMPARE(source->mountedVolumes(), std::optional(QStringList{}));
    }
};

// Runs the tests under a QCoreApplication; no GUI is needed.
QTEST_GUILESS_MAIN(TestVolumeSource)
#include "TestVolumeSource.moc"
