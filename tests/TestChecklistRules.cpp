/*
 * Checks the rules that order, badge and enable the rows of the media checklist, and the model
 * that shows those rows. Every case draws on one table of sample items that initTestCase builds
 * once. The cases feed those items, together with an EngineQueueView describing an upload run,
 * into ChecklistRules and compare the order, the badge texts, the colours and the actions. Other
 * cases cover volume labels for several mounted cards, ScanResult::without, and whether
 * MediaChecklistModel updates rows in place or resets.
 */
#include "panel/ChecklistRules.h"
#include "panel/MediaChecklistModel.h"
#include "texts/LocalizationManager.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Fixed reference time; each sample item's creation date is this plus its minute offset, so the
// newest-first orders below follow from those offsets.
const QDateTime base(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);

// Letters name items; the later in the alphabet, the newer (except where a row says otherwise).
ScannedMediaItem item(const QString& name, int minutesAfterBase, bool junk = false, bool corrupt = false) {
    ScannedMediaItem i;
    i.filename = name + QStringLiteral(".MP4");
    i.fileURL = QUrl::fromLocalFile(QStringLiteral("/media/u/CARD/DCIM/100MEDIA/") + i.filename);
    // A corrupt item is given zero bytes, which is why its badge in the run case reads "Corrupt
    // 0B".
    i.sizeBytes = corrupt ? 0 : 1000;
    // For example item("Z", 9) is dated 12:09 and item("C", 1) 12:01.
    i.creationDate = base.addSecs(60 * minutesAfterBase);
    i.isJunk = junk;
    i.isCorrupt = corrupt;
    // Junk starts unticked and everything else starts ticked.
    i.isSelected = !junk;
    return i;
}

// Rebuilds the same path that item() puts in fileURL, so engine ids made from a name match the ids
// of that name's item.
QString idOf(const QString& name) {
    return QStringLiteral("/media/u/CARD/DCIM/100MEDIA/") + name + QStringLiteral(".MP4");
}

QSet<QString> ids(const QStringList& names) {
    QSet<QString> set;
    for (const QString& name : names)
        set.insert(idOf(name));
    return set;
}

// Shortens each RowAction to the word used in the expected "actions" columns; none becomes "-".
QString actionName(RowAction action) {
    switch (action) {
    case RowAction::pauseCurrent:
        return QStringLiteral("pause");
    case RowAction::resumeItem:
        return QStringLiteral("resume");
    case RowAction::prioritize:
        return QStringLiteral("jump");
    case RowAction::requestDelete:
        return QStringLiteral("delete");
    case RowAction::none:
        break;
    }
    return QStringLiteral("-");
}

// Every device in these cases is a generic DJI device, so display names differ only by mount path.
ConnectedDevice device(const QString& path) {
    return ConnectedDevice::fromMountPath(path, DJIDeviceType::genericDJI);
}

} // namespace

class TestChecklistRules : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Built in initTestCase with en-US as the only language, so the badge texts compared below are
    // the English ones.
    std::unique_ptr<LocalizationManager> m_loc;
    // Keyed by the file name without ".MP4", e.g. "E1" for E1.MP4.
    QHash<QString, ScannedMediaItem> m_items;

