/*
 * Checks four small pieces of the upload code. UploadError builds the same user-facing text for
 * each kind through localizedDescription and what(). WakeSignal resumes every pending wait exactly
 * once, through the event loop. PreemptionReason compares by kind and path.
 * UploadNotificationCenter hands out one process-wide object whose signal carries 64-bit sizes.
 */
#include "upload/PreemptionReason.h"
#include "upload/UploadError.h"
#include "upload/UploadNotificationCenter.h"
#include "upload/WakeSignal.h"

#include <QSignalSpy>
#include <QTest>

class TestUploadRecords : public QObject {
    Q_OBJECT

private slots:
    // The status code and message columns matter only for session and chunk errors. Status 0 with
    // no message reads "gave no answer", 403 appends the body, 503 swaps the message "busy" for
    // fixed wording, and -1 passes the message through alone.
    void errorDescriptions_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("statusCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        using K = UploadError::Kind;
        QTest::newRow("session, no answer")
            << int(K::failedToCreateSession) << 0 << QString()
            << QStringLiteral("Could not start the Google Drive upload session: Google Drive gave no answer.");
        QTest::newRow("session, body")
            << int(K::failedToCreateSession) << 403 << QStringLiteral("quota")
            << QStringLiteral(
                   "Could not start the Google Drive upload session: Google Drive refused the request (status 403): "
                   "quota");
        QTest::newRow("chunk 503") << int(K::chunkUploadFailed) << 503 << QStringLiteral("busy")
                                   << QStringLiteral("Could not upload the file to Google Drive: Google Drive is "
                                                     "unavailable for now (status 503); try again later.");
        QTest::newRow("chunk -1") << int(K::chunkUploadFailed) << -1 << QStringLiteral("invalid answer")
                                  << QStringLiteral("Could not upload the file to Google Drive: invalid answer");
        QTest::newRow("file") << int(K::fileNotFound) << 0 << QString()
                              << QStringLiteral("The source file does not exist or cannot be read.");
        QTest::newRow("cancelled") << int(K::cancelled) << 0 << QString()
                                   << QStringLiteral("The upload was cancelled by the user.");
        QTest::newRow("verification") << int(K::verificationFailed) << 0 << QString()
                                      << QStringLiteral(
                                             "Upload check failed: the file in Drive differs from the local file.");
        QTest::newRow("drive full") << int(K::storageQuotaExceeded) << 0 << QString()
                                    << QStringLiteral("Google Drive is full: the upload stopped.");
        // make() passes 1,500,000,000 and 2,000,000,000 bytes, which must read as decimal "1.5 GB"
        // and "2 GB", with no ".0" on the whole number.
        QTest::newRow("not enough space")
            << int(K::notEnoughSpace) << 0 << QString()
            << QStringLiteral("Not enough space in Google Drive: 1.5 GB free, the selection needs 2 GB.");
    }

    void errorDescriptions() {
        QFETCH(int, kind);
        QFETCH(int, statusCode);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        // Maps the row's int back to a factory call. The verificationFailed case breaks out to the
        // final return, so every path yields an error.
        const auto make = [&]() {
            switch (UploadError::Kind(kind)) {
            case UploadError::Kind::failedToCreateSession:
                return UploadError::failedToCreateSession(statusCode, message);
            case UploadError::Kind::chunkUploadFailed:
                return UploadError::chunkUploadFailed(statusCode, message);
            case UploadError::Kind::fileNotFound:
                return UploadError::fileNotFound();
            case UploadError::Kind::cancelled:
                return UploadError::cancelled();
            case UploadError::Kind::storageQuotaExceeded:
                return UploadError::storageQuotaExceeded();
            case UploadError::Kind::dailyUploadLimit:
                return UploadError::dailyUploadLimit();
            case UploadError::Kind::notEnoughSpace:
                return UploadError::notEnoughSpace(1'500'000'000, 2'000'000'000);
            case UploadError::Kind::verificationFailed:
                break;
            }
            return UploadError::verificationFailed();
        };
        const UploadError error = make();
        // The kind must survive the round trip through int, and both text accessors must agree
        // with the expected wording.
        QCOMPARE(int(error.kind()), kind);
        QCOMPARE(error.localizedDescription(), expected);
        QCOMPARE(QString::fromUtf8(error.what()), expected);
    }

    // Each wait resumes once, from the event loop, however often it was fired before the loop turned (a second
    // fire once reached a waiter its first had already ended).
    void wakeSignalResumesEachWaitOnce_data() {
        QTest::addColumn<int>("fires");
        QTest::newRow("one fire") << 1;
        QTest::newRow("three fires before the loop turns") << 3;
    }
    // Two waits are pending before any fire, so a single fire must reach both, and repeated fires
    // must not reach either twice.
    void wakeSignalResumesEachWaitOnce() {
        QFETCH(int, fires);
        WakeSignal wake;
        int resumed = 0;
        const auto waiting = [&wake, &resumed]() -> QCoro::Task<void> {
            co_await wake.wait();
            ++resumed;
        };
        QCoro::Task<void> first = waiting();
        QCoro::Task<void> second = waiting();
        for (int i = 0; i < fires; ++i)
            wake.fire();
        // Nothing resumes inside fire(); resumption waits for the event loop to turn.
        QCOMPARE(resumed, 0);
        QTRY_COMPARE(resumed, 2);
        // Lets the loop run a while longer, to show that the extra fires from the three-fire row
        // produce no further resumptions.
        QTest::qWait(50);
        QCOMPARE(resumed, 2);
        // A wait begun after a fire waits for the next one.
        QCoro::Task<void> third = waiting();
        // A wait started after the earlier fires must not be woken by them; only the next fire
        // reaches it.
        QTest::qWait(50);
        QCOMPARE(resumed, 2);
        wake.fire();
        QTRY_COMPARE(resumed, 3);
    }

    // Equality takes the path of a jumpQueue into account, and a jumpQueue with an empty path
    // still differs from skipCurrent.
    void preemptionEquality() {
        QVERIFY(PreemptionReason::jumpQueue("/a") == PreemptionReason::jumpQueue("/a"));
        QVERIFY(PreemptionReason::jumpQueue("/a") != PreemptionReason::jumpQueue("/b"));
        QVERIFY(PreemptionReason::pauseCurrent() == PreemptionReason::pauseCurrent());
        QVERIFY(PreemptionReason::pauseCurrent() != PreemptionReason::skipCurrent());
        QVERIFY(PreemptionReason::jumpQueue(QString()) != PreemptionReason::skipCurrent());
    }

    // shared() must return the same object each time. The size 5,000,000,000 lies past the 32-bit
    // range, so reading argument 2 back intact shows the signal carries it without truncation.
    void notificationsAreProcessWide() {
        QCOMPARE(UploadNotificationCenter::shared(), UploadNotificationCenter::shared());
        QSignalSpy spy(UploadNotificationCenter::shared(), &UploadNotificationCenter::singleFileCompleted);
        UploadNotificationCenter::shared()->postSingleFileCompleted("/v/a.mp4", "a.mp4", 5000000000LL);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(2).toLongLong(), 5000000000LL);
    }
};

QTEST_GUILESS_MAIN(TestUploadRecords)
#include "TestUploadRecords.moc"
