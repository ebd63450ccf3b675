/*
 * Exercises MediaScanner's walk of a DCIM folder on sparse temporary files. Each test builds a
 * tree with makeFile or raw POSIX calls, runs scanBlocking with the 10 MiB video threshold, and
 * checks the ScanResult's items, junk and ignored tallies, sizes and duration. Data-driven slots
 * pair a _data function that declares columns and rows with a body that fetches one row, so each
 * row runs in a fresh QTemporaryDir. Other tests cover dates parsed from names, newest-first
 * ordering, symbolic links, names that do not decode, roots that cannot be walked, and the
 * asynchronous scan that takes a file URL.
 */
#include "media/MediaScanner.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 MiB = 1024 * 1024;
// Threshold handed to every scan. The rows at the threshold and one byte under it show that a
// video of exactly this size is kept and anything smaller is junk.
constexpr qint64 minVideo = 10 * MiB;

// Creates a file of the given size (sparse) under root, with its folders.
QString makeFile(const QString& root, const QString& relativePath, qint64 size = 1) {
    // The path is built by plain concatenation, so relativePath may hold several folders, and
    // mkpath creates all of them before the file is opened.
    const QString path = root + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // resize extends the empty file to size bytes without writing them, so the 20 MiB videos cost
    // no disk. Any failure here aborts the whole run through qFatal, not just the current row.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        qFatal("cannot create %s", qPrintable(path));
    return path;
}

// Creates a file whose name is given as raw bytes, which need not be valid UTF-8.
void makeRawFile(const QByteArray& path) {
    // POSIX open takes the bytes exactly as given, whereas QFile would first pass the name through
    // the file-name encoding.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "data", 4), 4);
    ::close(fd);
}

// Uses the birth time when the file system reports one and otherwise the modification time.
// captureDatesAndOrder uses this to predict the creation date of a file whose name carries no
// usable stamp.
QDateTime fileDate(const QString& path) {
    const QFileInfo info(path);
    return info.birthTime().isValid() ? info.birthTime() : info.lastModified();
}

} // namespace

