/*
 * Checks how CardCleaner removes media from a card folder built in a temporary directory, and how
 * DeletionPrompt and PanelTexts present the outcome. Each case lays out files, links or blocking
 * folders with build or makeFile. It then runs executeSingleDelete or executeBatchDelete to
 * completion with QCoro::waitFor, and compares the freed bytes, callback calls, the folder listing
 * and lastReport. Companion files of the same stem are expected to go with their media, links are
 * never followed, and non-junk footage stays unless a MediaVerifier backed by the Drive emulator
 * confirms Drive holds the same content. init wipes the temporary tree before each case, so no
 * case sees another's files.
 */
#include "DriveEmulator.h"
#include "account/AuthError.h"
#include "drive/DriveFileLookup.h"
#include "ledger/Ledger.h"
#include "panel/DeletionPrompt.h"
#include "panel/PanelTexts.h"
#include "session/CardCleaner.h"
#include "support/AwaitTask.h"
#include "support/EmulatorFixture.h"
#include "upload/MediaVerifier.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Junk unless told otherwise: most cases here are about removing files, which junk does by the user's choice; whether
// footage may go is the content check's, tested with Drive below.
ScannedMediaItem itemAt(const QString& path, qint64 size, bool junk = true) {
    ScannedMediaItem item;
    item.filename = QFileInfo(path).fileName();
    item.fileURL = QUrl::fromLocalFile(path);
    item.sizeBytes = size;
    item.creationDate = QDateTime::currentDateTimeUtc();
    item.isJunk = junk;
    const QString extension = QFileInfo(path).suffix().toLower();
    // Only the lower-cased suffix jpg makes a photo, so DJI_0001.JPG below is a photo and every
    // other name, LRF included, counts as video.
    item.kind = extension == QLatin1String("jpg") ? MediaKind::jpegPhoto : MediaKind::video;
    return item;
}

// Sparse, so that card-sized files cost nothing.
void makeFile(const QString& path, qint64 size) {
    QFile file(path);
    // QVERIFY in this helper returns only from the helper; the failure is recorded and the calling
    // test goes on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
}

// System is included so that links whose target is missing still appear, and Name ordering makes
// the result comparable with sorted expected lists, such as DJI_0001.LRF before DJI_0001.MP4.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

} // namespace

class TestCardCleaner : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_card;    // <tmp>/CARD
    QString m_folder;  // <tmp>/CARD/DCIM/100MEDIA
    QString m_outside; // <tmp>/home: files that no card operation may touch

    // Entries: "NAME=size" a file, "NAME/" a non-empty folder (cannot be removed as a file), "NAME@" a link to a
    // file of 7777 bytes outside the card.
    void build(const QStringList& setup) {
        for (const QString& entry : setup) {
            if (entry.endsWith(QLatin1Char('/'))) {
                // mkpath of NAME/inner leaves a folder named like the media file that still holds
                // a child, so removing it as a file fails and a row can test a failed deletion.
                QVERIFY(QDir(m_folder).mkpath(entry + QStringLiteral("inner")));
            } else if (entry.endsWith(QLatin1Char('@'))) {
                const QString name = entry.chopped(1);
                // The target lives in m_outside, whose listing is compared before and after, so
                // any deletion through the link would show there.
                makeFile(m_outside + QLatin1Char('/') + name, 7777);
                QVERIFY(QFile::link(m_outside + QLatin1Char('/') + name, m_folder + QLatin1Char('/') + name));
            } else {
                // A plain entry must carry =size; parts[0] is the name and parts[1] the byte
                // count.
                const auto parts = entry.split(QLatin1Char('='));
                makeFile(m_folder + QLatin1Char('/') + parts[0], parts[1].toLongLong());
            }
        }
    }

