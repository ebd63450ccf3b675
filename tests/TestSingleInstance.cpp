/*
 * Checks that only one instance can claim a local socket path: a second claim fails and makes the
 * first emit reopenRequested, also when a plain file already sits there, while other text sent
 * over the socket emits nothing.
 */
#include "SingleInstance.h"

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestSingleInstance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void secondLaunchAsksTheFirstToReopen_data() {
        QTest::addColumn<bool>("leftoverSocketFile");
        QTest::newRow("clean start") << false;
        QTest::newRow("socket file left by a crash") << true;
    }
    void secondLaunchAsksTheFirstToReopen() {
        QFETCH(bool, leftoverSocketFile);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("instance"));
        // An empty regular file at the path stands for a socket left by a crash, and the first
        // claim must still succeed over it.
        if (leftoverSocketFile) {
            QFile stale(path);
            QVERIFY(stale.open(QIODevice::WriteOnly));
        }

        SingleInstance first(path);
        QVERIFY(first.claim());
        QSignalSpy reopen(&first, &SingleInstance::reopenRequested);

        SingleInstance second(path);
        QVERIFY(!second.claim());
        QTRY_COMPARE(reopen.size(), 1);
    }

    void otherRequestsAreIgnored() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("instance"));
        SingleInstance first(path);
        QVERIFY(first.claim());
        QSignalSpy reopen(&first, &SingleInstance::reopenRequested);

        QLocalSocket socket;
        socket.connectToServer(path);
        QVERIFY(socket.waitForConnected(1000));
        // Neither line may count as a reopen, though the second begins with that word; the 100 ms
        // wait lets the server read both before the spy is checked.
        socket.write("quit\nreopen-now\n");
        QVERIFY(socket.waitForBytesWritten(1000));
        QTest::qWait(100);
        QCOMPARE(reopen.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "TestSingleInstance.moc"