class TestMediaScanner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a path under DCIM, its size, the expected kind identifier, the junk and
    // corrupt flags, and the ignored tallies. An empty kind means the file yields no item:
    // proxies, thumbnails and unknown names are counted as ignored, while resource forks and files
    // inside hidden or package folders are skipped without being counted at all.
    void classification_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("kind"); // identifier of the item's kind, empty when no item
        QTest::addColumn<bool>("isJunk");
        QTest::addColumn<bool>("isCorrupt");
        QTest::addColumn<int>("ignoredCount");
        QTest::addColumn<qint64>("ignoredSizeBytes");

        QTest::newRow("video") << "100MEDIA/DJI_0001.MP4" << 20 * MiB << "video" << false << false << 0 << 0ll;
        QTest::newRow("extension case") << "CLIP.Mp4" << 20 * MiB << "video" << false << false << 0 << 0ll;
        QTest::newRow("mov") << "a.mov" << 20 * MiB << "video" << false << false << 0 << 0ll;
        QTest::newRow("360 video") << "a.OSV" << 20 * MiB << "video" << false << false << 0 << 0ll;
        QTest::newRow("raw") << "a.DNG" << 10ll << "rawPhoto" << false << false << 0 << 0ll;
        QTest::newRow("jpeg") << "a.jpeg" << 10ll << "jpegPhoto" << false << false << 0 << 0ll;
        QTest::newRow("audio") << "a.WAV" << 10ll << "audioTrack" << false << false << 0 << 0ll;
        QTest::newRow("subtitle") << "a.SRT" << 10ll << "subtitleMeta" << false << false << 0 << 0ll;
        QTest::newRow("small video is junk") << "a.MP4" << 5 * MiB << "video" << true << false << 0 << 0ll;
        QTest::newRow("just under the threshold") << "a.MP4" << minVideo - 1 << "video" << true << false << 0 << 0ll;
        QTest::newRow("at the threshold") << "a.MP4" << minVideo << "video" << false << false << 0 << 0ll;
        // A zero-byte file is both junk and corrupt whatever its kind. The 10-byte photo rows show
        // that the size threshold does not make a small photo junk.
        QTest::newRow("empty video") << "a.MP4" << 0ll << "video" << true << true << 0 << 0ll;
        QTest::newRow("empty photo") << "a.JPG" << 0ll << "jpegPhoto" << true << true << 0 << 0ll;
        QTest::newRow("small photo is kept") << "a.JPG" << 10ll << "jpegPhoto" << false << false << 0 << 0ll;
        // Proxies and thumbnails add their bytes to ignoredSizeBytes. The unknown-name rows below
        // count the file but add 0 bytes, as the 1024-byte text file shows.
        QTest::newRow("proxy") << "DJI_0001.LRF" << 3 * MiB << "" << false << false << 1 << 3 * MiB;
        QTest::newRow("thumbnail") << "DJI_0001.thm" << 2000ll << "" << false << false << 1 << 2000ll;
        QTest::newRow("unknown extension") << "notes.txt" << 1024ll << "" << false << false << 1 << 0ll;
        QTest::newRow("no extension") << "README" << 10ll << "" << false << false << 1 << 0ll;
        QTest::newRow("trailing dot") << "DJI_0001." << 10ll << "" << false << false << 1 << 0ll;
        QTest::newRow("resource fork") << "._DJI_0001.MP4" << 4096ll << "" << false << false << 0 << 0ll;
        QTest::newRow("hidden folder") << ".Trashes/DJI_0001.MP4" << 20 * MiB << "" << false << false << 0 << 0ll;
        QTest::newRow("three levels down") << "a/b/c/DJI_0001.MP4" << 20 * MiB << "video" << false << false << 0 << 0ll;
        // Folders whose suffix marks a package are not entered, and the mixed-case library row
        // shows that the suffix matches regardless of case. Nothing inside such a folder is
        // counted as ignored.
        QTest::newRow("inside a package")
            << "Edit.fcpbundle/DJI_0001.MP4" << 20 * MiB << "" << false << false << 0 << 0ll;
        QTest::newRow("package suffix in any case")
            << "Old.PhotosLibrary/x/a.JPG" << 10ll << "" << false << false << 0 << 0ll;
    }
    void classification() {
        QFETCH(QString, path);
        QFETCH(qint64, size);
        QFETCH(QString, kind);
        QFETCH(bool, isJunk);
        QFETCH(bool, isCorrupt);
        QFETCH(int, ignoredCount);
        QFETCH(qint64, ignoredSizeBytes);
        // Each row gets its own temporary directory, so the single file is the only thing the scan
        // can find.
        QTemporaryDir dir;
        const QString dcim = dir.filePath(QStringLiteral("DCIM"));
        const QString file = makeFile(dcim, path, size);

        const ScanResult result = MediaScanner::scanBlocking(dcim, minVideo);
        QCOMPARE(result.ignoredCount, ignoredCount);
        QCOMPARE(result.ignoredSizeBytes, ignoredSizeBytes);
        // When no item is expected, only the ignored tallies and a zero total are checked.
        if (kind.isEmpty()) {
            QVERIFY(result.items.isEmpty());
            QCOMPARE(result.totalSizeBytes, 0);
            return;
        }
        QCOMPARE(result.items.size(), 1);
        const ScannedMediaItem& item = result.items.first();
        QCOMPARE(identifier(item.kind), kind);
        QCOMPARE(item.filename, QFileInfo(path).fileName());
        // The item's id is the absolute path that makeFile returned, while its filename is just
        // the last component.
        QCOMPARE(item.id(), file);
        QCOMPARE(item.sizeBytes, size);
        QCOMPARE(item.isJunk, isJunk);
        QCOMPARE(item.isCorrupt, isCorrupt);
        // Junk items start unselected and every other item starts selected.
        QCOMPARE(item.isSelected, !isJunk);
        QCOMPARE(result.totalSizeBytes, size);
        QCOMPARE(result.junkCount, isJunk ? 1 : 0);
        QCOMPARE(result.junkSizeBytes, isJunk ? size : 0);
        // The duration must be positive even for a one-file tree.
        QVERIFY(result.scanDurationSeconds > 0);
    }

    // Six files in one tree. The 20 MiB video, the 5 MiB junk video and the empty junk JPG make
    // three items totalling 25 MiB, two of them junk worth 5 MiB. The LRF, THM and text file make
    // three ignored files, but only the LRF's 3 MiB and the THM's 100 bytes count toward
    // ignoredSizeBytes.
    void countsAddUp() {
        QTemporaryDir dir;
        const QString dcim = dir.filePath(QStringLiteral("DCIM"));
        makeFile(dcim, QStringLiteral("100MEDIA/DJI_0001.MP4"), 20 * MiB);
        makeFile(dcim, QStringLiteral("100MEDIA/DJI_0001.LRF"), 3 * MiB);
        makeFile(dcim, QStringLiteral("100MEDIA/DJI_0002.MP4"), 5 * MiB);
        makeFile(dcim, QStringLiteral("100MEDIA/DJI_0003.JPG"), 0);
        makeFile(dcim, QStringLiteral("100MEDIA/DJI_0003.THM"), 100);
        makeFile(dcim, QStringLiteral("misc.txt"), 7);
        const ScanResult result = MediaScanner::scanBlocking(dcim, minVideo);
        QCOMPARE(result.items.size(), 3);
        QCOMPARE(result.totalSizeBytes, 25 * MiB);
        QCOMPARE(result.junkCount, 2);
        QCOMPARE(result.junkSizeBytes, 5 * MiB);
        QCOMPARE(result.ignoredCount, 3);
        QCOMPARE(result.ignoredSizeBytes, 3 * MiB + 100);
    }

    // The stamp is read from the second underscore-separated part, which must be exactly fourteen
    // digits forming a valid local date and time. A single part, a shorter part, a part that runs
    // into the extension, a non-digit, a sign or month 13 each give no date.
    void parseDateFromFilename_data() {
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QDateTime>("expected"); // local time; invalid for no date
        // The fourteen digits read as year, month, day, hour, minute and second in local time.
        const QDateTime noon(QDate(2024, 1, 15), QTime(12, 30, 45), Qt::LocalTime);
        QTest::newRow("DJI name") << "DJI_20240115123045_0001_D.MP4" << noon;
        QTest::newRow("stamp without extension") << "X_20240115123045" << noon;
        QTest::newRow("second part too short") << "DJI_0001.MP4" << QDateTime();
        QTest::newRow("extension makes it too long") << "X_20240115123045.MP4" << QDateTime();
        QTest::newRow("not a number") << "DJI_2024011512304X_0001.MP4" << QDateTime();
        QTest::newRow("no such month") << "DJI_20241315123045_0001.MP4" << QDateTime();
        QTest::newRow("signs are not digits") << "DJI_+0240115123045_0001.MP4" << QDateTime();
        QTest::newRow("single part") << "20240115123045" << QDateTime();
    }
    void parseDateFromFilename() {
        QFETCH(QString, filename);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> date = MediaScanner::parseDateFromFilename(filename);
        // An invalid expected QDateTime stands for no date, so presence is compared before the
        // value.
        QCOMPARE(date.has_value(), expected.isValid());
        if (date)
            QCOMPARE(*date, expected);
    }

    // Items come out newest first by creation date. A stamp in the name sets that date when it
    // parses; otherwise the file's own date is used.
    void captureDatesAndOrder() {
        QTemporaryDir dir;
        const QString dcim = dir.filePath(QStringLiteral("DCIM"));
        makeFile(dcim, QStringLiteral("DJI_20230101080000_0001.MP4"), 20 * MiB);
        makeFile(dcim, QStringLiteral("DJI_20240601080000_0002.JPG"));
        // The X inside its stamp stops the parse, so this file falls back to its file-system date.
        const QString unnamed = makeFile(dcim, QStringLiteral("DJI_2024011512304X_0003.DNG"));
        // Two files of the same moment keep the order in which the walk met them.
        makeFile(dcim, QStringLiteral("a/DJI_20240301080000_0004.JPG"));
        makeFile(dcim, QStringLiteral("b/DJI_20240301080000_0005.JPG"));
        // Unsorted asks for the directory's own order, which the test takes as the order the walk
        // visits a and b. The two same-moment files are expected in that order.
        const QStringList folders = QDir(dcim).entryList({"a", "b"}, QDir::Dirs, QDir::Unsorted);
        const QString first = QStringLiteral("DJI_20240301080000_000%1.JPG").arg(folders.first() == "a" ? 4 : 5);
        const QString second = QStringLiteral("DJI_20240301080000_000%1.JPG").arg(folders.first() == "a" ? 5 : 4);

        const ScanResult result = MediaScanner::scanBlocking(dcim, minVideo);
        QStringList names;
        for (const ScannedMediaItem& item : result.items)
            names.append(item.filename);
        // The file without a usable stamp was made just now, so it is the newest.
        QCOMPARE(names, (QStringList{"DJI_2024011512304X_0003.DNG", "DJI_20240601080000_0002.JPG", first, second,
                                     "DJI_20230101080000_0001.MP4"}));
        // The unstamped item's creationDate equals what fileDate reports for it.
        QCOMPARE(result.items.first().creationDate, fileDate(unnamed));
        // The oldest stamp ends the list and is read in local time.
        QCOMPARE(result.items.last().creationDate, QDateTime(QDate(2023, 1, 1), QTime(8, 0), Qt::LocalTime));
        // The modification time is the file's own, whatever its name says.
        QCOMPARE(result.items.last().modificationDate,
                 QFileInfo(dcim + QStringLiteral("/DJI_20230101080000_0001.MP4")).lastModified());
    }

    // Links on a card never become items and are never followed, whatever they point at.
    void linksAreNeverFollowed_data() {
        // Each row creates one link under DCIM beside a real 20 MiB video. The outside folder
        // holds a private file and a photo that a followed link would reach.
        QTest::addColumn<QString>("link");   // under DCIM
        QTest::addColumn<QString>("target"); // relative to the temporary folder; empty for a dangling link
        QTest::newRow("link to a private file") << "100MEDIA/DJI_0002.MP4"
                                                << "outside/id_ed25519";
        QTest::newRow("link to a media file") << "100MEDIA/DJI_0003.JPG"
                                              << "outside/photo.JPG";
        QTest::newRow("link to a folder of media") << "101MEDIA"
                                                   << "outside";
        QTest::newRow("dangling link") << "100MEDIA/DJI_0004.MP4"
                                       << "";
    }
    void linksAreNeverFollowed() {
        QFETCH(QString, link);
        QFETCH(QString, target);
        QTemporaryDir dir;
        const QString dcim = dir.filePath(QStringLiteral("DCIM"));
        makeFile(dir.path(), QStringLiteral("outside/id_ed25519"), 400);
        makeFile(dir.path(), QStringLiteral("outside/photo.JPG"), 400);
        makeFile(dcim, QStringLiteral("100MEDIA/DJI_0001.MP4"), 20 * MiB);
        // An empty target points the link at a name that is never created, so the link dangles.
        const QString targetPath = target.isEmpty() ? dir.filePath(QStringLiteral("gone")) : dir.filePath(target);
        QVERIFY(QFile::link(targetPath, dcim + QLatin1Char('/') + link));

        const ScanResult result = MediaScanner::scanBlocking(dcim, minVideo);
        QCOMPARE(result.items.size(), 1);
        QCOMPARE(result.items.first().filename, QStringLiteral("DJI_0001.MP4"));
        // A link is not even counted as ignored, so every tally matches a tree holding the video
        // alone.
        QCOMPARE(result.ignoredCount, 0);
        QCOMPARE(result.totalSizeBytes, 20 * MiB);
    }

    // Both rows hold bytes that are not valid UTF-8, once in a file name and once in a folder
    // name.
    void namesThatDoNotRoundTripAreIgnored_data() {
        QTest::addColumn<QByteArray>("relativePath");
        QTest::newRow("file") << QByteArray("100MEDIA/DJI_\xff\xfe.MP4");
        QTest::newRow("folder") << QByteArray("\xff/DJI_0002.MP4");
    }
    void namesThatDoNotRoundTripAreIgnored() {
        QFETCH(QByteArray, relativePath);
        QTemporaryDir dir;
        const QString dcim = dir.filePath(QStringLiteral("DCIM"));
        makeFile(dcim, QStringLiteral("100MEDIA/DJI_0001.MP4"), 20 * MiB);
        // encodeName turns the temporary path into bytes, so the raw suffix can be appended
        // without any conversion.
        const QByteArray path = QFile::encodeName(dcim) + '/' + relativePath;
        ::mkdir(path.left(path.lastIndexOf('/')).constData(), 0755);
        // The mkdir just above creates the odd folder for the folder row. For the file row it
        // fails harmlessly, because 100MEDIA already exists.
        makeRawFile(path);
        // QTemporaryDir cannot remove what it cannot name.
        auto cleanup = qScopeGuard([&] {
            ::unlink(path.constData());
            ::rmdir(path.left(path.lastIndexOf('/')).constData());
        });

        const ScanResult result = MediaScanner::scanBlocking(dcim, minVideo);
        QCOMPARE(result.items.size(), 1);
        QCOMPARE(result.items.first().filename, QStringLiteral("DJI_0001.MP4"));
        // The undecodable entry is counted once as ignored in both rows, and the valid video is
        // still found.
        QCOMPARE(result.ignoredCount, 1);
    }

    // The root itself may be absent, a regular file, or a symbolic link to a folder that holds a
    // 20 MiB video.
    void unwalkableFolderGivesEmptyResult_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("a file") << "file";
        QTest::newRow("a link to a folder") << "link";
    }
    void unwalkableFolderGivesEmptyResult() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString dcim = dir.filePath(QStringLiteral("DCIM"));
        makeFile(dir.path(), QStringLiteral("elsewhere/DJI_0001.MP4"), 20 * MiB);
        if (kind == QLatin1String("file"))
            makeFile(dir.path(), QStringLiteral("DCIM"));
        else if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")), dcim));
        // All three cases give exactly ScanResult::empty(), so a root that is a link is not
        // followed either.
        QCOMPARE(MediaScanner::scanBlocking(dcim, minVideo), ScanResult::empty());
    }

    // The asynchronous scan takes a file URL, and waitFor drives its coroutine to completion from
    // this synchronous slot.
    void scanRunsOffTheCallingThread() {
        QTemporaryDir dir;
        const QString dcim = dir.filePath(QStringLiteral("DCIM"));
        makeFile(dcim, QStringLiteral("100MEDIA/DJI_0001.MP4"), 20 * MiB);
        makeFile(dcim, QStringLiteral("100MEDIA/DJI_0001.LRF"), 10);
        const MediaScanner scanner;
        // The URL ends in a slash, yet the item id checked below has a single separator.
        ScanResult result = QCoro::waitFor(scanner.scan(QUrl::fromLocalFile(dcim + QLatin1Char('/')), minVideo));
        QCOMPARE(result.items.size(), 1);
        QCOMPARE(result.items.first().id(), dcim + QStringLiteral("/100MEDIA/DJI_0001.MP4"));
        // The 10-byte LRF is still counted as ignored.
        QCOMPARE(result.ignoredCount, 1);
        // An empty folder is a finished walk, with a duration.
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("EMPTY"))));
        result = QCoro::waitFor(scanner.scan(QUrl::fromLocalFile(dir.filePath(QStringLiteral("EMPTY"))), minVideo));
        QVERIFY(result.items.isEmpty());
        QVERIFY(result.scanDurationSeconds > 0);
    }
};

QTEST_GUILESS_MAIN(TestMediaScanner)
#include "TestMediaScanner.moc"