private Q_SLOTS:
    // Runs once before all cases, so every case shares the same items and the same localization.
    void initTestCase() {
        // The settings file lives in a temporary directory that is removed with the test object.
        m_loc = std::make_unique<LocalizationManager>(m_dir.filePath(QStringLiteral("s.ini")),
                                                      [] { return QStringList{QStringLiteral("en-US")}; });
        // A new video, B junk, C a file the ledger knows, and a run's worth of others.
        for (const ScannedMediaItem& i : {item("A", 2), item("B", 3, true), item("C", 1), item("X", 0), item("Y", 5),
                                          item("Z", 9), item("P", 4), item("N", 6), item("S", 7), item("J", 8, true),
                                          item("K", 10, false, true), item("E1", 20), item("E2", 20)})
            m_items.insert(i.filename.chopped(4), i);
    }

    // Each row describes one engine state plus the expected order, badges and actions, with badges
    // and actions listed in the expected order.
    void orderBadgesAndActions_data() {
        QTest::addColumn<QStringList>("items"); // in concatenation order
        QTest::addColumn<QStringList>("uploaded");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("queued");
        QTest::addColumn<QStringList>("paused");
        QTest::addColumn<QStringList>("completed");
        QTest::addColumn<bool>("enginePaused");
        QTest::addColumn<double>("progress"); // < 0: no snapshot
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("badges");
        QTest::addColumn<QStringList>("actions");

        // A is pending and newer than the synced C, so it comes first; the junk B sinks to the end
        // even though it is the newest of the three.
        QTest::newRow("first scan") << QStringList{"A", "B", "C"} << QStringList{"C"} << QString() << QStringList{}
                                    << QStringList{} << QStringList{} << false << -1.0 << QStringList{"A", "C", "B"}
                                    << QStringList{"Pending", "✅ Synced", "Likely Junk"}
                                    << QStringList{"-", "delete", "delete"};
        // Groups run uploading, queued (in queue order Y then Z), paused, pending, synced,
        // corrupt, then junk. Progress 0.427 shows as 42%, so the percentage is cut down rather
        // than rounded.
        QTest::newRow("a run in progress")
            << QStringList{"K", "J", "S", "N", "P", "Z", "Y", "X"} << QStringList{"S"} << "X" << QStringList{"Y", "Z"}
            << QStringList{"P"} << QStringList{} << false << 0.427
            << QStringList{"X", "Y", "Z", "P", "N", "S", "K", "J"}
            << QStringList{"🚀 Uploading 42%", "⏳ Queue #1", "⏳ Queue #2", "⏸\uFE0F Paused",
                           "Pending",         "✅ Synced",   "Corrupt 0B", "Likely Junk"}
            << QStringList{"pause", "jump", "jump", "resume", "-", "delete", "delete", "delete"};
        // A current item in a paused engine is badged Paused and offers resume instead of pause.
        QTest::newRow("paused run, no snapshot yet")
            << QStringList{"A", "X"} << QStringList{} << "X" << QStringList{} << QStringList{} << QStringList{} << true
            << -1.0 << QStringList{"X", "A"} << QStringList{"⏸\uFE0F Paused", "Pending"}
            << QStringList{"resume", "-"};
        // With no progress value the current file still shows an upload badge at 0%.
        QTest::newRow("uploading without a snapshot")
            << QStringList{"X"} << QStringList{} << "X" << QStringList{} << QStringList{} << QStringList{} << false
            << -1.0 << QStringList{"X"} << QStringList{"🚀 Uploading 0%"} << QStringList{"pause"};
        // J is junk but uploaded, so it ranks with the synced C. Among the synced, J (minute 8)
        // comes before C (minute 1), newest first.
        QTest::newRow("uploaded junk ranks with the synced")
            << QStringList{"J", "A", "C"} << QStringList{"J"} << QString() << QStringList{} << QStringList{}
            << QStringList{"C"} << false << -1.0 << QStringList{"A", "J", "C"}
            << QStringList{"Pending", "✅ Synced", "✅ Synced"} << QStringList{"-", "delete", "delete"};
        // E2 and E1 share minute 20 and keep their scan order ahead of the older A.
        QTest::newRow("equal dates keep the scan order")
            << QStringList{"E2", "A", "E1"} << QStringList{} << QString() << QStringList{} << QStringList{}
            << QStringList{} << false << -1.0 << QStringList{"E2", "E1", "A"}
            << QStringList{"Pending", "Pending", "Pending"} << QStringList{"-", "-", "-"};
    }
    // Builds the engine view from the row, sorts the items, then derives each sorted item's row
    // and compares its text, action and flags.
    void orderBadgesAndActions() {
        QFETCH(QStringList, items);
        QFETCH(QStringList, uploaded);
        QFETCH(QString, current);
        QFETCH(QStringList, queued);
        QFETCH(QStringList, paused);
        QFETCH(QStringList, completed);
        QFETCH(bool, enginePaused);
        QFETCH(double, progress);
        QFETCH(QStringList, order);
        QFETCH(QStringList, badges);
        QFETCH(QStringList, actions);

        EngineQueueView engine;
        // Only a non-empty current item marks the engine as uploading; the paused row therefore
        // counts as uploading too.
        engine.isUploading = !current.isEmpty();
        engine.isPaused = enginePaused;
        if (!current.isEmpty())
            engine.currentUploadingItemId = idOf(current);
        for (const QString& name : queued)
            engine.queuedItemIds.append(idOf(name));
        engine.pausedItemIds = ids(paused);
        engine.completedItemIds = ids(completed);
        // A negative progress leaves currentFileProgress unset, which is the "no snapshot" case.
        if (progress >= 0)
            engine.currentFileProgress = progress;

        QList<ScannedMediaItem> list;
        for (const QString& name : items)
            list.append(m_items.value(name));
        const auto sorted = ChecklistRules::sortedForPanel(list, ids(uploaded), engine);
        QStringList names, badgeTexts, actionNames;
        for (const ScannedMediaItem& i : sorted) {
            names.append(i.filename.chopped(4));
            // The same uploaded set feeds both the sort and the row, so the badge agrees with the
            // position.
            const ChecklistRow row = ChecklistRules::row(i, {}, ids(uploaded), engine, {});
            badgeTexts.append(ChecklistRules::badgeText(row, *m_loc));
            actionNames.append(actionName(row.action));
            // Items the run holds cannot be unticked while it runs.
            const bool held = i.id() == engine.currentUploadingItemId || engine.queuedItemIds.contains(i.id()) ||
                              engine.pausedItemIds.contains(i.id());
            // In "paused run, no snapshot yet" X is current and the engine counts as uploading, so
            // X cannot be unticked while A still can.
            QCOMPARE(row.selectionEnabled, !(engine.isUploading && held));
            // What waits in the run can leave it; the file being sent is paused instead.
            QCOMPARE(row.removable, held && i.id() != engine.currentUploadingItemId);
        }
        QCOMPARE(names, order);
        QCOMPARE(badgeTexts, badges);
        QCOMPARE(actionNames, actions);
    }

    // One engine state is shared: X is uploading and Y is queued, while the other items get their
    // colour from their own state.
    void badgeColours() {
        EngineQueueView engine;
        engine.isUploading = true;
        engine.currentUploadingItemId = idOf("X");
        engine.queuedItemIds = {idOf("Y")};
        const auto colour = [&](const QString& name, const QStringList& uploaded = {}) {
            return ChecklistRules::badgeColor(ChecklistRules::row(m_items.value(name), {}, ids(uploaded), engine, {}));
        };
        QCOMPARE(colour("X"), QStringLiteral("accent"));
        QCOMPARE(colour("Y"), QStringLiteral("orange"));
        // The same item A is green once it is in the uploaded set and blue as a plain pending
        // item, on the last line.
        QCOMPARE(colour("A", {"A"}), QStringLiteral("green"));
        QCOMPARE(colour("K"), QStringLiteral("red"));
        QCOMPARE(colour("J"), QStringLiteral("orange"));
        QCOMPARE(colour("A"), QStringLiteral("blue"));
    }

    // The label is empty with one device or with no match, and otherwise names the device holding
    // the item.
    void volumeLabel_data() {
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<QString>("itemPath");
        QTest::addColumn<QString>("label");
        QTest::newRow("one card: no label") << QStringList{"/media/u/CARD"} << "/media/u/CARD/DCIM/A.MP4"
                                            << "";
        QTest::newRow("two cards")
            << QStringList{"/media/u/POCKET", "/media/u/CARD"} << "/media/u/CARD/DCIM/A.MP4"
            << ConnectedDevice::fromMountPath("/media/u/CARD", DJIDeviceType::genericDJI).displayName();
        // DISK is a prefix of DISK2, so matching must respect the path boundary; otherwise the
        // item would be credited to DISK.
        QTest::newRow("a name that extends another")
            << QStringList{"/media/u/DISK", "/media/u/DISK2"} << "/media/u/DISK2/DCIM/A.MP4"
            << ConnectedDevice::fromMountPath("/media/u/DISK2", DJIDeviceType::genericDJI).displayName();
        // When two cards share a display name, the volume's folder name is appended after " · ".
        QTest::newRow("two cards of one kind: the volume's name tells them apart")
            << QStringList{"/media/u/SD_CARD", "/media/u/SD_CARD2"} << "/media/u/SD_CARD2/DCIM/A.MP4"
            << ConnectedDevice::fromMountPath("/media/u/SD_CARD2", DJIDeviceType::genericDJI).displayName() +
                   QStringLiteral(" · SD_CARD2");
        QTest::newRow("no matching card") << QStringList{"/media/u/DISK", "/media/u/DISK2"} << "/mnt/X/DCIM/A.MP4"
                                          << "";
    }
    void volumeLabel() {
        QFETCH(QStringList, devices);
        QFETCH(QString, itemPath);
        QFETCH(QString, label);
        QList<ConnectedDevice> list;
        for (const QString& path : devices)
            list.append(device(path));
        QCOMPARE(ChecklistRules::volumeLabel(itemPath, list), label);
    }

    // Sets totals that agree with the items (A, B and J at 1000 bytes, K at 0) and checks which
    // totals without() recounts from the kept items and which it carries over.
    void withoutItemsRecomputesTotals() {
        ScanResult result;
        result.items = {m_items.value("A"), m_items.value("B"), m_items.value("J"), m_items.value("K")};
        result.totalSizeBytes = 3000;
        result.junkCount = 2;
        result.junkSizeBytes = 2000;
        result.ignoredCount = 7;
        result.ignoredSizeBytes = 70;
        result.scanDurationSeconds = 1.5;
        // Q is not among the items, so an unknown id is simply ignored.
        const ScanResult kept = result.without(ids({"B", "A", "Q"}));
        QCOMPARE(kept.items, (QList<ScannedMediaItem>{m_items.value("J"), m_items.value("K")}));
        // J (1000) plus K (0) gives 1000. Only J is still junk, giving one item and 1000 bytes.
        QCOMPARE(kept.totalSizeBytes, qint64(1000));
        QCOMPARE(kept.junkCount, 1);
        QCOMPARE(kept.junkSizeBytes, qint64(1000));
        // The ignored counts and the scan duration are not derived from the items, so they pass
        // through unchanged.
        QCOMPARE(kept.ignoredCount, 7);
        QCOMPARE(kept.ignoredSizeBytes, qint64(70));
        QCOMPARE(kept.scanDurationSeconds, 1.5);
    }

    // QAbstractItemModelTester checks the model's signals against its contents throughout. The
    // spies count resets against dataChanged.
    void modelUpdatesRowsInPlaceWhileTheOrderHolds() {
        MediaChecklistModel model(*m_loc);
        QAbstractItemModelTester tester(&model);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        // Builds rows with only the selection varied and every other argument left default.
        const auto rows = [&](const QStringList& names, const QStringList& selected) {
            QList<ChecklistRow> list;
            for (const QString& name : names)
                list.append(ChecklistRules::row(m_items.value(name), ids(selected), {}, {}, {}));
            return list;
        };
        model.setRows(rows({"A", "B"}, {}));
        QCOMPARE(resets.size(), 1);
        // Same ids in the same order, so the change arrives as dataChanged rather than a reset.
        model.setRows(rows({"A", "B"}, {"A"}));
        QCOMPARE(resets.size(), 1);
        QCOMPARE(changes.size(), 1);
        const QModelIndex first = model.index(0);
        QCOMPARE(first.data(MediaChecklistModel::IsSelectedRole).toBool(), true);
        QCOMPARE(first.data(MediaChecklistModel::ItemIdRole).toString(), idOf("A"));
        QCOMPARE(first.data(MediaChecklistModel::IconNameRole).toString(), QStringLiteral("video.fill"));
        // The 1000-byte size of A is formatted as "1 kB".
        QCOMPARE(first.data(MediaChecklistModel::SizeTextRole).toString(), QStringLiteral("1 kB"));
        // B is junk, so its row offers deletion.
        QCOMPARE(model.index(1).data(MediaChecklistModel::RowActionRole).toString(), QStringLiteral("requestDelete"));
        QCOMPARE(model.index(1).data(MediaChecklistModel::ActionTextRole).toString(),
                 QStringLiteral("\U0001F5D1\uFE0FDelete"));
        // Swapping the order cannot be patched in place, so the model resets a second time.
        model.setRows(rows({"B", "A"}, {}));
        QCOMPARE(resets.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestChecklistRules)
#include "TestChecklistRules.moc"