private Q_SLOTS:
    void init() {
        // Removing the whole temporary tree keeps files and links from an earlier case out of this
        // one; mkpath then recreates the tree, the QTemporaryDir root included.
        QDir(m_tmp.path()).removeRecursively();
        m_card = m_tmp.path() + QStringLiteral("/CARD");
        m_folder = m_card + QStringLiteral("/DCIM/100MEDIA");
        m_outside = m_tmp.path() + QStringLiteral("/home");
        QVERIFY(QDir().mkpath(m_folder));
        QVERIFY(QDir().mkpath(m_outside));
    }

    // The panel's questions before a deletion: what is to go, and the flag of its dialog.
    void prompt() {
        DeletionPrompt prompt;
        QSignalSpy batchFlag(&prompt, &DeletionPrompt::showBatchDeleteConfirmChanged);
        QSignalSpy batchItems(&prompt, &DeletionPrompt::itemsToBatchDeleteChanged);
        // An empty batch is ignored: neither the flag nor the list signal fires, and the confirm
        // flag stays false.
        prompt.requestBatchDelete({});
        QCOMPARE(batchFlag.size() + batchItems.size(), 0);
        QVERIFY(!prompt.showBatchDeleteConfirm());

        const auto a = itemAt(m_folder + QStringLiteral("/DJI_0001.MP4"), 10);
        const auto b = itemAt(m_folder + QStringLiteral("/DJI_0002.MP4"), 20);
        prompt.requestBatchDelete({a, b});
        QVERIFY(prompt.showBatchDeleteConfirm());
        QCOMPARE(prompt.itemsToBatchDelete(), (QList<ScannedMediaItem>{a, b}));

        prompt.requestDelete(a);
        QVERIFY(prompt.showSingleDeleteConfirm());
        QCOMPARE(prompt.itemToDelete(), std::optional(a));
        // Reading through the property system checks that itemToDelete, wrapped in a QVariant,
        // gives back the same item as the accessor.
        QCOMPARE(prompt.property("itemToDelete").value<ScannedMediaItem>(), a);

        // Once a deletion ran nothing waits; the view closes the dialog, so the flags stay.
        prompt.clearSingle();
        prompt.clearBatch();
        QVERIFY(!prompt.itemToDelete().has_value());
        QVERIFY(prompt.itemsToBatchDelete().isEmpty());
        QVERIFY(prompt.showSingleDeleteConfirm());
        QVERIFY(prompt.showBatchDeleteConfirm());
    }

    void singleDelete_data() {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<qint64>("recordedSize");
        QTest::addColumn<qint64>("freed"); // -1: onSuccess not called
        QTest::addColumn<QStringList>("remaining");
        QTest::addColumn<QString>("error");

        // Sizes here are decimal megabytes.
        const qint64 mb = 1000 * 1000;
        // The 5 MB proxy is added to the recorded 100 MB of the video: freed is 105 MB.
        QTest::newRow("proxy beside the video") << QStringList{"DJI_0001.MP4=100000000", "DJI_0001.LRF=5000000"}
                                                << 100 * mb << 105 * mb << QStringList{} << QString();
        // Companions are LRF and THM of the same stem in either case: 1000 + 10 + 20 + 30 = 1060,
        // while SRT and another stem's LRF stay.
        QTest::newRow("every companion spelling")
            << QStringList{"DJI_0001.MP4=1000", "DJI_0001.LRF=10", "DJI_0001.thm=20",
                           "DJI_0001.THM=30",   "DJI_0002.LRF=40", "DJI_0001.SRT=50"}
            << qint64(1000) << qint64(1060) << QStringList{"DJI_0001.SRT", "DJI_0002.LRF"} << QString();
        // The video is missing, yet its recorded 1000 bytes still count, plus the 5-byte proxy:
        // 1005.
        QTest::newRow("file already gone")
            << QStringList{"DJI_0001.LRF=5"} << qint64(1000) << qint64(1005) << QStringList{} << QString();
        // The video is a non-empty folder, so deletion fails, onSuccess is not called and the
        // proxy is left in place too.
        QTest::newRow("file cannot be removed")
            << QStringList{"DJI_0001.MP4/", "DJI_0001.LRF=5"} << qint64(1000) << qint64(-1)
            << QStringList{"DJI_0001.LRF", "DJI_0001.MP4"} << QStringLiteral("Could not delete the file: ");
        // The link is removed but only the recorded 1000 bytes count; the 7777 bytes of its target
        // are not freed.
        QTest::newRow("linked companion: the link goes, its target stays")
            << QStringList{"DJI_0001.MP4=1000", "DJI_0001.LRF@"} << qint64(1000) << qint64(1000) << QStringList{}
            << QString();
        // Although the item records 7777 bytes, a linked video frees nothing of its own; only the
        // 5-byte proxy counts.
        QTest::newRow("linked media: the link goes, its target stays")
            << QStringList{"DJI_0001.MP4@", "DJI_0001.LRF=5"} << qint64(7777) << qint64(5) << QStringList{}
            << QString();
    }
    void singleDelete() {
        QFETCH(QStringList, setup);
        QFETCH(qint64, recordedSize);
        QFETCH(qint64, freed);
        QFETCH(QStringList, remaining);
        QFETCH(QString, error);
        build(setup);
        const QStringList outsideBefore = entries(m_outside);

        CardCleaner cleaner;
        const auto item = itemAt(m_folder + QStringLiteral("/DJI_0001.MP4"), recordedSize);
        qint64 reported = -1;
        int calls = 0;
        // waitFor drives the coroutine to its end, so the callback has run, if it runs at all,
        // before the checks below.
        QCoro::waitFor(cleaner.executeSingleDelete(item, [&](qint64 bytes) {
            reported = bytes;
            ++calls;
        }));
        QCOMPARE(reported, freed);
        QCOMPARE(calls, freed < 0 ? 0 : 1);
        QCOMPARE(entries(m_folder), remaining);
        // The outside folder must be unchanged in every row, links included.
        QCOMPARE(entries(m_outside), outsideBefore);
        // The true argument asks for the single-delete wording; the notice is expected to be empty
        // exactly when the row names no error.
        const QString notice = PanelTexts::deleteFailureNotice(cleaner.lastReport(), true);
        QVERIFY(notice.startsWith(error));
        QCOMPARE(notice.isEmpty(), error.isEmpty());
    }

    void linkedFolderLeadsNowhere() {
        // 100MEDIA on the card is a link to a folder of the user's: nothing in it may be deleted through the card.
        QVERIFY(QDir(m_folder).removeRecursively());
        makeFile(m_outside + QStringLiteral("/DJI_0001.MP4"), 1000);
        makeFile(m_outside + QStringLiteral("/DJI_0001.LRF"), 5);
        // With 100MEDIA removed, the link takes its place, so the item path resolves into
        // m_outside.
        QVERIFY(QFile::link(m_outside, m_folder));

        CardCleaner cleaner;
        const auto item = itemAt(m_folder + QStringLiteral("/DJI_0001.MP4"), 1000);
        bool called = false;
        QCoro::waitFor(cleaner.executeSingleDelete(item, [&](qint64) { called = true; }));
        QVERIFY(!called);
        QVERIFY(PanelTexts::deleteFailureNotice(cleaner.lastReport(), true)
                    .startsWith(QStringLiteral("Could not delete the file: ")));
        int batchRemoved = -1;
        // The batch path must also refuse, and it reports 0 removed rather than skipping the
        // callback.
        QCoro::waitFor(cleaner.executeBatchDelete({item}, [&](int removed, qint64) { batchRemoved = removed; }));
        QCOMPARE(batchRemoved, 0);
        QCOMPARE(entries(m_outside), (QStringList{"DJI_0001.LRF", "DJI_0001.MP4"}));
    }

    void batchDelete_data() {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<int>("removed");
        QTest::addColumn<qint64>("freed");
        QTest::addColumn<QStringList>("remaining");
        QTest::addColumn<QString>("error");
        // Items DJI_0001..3.MP4 with recorded sizes 100, 200, 300.
        QTest::newRow("all removed with companions")
            << QStringList{"DJI_0001.MP4=100", "DJI_0001.LRF=1", "DJI_0002.MP4=200", "DJI_0003.MP4=300",
                           "DJI_0003.THM=3"}
            << 3 << qint64(604) << QStringList{} << QString();
        // DJI_0002.MP4 is a folder, so it and its proxy stay, yet the third item is still
        // processed: 100 + 1 + 300 + 3 = 404 over two removals.
        QTest::newRow("second fails in the middle")
            << QStringList{"DJI_0001.MP4=100", "DJI_0001.LRF=1",   "DJI_0002.MP4/",
                           "DJI_0002.LRF=2",   "DJI_0003.MP4=300", "DJI_0003.LRF=3"}
            << 2 << qint64(404) << QStringList{"DJI_0002.LRF", "DJI_0002.MP4"}
            << QStringLiteral("Some files could not be deleted: ");
        // The absent DJI_0002.MP4 is not counted as removed and its recorded 200 bytes are not
        // freed, unlike a single delete; only its 2-byte proxy adds: 100 + 2 + 300 = 402.
        QTest::newRow("a missing file counts only its companions")
            << QStringList{"DJI_0001.MP4=100", "DJI_0002.LRF=2", "DJI_0003.MP4=300"} << 2 << qint64(402)
            << QStringList{} << QString();
    }
    void batchDelete() {
        QFETCH(QStringList, setup);
        QFETCH(int, removed);
        QFETCH(qint64, freed);
        QFETCH(QStringList, remaining);
        QFETCH(QString, error);
        build(setup);

        CardCleaner cleaner;
        QList<ScannedMediaItem> items;
        for (int i = 1; i <= 3; ++i)
            items.append(itemAt(m_folder + QStringLiteral("/DJI_000%1.MP4").arg(i), 100 * i));
        // isDeletingChanged must fire exactly twice, once at the start and once at the end, and
        // the callback asserts the flag is still set while it runs.
        QSignalSpy deleting(&cleaner, &CardCleaner::isDeletingChanged);
        int calls = 0;
        int reportedRemoved = -1;
        qint64 reportedFreed = -1;
        QCoro::waitFor(cleaner.executeBatchDelete(items, [&](int count, qint64 bytes) {
            ++calls;
            reportedRemoved = count;
            reportedFreed = bytes;
            QVERIFY(cleaner.isDeleting());
        }));
        QCOMPARE(calls, 1);
        QCOMPARE(reportedRemoved, removed);
        QCOMPARE(reportedFreed, freed);
        QCOMPARE(entries(m_folder), remaining);
        const QString notice = PanelTexts::deleteFailureNotice(cleaner.lastReport(), false);
        QVERIFY(notice.startsWith(error));
        QCOMPARE(notice.isEmpty(), error.isEmpty());
        // Each file that stayed is named with its own reason.
        QStringList failedNames;
        // Only the media file that failed is listed; its companion, left untouched, is not a
        // failure of its own.
        for (const CardCleaner::Failure& failure : cleaner.lastReport().failed) {
            QVERIFY(!failure.error.isEmpty());
            failedNames.append(QFileInfo(failure.path).fileName());
        }
        QCOMPARE(failedNames, error.isEmpty() ? QStringList{} : QStringList{QStringLiteral("DJI_0002.MP4")});
        QCOMPARE(deleting.size(), 2);
        QVERIFY(!cleaner.isDeleting());
    }

    // Footage goes only when Drive holds its content now, asked through the content check against the emulator.
    // Each row: what Drive holds of DJI_0001.MP4 (and what the ledger says of it), and what happens to it and its
    // proxy. A photo of the same name stands beside it, in Drive: it goes, and the video's proxy is never its own.
    void footageGoesOnlyWhenDriveHoldsIt_data() {
        QTest::addColumn<QString>("drive");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<int>("reason"); // ContentCheck::Result of a kept file
        using R = ContentCheck::Result;
        QTest::newRow("copy in Drive") << "copy" << true << int(R::inDrive);
        QTest::newRow("copy found by fingerprint, no ledger record") << "unrecorded" << true << int(R::inDrive);
        QTest::newRow("copy trashed") << "trashed" << false << int(R::notInDrive);
        QTest::newRow("copy deleted for good") << "deleted" << false << int(R::notInDrive);
        QTest::newRow("copy altered") << "altered" << false << int(R::differs);
        QTest::newRow("never uploaded") << "none" << false << int(R::notInDrive);
        QTest::newRow("Drive answers 503") << "503" << false << int(R::unreachable);
        QTest::newRow("sign-in refused") << "401" << false << int(R::signInNeeded);
    }
    void footageGoesOnlyWhenDriveHoldsIt() {
        QFETCH(QString, drive);
        QFETCH(bool, deleted);
        QFETCH(int, reason);
        EmulatorFixture google;
        QVERIFY(google.start());
        DriveEmulator& emulator = google.drive();
        // One ledger file per data row keeps the records of one row out of the next.
        Ledger ledger(m_tmp.filePath(QStringLiteral("ledger-%1.json").arg(QTest::currentDataTag())));
        QCoro::waitFor(ledger.waitUntilLoaded());

        const QByteArray clip(9 * 1024 * 1024 + 7, 'v'); // beyond 8 MiB: the fingerprint reads head and tail
        const QByteArray photo("a photo");
        const QString video = m_folder + QStringLiteral("/DJI_0001.MP4");
        const QString still = m_folder + QStringLiteral("/DJI_0001.JPG");
        // The video and the photo share the stem DJI_0001, so the test can tell whether the LRF
        // proxy follows the video or the photo.
        for (const auto& [path, content] : {std::pair{video, clip}, std::pair{still, photo}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        makeFile(m_folder + QStringLiteral("/DJI_0001.LRF"), 5);
        // The copies Drive holds, as an upload leaves them: our fingerprint property and a ledger record.
        const auto upload = [&](const QString& path, const QByteArray& content, bool record) {
            const auto fingerprint = Ledger::calculateFingerprintSync(path, content.size());
            const QString id = emulator.addFile(QFileInfo(path).fileName(), QString(), content);
            // The app property lets the content check find a copy by fingerprint even without a
            // ledger record, which the unrecorded row relies on.
            emulator.setAppProperty(id, DriveFileLookup::fingerprintProperty, *fingerprint);
            if (record)
                ledger.recordUpload(*fingerprint, QFileInfo(path).fileName(), content.size(), id, "DJI_Media");
            return id;
        };
        // The photo is always in Drive and recorded, so it goes whenever Drive answers.
        upload(still, photo, true);
        if (drive != QLatin1String("none") && drive != QLatin1String("deleted")) {
            // Only the unrecorded row leaves the uploaded video without a ledger record.
            const QString id = upload(video, clip, drive != QLatin1String("unrecorded"));
            if (drive == QLatin1String("trashed"))
                awaitTask(DriveFileLookup().trashFile(id, google.token()));
            else if (drive == QLatin1String("altered"))
                QVERIFY(!emulator.alterContent(id).isEmpty());
        } else if (drive == QLatin1String("deleted")) {
            const auto fingerprint = Ledger::calculateFingerprintSync(video, clip.size());
            // For the deleted row the ledger holds a record, but the id it names was never added
            // to the emulator, so Drive has no such file.
            ledger.recordUpload(*fingerprint, "DJI_0001.MP4", clip.size(), "1GoneForGoodAAAAAAAAAAAAAAAA", "DJI_Media");
        }
        const QString token = google.token();
        const auto valid = [token]() -> QCoro::Task<QString> { co_return token; };
        const auto refused = []() -> QCoro::Task<QString> {
            // The co_return below only makes this lambda a coroutine; the throw means it never
            // returns a token.
            throw AuthError(AuthError::Kind::notAuthenticated);
            co_return QString();
        };
        // Only the 401 row puts the refusing provider in the second slot; the emulator's tokens
        // are also expired below.
        UploadAccount account{valid, drive == QLatin1String("401") ? std::function(refused) : std::function(valid),
                              [] { return QStringLiteral("DJI_Media"); }, [] { return false; }};
        // The retry policy's wait finishes at once, so any retries after the 503 answers take no
        // real time.
        MediaVerifier verifier(&ledger, account, RetryPolicy([](double) -> QCoro::Task<void> { co_return; }));
        if (drive == QLatin1String("503"))
            emulator.failNext(100, "GET", "/drive/v3/files*", 503);
        if (drive == QLatin1String("401"))
            emulator.expireAllTokens();
        CardCleaner cleaner;
        cleaner.setVerifier(&verifier);
        QSignalSpy kept(&cleaner, &CardCleaner::itemsKept);

        const ScannedMediaItem videoItem = itemAt(video, clip.size(), false);
        const ScannedMediaItem stillItem = itemAt(still, photo.size(), false);
        // No callback is passed; results are read from lastReport and the itemsKept spy.
        QCoro::waitFor(cleaner.executeBatchDelete({videoItem, stillItem}, {}));
        const CardCleaner::Report& report = cleaner.lastReport();
        // A file kept by the content check is reported in kept, never in failed.
        QVERIFY(report.failed.isEmpty());
        QCOMPARE(QFile::exists(video), !deleted);
        // The proxy follows its video, whatever happened to the photo of that name.
        QCOMPARE(QFile::exists(m_folder + QStringLiteral("/DJI_0001.LRF")), !deleted);
        const bool driveAnswers = drive != QLatin1String("503") && drive != QLatin1String("401");
        // When Drive does not answer, the photo stays too: an unknown answer keeps even content
        // Drive holds.
        QCOMPARE(QFile::exists(still), !driveAnswers);
        if (deleted) {
            QVERIFY(report.kept.isEmpty());
            QCOMPARE(kept.size(), 0);
            // All three files went: the video, the photo and the 5-byte proxy.
            QCOMPARE(report.freedBytes, clip.size() + photo.size() + 5);
            return;
        }
        QCOMPARE(report.kept.first().item, videoItem);
        QCOMPARE(int(report.kept.first().reason), reason);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(report.signInNeeded(), drive == QLatin1String("401"));
        if (!driveAnswers) {
            // Unknown is never "not in Drive": the detail says what went wrong, and the photo stayed too.
            QVERIFY(!report.kept.first().detail.isEmpty());
            QCOMPARE(report.kept.size(), 2);
        }
        // A record whose copy is gone or differs no longer counts as uploaded; an unanswered one still does.
        const auto fingerprint = Ledger::calculateFingerprintSync(video, clip.size());
        const bool recorded = ledger.getEntry(*fingerprint).has_value();
        // A notInDrive or differs answer clears the uploaded state of a record; the unreachable
        // and sign-in rows leave it; the none row has no record at all.
        QCOMPARE(ledger.isUploaded(*fingerprint), recorded && !driveAnswers);
        QCOMPARE(ledger.isUploaded("DJI_0001.MP4", clip.size(), QDateTime()), recorded && !driveAnswers);

        // A single delete of it is kept the same way and reports nothing freed.
        bool called = false;
        QCoro::waitFor(cleaner.executeSingleDelete(videoItem, [&](qint64) { called = true; }));
        QVERIFY(!called);
        QVERIFY(QFile::exists(video));
        // The notice is empty because keeping a file is not a failure.
        QVERIFY(PanelTexts::deleteFailureNotice(cleaner.lastReport(), true).isEmpty());
    }

    // Without a verifier nothing but junk and corrupt files goes.
    void noCheckNoDeletion() {
        makeFile(m_folder + QStringLiteral("/DJI_0001.MP4"), 100);
        makeFile(m_folder + QStringLiteral("/DJI_0002.MP4"), 100);
        CardCleaner cleaner;
        // The first item is not junk and, with no verifier, stays; the second is junk and goes.
        QCoro::waitFor(cleaner.executeBatchDelete({itemAt(m_folder + QStringLiteral("/DJI_0001.MP4"), 100, false),
                                                   itemAt(m_folder + QStringLiteral("/DJI_0002.MP4"), 100)},
                                                  {}));
        QCOMPARE(entries(m_folder), QStringList{"DJI_0001.MP4"});
        QCOMPARE(cleaner.lastReport().kept.size(), 1);
    }

    void emptyBatchDoesNothing() {
        CardCleaner cleaner;
        QSignalSpy deleting(&cleaner, &CardCleaner::isDeletingChanged);
        bool called = false;
        // An empty batch must neither call back nor toggle isDeleting.
        QCoro::waitFor(cleaner.executeBatchDelete({}, [&](int, qint64) { called = true; }));
        QVERIFY(!called);
        QCOMPARE(deleting.size(), 0);
    }

    void readOnlyCard() {
        if (geteuid() != 0)
            QSKIP("mounting a card needs root");
        const QString mountPoint = m_tmp.path() + QStringLiteral("/ro");
        QVERIFY(QDir().mkpath(mountPoint));
        // A root that may not mount skips the case rather than failing it.
        if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=4m", "tmpfs", mountPoint}) != 0)
            QSKIP("this root may not mount file systems");
        // The guard unmounts on every exit, including an early return from a failed QVERIFY or
        // QCOMPARE, so the temporary directory can still be removed.
        const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {mountPoint}); });
        const QString folder = mountPoint + QStringLiteral("/DCIM/100MEDIA");
        QVERIFY(QDir().mkpath(folder));
        makeFile(folder + QStringLiteral("/DJI_0001.MP4"), 1000);
        makeFile(folder + QStringLiteral("/DJI_0002.LRF"), 50);
        // Files are written first; the tmpfs is then remounted read-only, so removals fail with a
        // real error.
        QCOMPARE(QProcess::execute(QStringLiteral("mount"), {"-o", "remount,ro", mountPoint}), 0);

        CardCleaner cleaner;
        bool called = false;
        QCoro::waitFor(cleaner.executeSingleDelete(itemAt(folder + QStringLiteral("/DJI_0001.MP4"), 1000),
                                                   [&](qint64) { called = true; }));
        QVERIFY(!called);
        QVERIFY(PanelTexts::deleteFailureNotice(cleaner.lastReport(), true)
                    .startsWith(QStringLiteral("Could not delete the file: ")));
        // The notice must carry a reason after the prefix, not the prefix alone.
        QVERIFY(PanelTexts::deleteFailureNotice(cleaner.lastReport(), true).size() >
                QStringLiteral("Could not delete the file: ").size());

        // The video is gone already; its proxy cannot be removed but its size still counts.
        qint64 freed = -1;
        QCoro::waitFor(cleaner.executeSingleDelete(itemAt(folder + QStringLiteral("/DJI_0002.MP4"), 2000),
                                                   [&](qint64 bytes) { freed = bytes; }));
        // The recorded 2000 bytes of the missing video plus the 50-byte proxy that could not be
        // removed give 2050, and the callback still runs.
        QCOMPARE(freed, qint64(2050));
        QVERIFY(QFile::exists(folder + QStringLiteral("/DJI_0002.LRF")));
    }
};

// Runs the cases under a QCoreApplication, whose event loop the signals and coroutines need.
QTEST_GUILESS_MAIN(TestCardCleaner)
#include "TestCardCleaner.moc"
