/*
 * Tests MediaDeletionHelper against a card tree built in a temporary directory. init rebuilds
 * <tmp>/CARD/DCIM/100MEDIA and <tmp>/home before every case, and build fills the folder from short
 * text specs. Each case runs executeSingleDelete or executeBatchDelete to completion with
 * QCoro::waitFor. It then checks what the callback reported, which entries remain,
 * deleteErrorMessage, and that nothing under home changed when the card links into it. Companion
 * files sharing the video's base name are removed with it. When a Ledger is set, footage whose
 * content the ledger does not hold is refused and announced through deletionRefused.
 */
#include "ledger/Ledger.h"
#include "shell/MediaDeletionHelper.h"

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

// The recorded size may differ from the file on disk; the rows use that to show which size a
// deletion reports.
ScannedMediaItem itemAt(const QString& path, qint64 size) {
    ScannedMediaItem item;
    item.filename = QFileInfo(path).fileName();
    item.fileURL = QUrl::fromLocalFile(path);
    item.sizeBytes = size;
    item.creationDate = QDateTime::currentDateTimeUtc();
    return item;
}

// Sparse, so that card-sized files cost nothing.
void makeFile(const QString& path, qint64 size) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // resize extends the file without writing data, so a 100000000-byte video is made in no time.
    QVERIFY(file.resize(size));
}

// Sorted by name so results compare against literal lists such as {"DJI_0001.LRF",
// "DJI_0001.MP4"}; QDir::System also lists links whose targets are gone.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

} // namespace

class TestMediaDeletionHelper : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_card;    // <tmp>/CARD
    QString m_folder;  // <tmp>/CARD/DCIM/100MEDIA
    QString m_outside; // <tmp>/home: files that no card operation may touch

    // Entries: "NAME=size" a file, "NAME/" a non-empty folder (cannot be removed as a file), "NAME@" a link to a
    // file of 7777 bytes outside the card.
    void build(const QStringList& setup) {
        // Spec forms are told apart by their last character: '/' a folder, '@' a link, otherwise
        // "NAME=size".
        for (const QString& entry : setup) {
            if (entry.endsWith(QLatin1Char('/'))) {
                // The entry keeps its slash, so "DJI_0001.MP4/" becomes DJI_0001.MP4/inner; the
                // inner folder keeps the outer one non-empty, so removing it as a file fails.
                QVERIFY(QDir(m_folder).mkpath(entry + QStringLiteral("inner")));
            } else if (entry.endsWith(QLatin1Char('@'))) {
                const QString name = entry.chopped(1);
                makeFile(m_outside + QLatin1Char('/') + name, 7777);
                // The link sits on the card and points at the 7777-byte file in home; checks on
                // m_outside later prove the target survived.
                QVERIFY(QFile::link(m_outside + QLatin1Char('/') + name, m_folder + QLatin1Char('/') + name));
            } else {
                const auto parts = entry.split(QLatin1Char('='));
                // "DJI_0001.MP4=100" splits into the name and a size of 100 bytes.
                makeFile(m_folder + QLatin1Char('/') + parts[0], parts[1].toLongLong());
            }
        }
    }

