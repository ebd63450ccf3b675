#include "platform/StopSignalWatcher.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

namespace {

volatile std::sig_atomic_t g_previousHandlerRuns = 0;

void previousHandler(int) {
    g_previousHandlerRuns = g_previousHandlerRuns + 1;
}

} // namespace

class TestStopSignalWatcher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // While it lives, SIGINT and SIGTERM become stop requests on the event loop. Afterwards the handler that was
    // there before comes back, unless a stop was requested: then a late copy of the signal is ignored, so the
    // process ends with the status it chose instead of dying of the signal.
    void signalsWhileAndAfterWatching_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("stopRequested");
        QTest::addColumn<int>("previousRunsAfterwards");
        QTest::newRow("SIGINT, no stop: previous handler back") << int(SIGINT) << false << 1;
        QTest::newRow("SIGTERM, no stop: previous handler back") << int(SIGTERM) << false << 1;
        QTest::newRow("SIGINT after a stop: ignored") << int(SIGINT) << true << 0;
        QTest::newRow("SIGTERM after a stop: ignored") << int(SIGTERM) << true << 0;
    }
    void signalsWhileAndAfterWatching() {
        QFETCH(int, signalNumber);
        QFETCH(bool, stopRequested);
        QFETCH(int, previousRunsAfterwards);
        struct sigaction previous = {};
        previous.sa_handler = previousHandler;
        sigemptyset(&previous.sa_mask);
        struct sigaction saved = {};
        QCOMPARE(::sigaction(signalNumber, &previous, &saved), 0);
        g_previousHandlerRuns = 0;
        {
            StopSignalWatcher watcher;
            QSignalSpy requests(&watcher, &StopSignalWatcher::stopRequested);
            if (stopRequested) {
                QCOMPARE(::raise(signalNumber), 0);
                QVERIFY(requests.wait(5000));
                QCOMPARE(requests.first().at(0).toInt(), 1);
                QCOMPARE(watcher.requestCount(), 1);
            }
            QCOMPARE(int(g_previousHandlerRuns), 0);
        }
        QCOMPARE(::raise(signalNumber), 0);
        QCOMPARE(int(g_previousHandlerRuns), previousRunsAfterwards);
        ::sigaction(signalNumber, &saved, nullptr);
    }
};

QTEST_GUILESS_MAIN(TestStopSignalWatcher)
#include "TestStopSignalWatcher.moc"
