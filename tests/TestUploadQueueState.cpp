/*
 * Checks that UploadQueueState keeps its order and its lookups in step through a run of scripted
 * changes. Each row starts from the queue a, b, c, d, e, with a repeated b dropped at reset. It
 * applies words such as "take" or "after X Y" one by one. It then compares the order, whether the
 * last step bumped the version, and what isEmpty, position, contains and takeFront report. The
 * same name always yields the same item and id, so steps and checks can name items by letter.
 */
#include "upload/UploadQueueState.h"

#include <QTest>
#include <QUrl>

// The run's queue keeps an index beside its order: every change must leave both telling the same story.
class TestUploadQueueState : public QObject {
    Q_OBJECT

    static ScannedMediaItem item(const QString& name) {
        ScannedMediaItem item;
        item.filename = name;
        item.fileURL = QUrl::fromLocalFile(QStringLiteral("/card/") + name);
        return item;
    }

    // Keeps the text after each id's last '/', so an id built from "/card/c" reads as "c" and
    // ids() can be compared with plain letters.
    static QStringList names(const QStringList& ids) {
        QStringList names;
        for (const QString& id : ids)
            names.append(id.section(QLatin1Char('/'), -1));
        return names;
    }

private slots:
    // Every row starts from a, b, c, d, e. For example, "takes after a reorder": take gives b c d
    // e, remove c gives b d e, front e gives e b d, and two takes leave d.
    void changes_data() {
        QTest::addColumn<QStringList>("steps"); // "take", "move X", "front X", "after X Y", "remove X"
        QTest::addColumn<QStringList>("expected");
        // Only the final step is judged, because the version is read again before each step.
        QTest::addColumn<bool>("lastChanged"); // whether the last step changed the order

        QTest::newRow("takes from the front") << QStringList{"take", "take"} << QStringList{"c", "d", "e"} << true;
        QTest::newRow("move to front") << QStringList{"take", "move d"} << QStringList{"d", "b", "c", "e"} << true;
        QTest::newRow("move the front: no change")
            << QStringList{"take", "move b"} << QStringList{"b", "c", "d", "e"} << false;
        QTest::newRow("move unknown") << QStringList{"move x"} << QStringList{"a", "b", "c", "d", "e"} << false;
        QTest::newRow("taken item put back first")
            << QStringList{"take", "take", "front a"} << QStringList{"a", "c", "d", "e"} << true;
        QTest::newRow("queued item put first")
            << QStringList{"front c"} << QStringList{"c", "a", "b", "d", "e"} << true;
        QTest::newRow("front item put first: no change")
            << QStringList{"front a"} << QStringList{"a", "b", "c", "d", "e"} << false;
        // After one take the queue is b c d e; the taken a goes in right after c, giving b c a d
        // e.
        QTest::newRow("after a queued item")
            << QStringList{"take", "after a c"} << QStringList{"b", "c", "a", "d", "e"} << true;
        // After two takes the queue is c d e; x is not queued, so b goes to the front, giving b c
        // d e.
        QTest::newRow("after an item not queued goes first")
            << QStringList{"take", "take", "after b x"} << QStringList{"b", "c", "d", "e"} << true;
        QTest::newRow("after itself goes first")
            << QStringList{"after c c"} << QStringList{"c", "a", "b", "d", "e"} << true;
        QTest::newRow("remove from the middle")
            << QStringList{"take", "remove d"} << QStringList{"b", "c", "e"} << true;
        QTest::newRow("remove unknown") << QStringList{"remove x"} << QStringList{"a", "b", "c", "d", "e"} << false;
        QTest::newRow("takes after a reorder")
            << QStringList{"take", "remove c", "front e", "take", "take"} << QStringList{"d"} << true;
        // Taking the last item still counts as a change, and the queue ends empty.
        QTest::newRow("all taken") << QStringList{"take", "take", "take", "take", "take"} << QStringList{} << true;
    }

    void changes() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        QFETCH(bool, lastChanged);
        const QStringList all{"a", "b", "c", "d", "e"};
        QList<ScannedMediaItem> items;
        for (const QString& name : all)
            items.append(item(name));
        UploadQueueState queue;
        // The queue must hold b once, so every expected list names it at most once.
        queue.reset(items + QList<ScannedMediaItem>{item(QStringLiteral("b"))}); // the repeated b is dropped

        quint64 version = queue.version();
        bool changed = false;
        for (const QString& step : steps) {
            const QStringList words = step.split(QLatin1Char(' '));
            // Reread before each step, so changed reflects the last step alone and not the whole
            // script.
            version = queue.version();
            if (words[0] == "take")
                queue.takeFront();
            else if (words[0] == "move")
                queue.moveToFront(item(words[1]).id());
            else if (words[0] == "front")
                queue.putFront(item(words[1]));
            else if (words[0] == "after")
                queue.putAfter(item(words[1]), item(words[2]).id());
            else if (words[0] == "remove")
                queue.removeAll(item(words[1]).id());
            changed = queue.version() != version;
        }

        QCOMPARE(names(queue.ids()), expected);
        QCOMPARE(changed, lastChanged);
        QCOMPARE(queue.isEmpty(), expected.isEmpty());
        // x is never queued: position must be -1, matching QStringList::indexOf on a missing name,
        // and contains must be false.
        for (const QString& name : all + QStringList{"x"}) {
            const QString id = item(name).id();
            QCOMPARE(queue.position(id), expected.indexOf(name));
            QCOMPARE(queue.contains(id), expected.contains(name));
        }
        // What comes out is what the order says, item and all.
        for (const QString& name : expected)
            QCOMPARE(queue.takeFront(), item(name));
    }
};

QTEST_GUILESS_MAIN(TestUploadQueueState)
#include "TestUploadQueueState.moc"