private Q_SLOTS:
    // Qt Test calls init before every test function and every data row, so no case sees files
    // another left behind.
    void init() {
        // Removes the temporary directory itself as well; the mkpath calls below recreate it along
        // with both folders.
        QDir(m_tmp.path()).removeRecursively();
        m_card = m_tmp.path() + QStringLiteral("/CARD");
        m_folder = m_card + QStringLiteral("/DCIM/100MEDIA");
        m_outside = m_tmp.path() + QStringLiteral("/home");
        QVERIFY(QDir().mkpath(m_folder));
        QVERIFY(QDir().mkpath(m_outside));
    }

    // Checks that requests only fill the confirm state shown by the dialogs and delete nothing.
    void requests() {
        MediaDeletionHelper helper;
        QSignalSpy batchFlag(&helper, &MediaDeletionHelper::showBatchDeleteConfirmChanged);
        QSignalSpy batchItems(&helper, &MediaDeletionHelper::itemsToBatchDeleteChanged);
        // An empty batch request changes nothing and emits neither signal.
        helper.requestBatchDelete({});
        QCOMPARE(batchFlag.size() + batchItems.size(), 0);
        QVERIFY(!helper.showBatchDeleteConfirm());

        const auto a = itemAt(m_folder + QStringLiteral("/DJI_0001.MP4"), 10);
        const auto b = itemAt(m_folder + QStringLiteral("/DJI_0002.MP4"), 20);
        helper.requestBatchDelete({a, b});
        QVERIFY(helper.showBatchDeleteConfirm());
        // The pending batch keeps the items in the order they were requested.
        QCOMPARE(helper.itemsToBatchDelete(), (QList<ScannedMediaItem>{a, b}));

        helper.requestDelete(a);
        QVERIFY(helper.showSingleDeleteConfirm());
        QCOMPARE(helper.itemToDelete(), std::optional(a));
        // The pending single item is also readable as a property holding a ScannedMediaItem.
        QCOMPARE(helper.property("itemToDelete").value<ScannedMediaItem>(), a);
    }

    void singleDelete_data() {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<qint64>("recordedSize");
        // -1 marks rows where onSuccess must not be called; for the others it is the byte count
        // reported.
        QTest::addColumn<qint64>("freed"); // -1: onSuccess not called
        QTest::addColumn<QStringList>("remaining");
        QTest::addColumn<QString>("error");

        // Decimal megabytes: 100 * mb + 5 * mb gives the expected 105 * mb, that is 105000000
        // bytes.
        const qint64 mb = 1000 * 1000;
        QTest::newRow("proxy beside the video") << QStringList{"DJI_0001.MP4=100000000", "DJI_0001.LRF=5000000"}
                                                << 100 * mb << 105 * mb << QStringList{} << QString();
        // .LRF and .THM companions go in any case of the suffix, .SRT stays, and another number's
        // proxy stays: 1000 + 10 + 20 + 30 = 1060.
        QTest::newRow("every companion spelling")
            << QStringList{"DJI_0001.MP4=1000", "DJI_0001.LRF=10", "DJI_0001.thm=20",
                           "DJI_0001.THM=30",   "DJI_0002.LRF=40", "DJI_0001.SRT=50"}
            << qint64(1000) << qint64(1060) << QStringList{"DJI_0001.SRT", "DJI_0002.LRF"} << QString();
        // The video is absent, yet its recorded 1000 bytes still count along with the proxy's 5,
        // giving 1005.
        QTest::newRow("file already gone")
            << QStringList{"DJI_0001.LRF=5"} << qint64(1000) << qint64(1005) << QStringList{} << QString();
        // The video is a non-empty folder, so its removal fails; the proxy stays too and onSuccess
        // is never called.
        QTest::newRow("file cannot be removed")
            << QStringList{"DJI_0001.MP4/", "DJI_0001.LRF=5"} << qint64(1000) << qint64(-1)
            << QStringList{"DJI_0001.LRF", "DJI_0001.MP4"} << QStringLiteral("删除文件失败: ");
        // The linked proxy is removed but adds none of its target's 7777 bytes, so only the
        // video's 1000 count.
        QTest::newRow("linked companion: the link goes, its target stays")
            << QStringList{"DJI_0001.MP4=1000", "DJI_0001.LRF@"} << qint64(1000) << qint64(1000) << QStringList{}
            << QString();
        // The linked video is removed but counts nothing, so only the 5-byte proxy is reported.
        QTest::newRow("linked media: the link goes, its target stays")
            << QStringList{"DJI_0001.MP4@", "DJI_0001.LRF=5"} << qint64(7777) << qint64(5) << QStringList{}
            << QString();
    }
    // Deletes DJI_0001.MP4 with the row's recorded size and checks the report, the files left on
    // the card and under home, and the error text.
    void singleDelete() {
        QFETCH(QStringList, setup);
        QFETCH(qint64, recordedSize);
        QFETCH(qint64, freed);
        QFETCH(QStringList, remaining);
        QFETCH(QString, error);
        build(setup);
        // Snapshot of home before deleting, to show links on the card never reach their targets.
        const QStringList outsideBefore = entries(m_outside);

        MediaDeletionHelper helper;
        const auto item = itemAt(m_folder + QStringLiteral("/DJI_0001.MP4"), recordedSize);
        helper.requestDelete(item);
        qint64 reported = -1;
        int calls = 0;
        // waitFor drives the coroutine to completion, so by the next line the callback has run at
        // most once.
        QCoro::waitFor(helper.executeSingleDelete(item, [&](qint64 bytes) {
            reported = bytes;
            ++calls;
        }));
        QCOMPARE(reported, freed);
        QCOMPARE(calls, freed < 0 ? 0 : 1);
        QCOMPARE(entries(m_folder), remaining);
        QCOMPARE(entries(m_outside), outsideBefore);
        // startsWith with an empty prefix always holds, so for rows without an error the next line
        // checks that the message is empty.
        QVERIFY(helper.deleteErrorMessage().startsWith(error));
        QCOMPARE(helper.deleteErrorMessage().isEmpty(), error.isEmpty());
        // The pending item is cleared whether or not the delete succeeded.
        QVERIFY(!helper.itemToDelete().has_value());
        // The panel closes the dialog; the helper leaves the flag alone.
        QVERIFY(helper.showSingleDeleteConfirm());
    }

    void linkedFolderLeadsNowhere() {
        // 100MEDIA on the card is a link to a folder of the user's: nothing in it may be deleted through the card.
        QVERIFY(QDir(m_folder).removeRecursively());
        makeFile(m_outside + QStringLiteral("/DJI_0001.MP4"), 1000);
        makeFile(m_outside + QStringLiteral("/DJI_0001.LRF"), 5);
        // From here on every path under m_folder resolves into home.
        QVERIFY(QFile::link(m_outside, m_folder));

        MediaDeletionHelper helper;
        const auto item = itemAt(m_folder + QStringLiteral("/DJI_0001.MP4"), 1000);
        bool called = false;
        QCoro::waitFor(helper.executeSingleDelete(item, [&](qint64) { called = true; }));
        QVERIFY(!called);
        QVERIFY(helper.deleteErrorMessage().startsWith(QStringLiteral("删除文件失败: ")));
        int batchRemoved = -1;
        // The batch still calls back, with 0 removed, rather than skipping the callback.
        QCoro::waitFor(helper.executeBatchDelete({item}, [&](int removed, qint64) { batchRemoved = removed; }));
        QCOMPARE(batchRemoved, 0);
        QCOMPARE(entries(m_outside), (QStringList{"DJI_0001.LRF", "DJI_0001.MP4"}));
    }

    // Rows list what is on the card; the items are always DJI_0001..3.MP4.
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
        // DJI_0002.MP4 is a folder, so it and its proxy stay while the rest goes: 100 + 1 + 300 +
        // 3 = 404 bytes, 2 removed.
        QTest::newRow("second fails in the middle")
            << QStringList{"DJI_0001.MP4=100", "DJI_0001.LRF=1",   "DJI_0002.MP4/",
                           "DJI_0002.LRF=2",   "DJI_0003.MP4=300", "DJI_0003.LRF=3"}
            << 2 << qint64(404) << QStringList{"DJI_0002.LRF", "DJI_0002.MP4"} << QStringLiteral("部分文件删除失败: ");
        // The missing DJI_0002.MP4 is not counted as removed and adds none of its recorded 200
        // bytes, only its proxy's 2: 100 + 2 + 300 = 402. A single delete, by contrast, counts a
        // missing video's recorded size.
        QTest::newRow("a missing file counts only its companions")
            << QStringList{"DJI_0001.MP4=100", "DJI_0002.LRF=2", "DJI_0003.MP4=300"} << 2 << qint64(402)
            << QStringList{} << QString();
    }
    // Deletes three items as one batch and checks the single callback, the remaining files, the
    // error text and the per-file failures.
    void batchDelete() {
        QFETCH(QStringList, setup);
        QFETCH(int, removed);
        QFETCH(qint64, freed);
        QFETCH(QStringList, remaining);
        QFETCH(QString, error);
        build(setup);

        MediaDeletionHelper helper;
        QList<ScannedMediaItem> items;
        for (int i = 1; i <= 3; ++i)
            items.append(itemAt(m_folder + QStringLiteral("/DJI_000%1.MP4").arg(i), 100 * i));
        helper.requestBatchDelete(items);
        // Created after the request, so it counts only the changes made during the run.
        QSignalSpy deleting(&helper, &MediaDeletionHelper::isDeletingChanged);
        int calls = 0;
        int reportedRemoved = -1;
        qint64 reportedFreed = -1;
        QCoro::waitFor(helper.executeBatchDelete(items, [&](int count, qint64 bytes) {
            ++calls;
            reportedRemoved = count;
            reportedFreed = bytes;
            // The callback runs while isDeleting is still set, before the flag drops.
            QVERIFY(helper.isDeleting());
        }));
        QCOMPARE(calls, 1);
        QCOMPARE(reportedRemoved, removed);
        QCOMPARE(reportedFreed, freed);
        QCOMPARE(entries(m_folder), remaining);
        QVERIFY(helper.deleteErrorMessage().startsWith(error));
        QCOMPARE(helper.deleteErrorMessage().isEmpty(), error.isEmpty());
        // Each file that stayed is named with its own reason.
        QStringList failedNames;
        // Only the video that failed is listed; its proxy, which also stayed, is not a failure of
        // its own.
        for (const MediaDeletionHelper::Failure& failure : helper.lastBatchFailures()) {
            QVERIFY(!failure.error.isEmpty());
            failedNames.append(QFileInfo(failure.path).fileName());
        }
        QCOMPARE(failedNames, error.isEmpty() ? QStringList{} : QStringList{QStringLiteral("DJI_0002.MP4")});
        // Two changes: set at the start and cleared at the end.
        QCOMPARE(deleting.size(), 2);
        QVERIFY(!helper.isDeleting());
        // The pending batch is emptied once the run finishes.
        QVERIFY(helper.itemsToBatchDelete().isEmpty());
    }

    // With a ledger, footage goes only when the ledger holds its content. Each row: what the card holds, what the
    // ledger was told was uploaded ("" nothing), whether the scan called it junk, and whether it goes.
    void onlyWhatIsInDriveGoes_data() {
        QTest::addColumn<QByteArray>("onCard");
        QTest::addColumn<QByteArray>("recorded");
        QTest::addColumn<bool>("junk");
        QTest::addColumn<bool>("deleted");
        // "clip one" and "clip two" are both 8 bytes, so only the content fingerprint tells them
        // apart.
        QTest::newRow("the uploaded content") << QByteArray("clip one") << QByteArray("clip one") << false << true;
        QTest::newRow("same name and size, other content")
            << QByteArray("clip two") << QByteArray("clip one") << false << false;
        QTest::newRow("never uploaded") << QByteArray("clip one") << QByteArray() << false << false;
        // An item the scan flagged as junk goes even though the ledger holds nothing for it.
        QTest::newRow("junk goes by the user's choice") << QByteArray("tiny") << QByteArray() << true << true;
    }
    // Checks that a set ledger makes the helper refuse footage it does not hold, for a single
    // delete and then for a batch.
    void onlyWhatIsInDriveGoes() {
        QFETCH(QByteArray, onCard);
        QFETCH(QByteArray, recorded);
        QFETCH(bool, junk);
        QFETCH(bool, deleted);
        // A ledger file per data tag, so rows never share records.
        Ledger ledger(m_tmp.filePath(QStringLiteral("ledger-%1.json").arg(QTest::currentDataTag())));
        // The ledger is waited on until loaded before any upload is recorded into it.
        QCoro::waitFor(ledger.waitUntilLoaded());
        const QString path = m_folder + QStringLiteral("/DJI_0001.MP4");
        // The uploaded content is written and fingerprinted first, then overwritten below with the
        // card's content, so the ledger can hold a fingerprint the card no longer matches.
        if (!recorded.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(recorded);
            file.close();
            const auto fingerprint = Ledger::calculateFingerprintSync(path, recorded.size());
            QVERIFY(fingerprint);
            ledger.recordUpload(*fingerprint, QStringLiteral("DJI_0001.MP4"), recorded.size(), "id", "DJI_Media");
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(onCard);
        file.close();
        makeFile(m_folder + QStringLiteral("/DJI_0001.LRF"), 5);
        // Created and then removed, so the batch below holds one item whose video is already gone.
        makeFile(m_folder + QStringLiteral("/DJI_0002.MP4"), 0); // gone before the batch: nothing to lose
        QVERIFY(QFile::remove(m_folder + QStringLiteral("/DJI_0002.MP4")));

        ScannedMediaItem item = itemAt(path, onCard.size());
        item.isJunk = junk;
        MediaDeletionHelper helper;
        helper.setLedger(&ledger);
        QSignalSpy refusals(&helper, &MediaDeletionHelper::deletionRefused);

        // A single delete that is refused reports nothing freed and leaves the file and its proxy.
        qint64 freed = -1;
        QCoro::waitFor(helper.executeSingleDelete(item, [&](qint64 bytes) { freed = bytes; }));
        QCOMPARE(QFile::exists(path), !deleted);
        // A deletion reports the card content's size plus the 5-byte proxy, for "clip one" 8 + 5 =
        // 13.
        QCOMPARE(freed, deleted ? onCard.size() + 5 : qint64(-1));
        QCOMPARE(refusals.size(), deleted ? 0 : 1);
        // The pending item is cleared whether the delete went ahead or was refused.
        QVERIFY(!helper.itemToDelete());
        if (deleted)
            return;
        QCOMPARE(helper.lastRefusedItems(), QList<ScannedMediaItem>{item});
        QCOMPARE(entries(m_folder), (QStringList{"DJI_0001.LRF", "DJI_0001.MP4"}));

        // In a batch it stays while the rest goes; the callback still comes.
        int removed = -1;
        const ScannedMediaItem gone = itemAt(m_folder + QStringLiteral("/DJI_0002.MP4"), 10);
        // The refused item stays and the missing one counts as nothing removed, so the callback
        // reports 0.
        QCoro::waitFor(helper.executeBatchDelete({item, gone}, [&](int count, qint64) { removed = count; }));
        QCOMPARE(removed, 0);
        QCOMPARE(refusals.size(), 2);
        // The signal's first argument carries the refused items of this run.
        QCOMPARE(refusals.last().first().value<QList<ScannedMediaItem>>(), QList<ScannedMediaItem>{item});
        QCOMPARE(entries(m_folder), (QStringList{"DJI_0001.LRF", "DJI_0001.MP4"}));
        // A refusal does not set an error message.
        QVERIFY(helper.deleteErrorMessage().isEmpty());
    }

    // Unlike a batch whose files all fail, an empty batch never calls back and never touches
    // isDeleting.
    void emptyBatchDoesNothing() {
        MediaDeletionHelper helper;
        QSignalSpy deleting(&helper, &MediaDeletionHelper::isDeletingChanged);
        bool called = false;
        QCoro::waitFor(helper.executeBatchDelete({}, [&](int, qint64) { called = true; }));
        QVERIFY(!called);
        QCOMPARE(deleting.size(), 0);
    }

    // Mounts a small tmpfs, fills it and remounts it read-only to see how removal failures on a
    // real read-only card are reported.
    void readOnlyCard() {
        if (geteuid() != 0)
            QSKIP("mounting a card needs root");
        const QString mountPoint = m_tmp.path() + QStringLiteral("/ro");
        QVERIFY(QDir().mkpath(mountPoint));
        if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=4m", "tmpfs", mountPoint}) != 0)
            QSKIP("this root may not mount file systems");
        // Unmounts on every way out of the function, including a failed QVERIFY or QCOMPARE, which
        // return early.
        const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {mountPoint}); });
        const QString folder = mountPoint + QStringLiteral("/DCIM/100MEDIA");
        QVERIFY(QDir().mkpath(folder));
        makeFile(folder + QStringLiteral("/DJI_0001.MP4"), 1000);
        makeFile(folder + QStringLiteral("/DJI_0002.LRF"), 50);
        // The files are created before the remount, since nothing can be written afterwards.
        QCOMPARE(QProcess::execute(QStringLiteral("mount"), {"-o", "remount,ro", mountPoint}), 0);

        MediaDeletionHelper helper;
        bool called = false;
        QCoro::waitFor(helper.executeSingleDelete(itemAt(folder + QStringLiteral("/DJI_0001.MP4"), 1000),
                                                  [&](qint64) { called = true; }));
        QVERIFY(!called);
        QVERIFY(helper.deleteErrorMessage().startsWith(QStringLiteral("删除文件失败: ")));
        // The message goes past the prefix, so the system's reason is appended.
        QVERIFY(helper.deleteErrorMessage().size() > QStringLiteral("删除文件失败: ").size());

        // The video is gone already; its proxy cannot be removed but its size still counts.
        qint64 freed = -1;
        // DJI_0002.MP4 was never created; its recorded 2000 bytes plus the stuck 50-byte proxy
        // give the expected 2050.
        QCoro::waitFor(helper.executeSingleDelete(itemAt(folder + QStringLiteral("/DJI_0002.MP4"), 2000),
                                                  [&](qint64 bytes) { freed = bytes; }));
        QCOMPARE(freed, qint64(2050));
        QVERIFY(QFile::exists(folder + QStringLiteral("/DJI_0002.LRF")));
    }
};

// Builds a QCoreApplication with no GUI and runs every private slot as a test function.
QTEST_GUILESS_MAIN(TestMediaDeletionHelper)
#include "TestMediaDeletionHelper.moc"
