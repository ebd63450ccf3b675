/*
 * Drives ChunkTransfer through whole single-file uploads against a local Drive emulator and checks
 * what reaches Drive. Rig wires the emulator, a DriveService, a ResumableSessionStore and the
 * transfer together. The transfer gets a fake clock that records every requested sleep and
 * advances time at once. The cases inspect the recorded chunk PUTs (their Content-Range headers
 * and body sizes), the progress snapshots, the saved sessions file and the final cloud copy. Fault
 * cases inject errors, partial writes and dropped connections into the emulator before the upload
 * and compare the exact retry waits.
 */
#include "DriveEmulator.h"
#include "drive/DriveService.h"
#include "drive/ResumableSessionStore.h"
#include "support/AwaitTask.h"
#include "support/EmulatorFixture.h"
#include "support/SampleFiles.h"
#include "support/TestEnvironment.h"
#include "upload/ChunkTransfer.h"
#include "upload/SourceFileError.h"
#include "upload/UploadError.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// The ranges below show this as 16777216 bytes, e.g. "bytes 0-16777215/16777216" for exactly one
// chunk.
constexpr qint64 chunk = ChunkTransfer::chunkSize;
const QString sessionPath = QStringLiteral("/upload/drive/v3/files");

// One emulator, one session file and one transfer with a clock that never really waits.
struct Rig {
    // Provides the application folder where resumable_sessions.json is written.
    TestEnvironment environment;
    QTemporaryDir media;
    EmulatorFixture google;
    // Declared after google, so the fixture exists before this reference is taken from it.
    DriveEmulator& emulator = google.drive();
    QString token;
    DriveService drive;
    std::unique_ptr<ResumableSessionStore> sessions;
    std::unique_ptr<ChunkTransfer> transfer;
    // Virtual seconds read by the transfer; only the fake sleep and the test's own boundary
    // callbacks move it.
    double now = 1000;
    // Every wait the transfer asked for, in order; faults() compares this list exactly.
    QList<double> sleeps;
    // Every progress callback from the last upload, including those of earlier uploads in the same
    // Rig.
    QList<UploadProgressState> snapshots;

    // Must succeed before upload() is used; it returns false when the emulator fails to start,
    // leaving the transfer unset.
    bool start() {
        if (!google.start())
            return false;
        token = google.token();
        sessions = std::make_unique<ResumableSessionStore>(drive);
        TransferClock clock;
        clock.now = [this] { return now; };
        // Records the wait and moves the clock forward without suspending, so retries cost no real
        // time.
        clock.sleep = [this](double seconds, WakeSignal*) -> QCoro::Task<void> {
            sleeps.append(seconds);
            now += seconds;
            co_return;
        };
        transfer = std::make_unique<ChunkTransfer>(drive, *sessions, clock);
        // Fixed requests of the first size, so the cases can name each one.
        transfer->setRequestSizes(chunk, chunk);
        // Speed sampling starts fresh once the clock and request sizes are in place.
        transfer->resetSpeedSampling();
        return true;
    }

    QString path(const QString& name) const { return media.filePath(name); }

    // The last snapshot at that byte count of the run (a request's end); none when there is none.
    std::optional<UploadProgressState> snapshotAt(qint64 totalUploadedBytes) const {
        // Searches backwards so a repeated byte count yields its latest snapshot.
        for (qsizetype i = snapshots.size() - 1; i >= 0; --i)
            if (snapshots[i].totalUploadedBytes == totalUploadedBytes)
                return snapshots[i];
        return std::nullopt;
    }

    // A missing boundary check never asks to stop. A negative grand total falls back to the item's
    // own size, and base offsets every totalUploadedBytes.
    SingleFileUploadOutcome upload(const ScannedMediaItem& item, ChunkTransfer::BoundaryCheck boundary = {},
                                   qint64 base = 0, qint64 grandTotal = -1) {
        if (!boundary)
            boundary = []() -> QCoro::Task<bool> { co_return false; };
        return awaitTask(transfer->uploadSingleFile(
            item, QStringLiteral("fingerprint-of-") + item.filename, DriveEmulator::rootFolderId(), token, 1, 1, base,
            grandTotal < 0 ? item.sizeBytes : grandTotal, boundary,
            [this](const UploadProgressState& state) { snapshots.append(state); }));
    }

    // Keeps only the PUTs to the session path, in the order the emulator received them.
    QList<DriveEmulator::RecordedRequest> sessionPuts() const {
        QList<DriveEmulator::RecordedRequest> puts;
        for (const auto& request : emulator.requests())
            if (request.method == "PUT" && request.path == sessionPath)
                puts.append(request);
        return puts;
    }

    QStringList contentRanges() const {
        QStringList ranges;
        for (const auto& request : sessionPuts())
            ranges.append(QString::fromLatin1(request.header("Content-Range")));
        return ranges;
    }

    // Returns an empty array when the file does not exist, so contains() checks simply fail.
    QByteArray sessionFile() const {
        QFile file(environment.applicationFolder() + "/resumable_sessions.json");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// Drive holds one copy of the file, with the source's size and MD5, and saw no request that breaks the protocol.
void verifyCloudCopy(const Rig& rig, const QString& name, qint64 size, const QString& md5) {
    // Counts copies by name, so a duplicate created by a resend would fail the count of one.
    int copies = 0;
    for (const DriveEmulator::File& file : rig.emulator.files()) {
        if (file.name != name)
            continue;
        ++copies;
        QCOMPARE(file.size, size);
        QCOMPARE(file.md5, md5);
    }
    QCOMPARE(copies, 1);
    const QString broken = rig.google.firstProtocolBreak();
    QVERIFY2(broken.isEmpty(), qPrintable(broken));
}

// Each value selects one injection in faults(); the data rows give its file size, expected waits
// and outcome.
enum class Fault {
    busyTwice,
    fiveServerErrors,
    tooManyRequests,
    hoursLater,
    sessionGone,
    rateLimited,
    partialChunk,
    droppedMidChunk,
    lostFinalAnswer,
    htmlCompletion,
    md5Mismatch,
    sizeMismatch,
};

} // namespace

class TestChunkTransfer : public QObject {
    Q_OBJECT

private slots:
    void chunkBoundaries_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QStringList>("ranges");
        // An empty file goes out as a single request with no byte range.
        QTest::newRow("empty") << qint64(0) << QStringList{"bytes */0"};
        QTest::newRow("one byte") << qint64(1) << QStringList{"bytes 0-0/1"};
        QTest::newRow("exactly one chunk") << chunk << QStringList{"bytes 0-16777215/16777216"};
        // One byte over needs a second request that carries just that byte.
        QTest::newRow("one byte over") << chunk + 1
                                       << QStringList{"bytes 0-16777215/16777217", "bytes 16777216-16777216/16777217"};
    }

    void chunkBoundaries() {
        QFETCH(qint64, size);
        QFETCH(QStringList, ranges);
        Rig rig;
        QVERIFY(rig.start());
        const QString md5 = SampleFiles::write(rig.path("clip.mp4"), size);
        const SingleFileUploadOutcome outcome = rig.upload(SampleFiles::item(rig.path("clip.mp4")));

        QVERIFY(!outcome.isPreempted);
        QVERIFY(!outcome.cloudFileId.isEmpty());
        QCOMPARE(outcome.md5Checksum, md5);
        QCOMPARE(rig.contentRanges(), ranges);
        const auto puts = rig.sessionPuts();
        // The last body is the remainder of a full chunk: 1 gives 1, chunk gives 16777216, and
        // chunk + 1 gives 1.
        QCOMPARE(puts.last().bodySize, size == 0 ? 0 : (size - 1) % chunk + 1);
        // At least one snapshot per request, never going back; the empty file sends none.
        QCOMPARE(rig.snapshots.isEmpty(), size == 0);
        // Checks the end of each full chunk, or the end of the file when it is smaller than a
        // chunk. For chunk + 1 only 16777216 is checked here, and the final progress check covers
        // the rest.
        for (qint64 end = std::min(size, chunk); size > 0 && end <= size; end += chunk)
            QVERIFY(rig.snapshotAt(end));
        for (qsizetype i = 1; i < rig.snapshots.size(); ++i)
            QVERIFY(rig.snapshots[i].totalUploadedBytes >= rig.snapshots[i - 1].totalUploadedBytes);
        if (size > 0)
            QCOMPARE(rig.snapshots.last().currentFileProgress, 1.0);
        verifyCloudCopy(rig, "clip.mp4", size, md5);
        // The finished session stays as the upload's trace, naming the copy, until a ledger record replaces it.
        const QJsonObject sessions = QJsonDocument::fromJson(rig.sessionFile()).object();
        QCOMPARE(sessions.size(), 1);
        const QJsonObject record = sessions.value(rig.path("clip.mp4")).toObject();
        QCOMPARE(record.value("completedFileId").toString(), outcome.cloudFileId);
        QCOMPARE(record.value("completedMd5Checksum").toString(), md5);
    }

    // The server's Retry-After is honoured up to a minute, as seconds or as an HTTP date; the backoff is the floor.
    void retryAfter_data() {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<double>("wait");
        // The same instant the policy's clock returns, so a date header 20 s ahead means exactly
        // 20 s.
        const QDateTime now(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
        const auto date = [&now](int seconds) { return now.addSecs(seconds).toString(Qt::RFC2822Date).toLatin1(); };
        // Attempt 0's own backoff is 2 s, which is the floor in every row.
        QTest::newRow("none") << QByteArray() << 2.0;
        QTest::newRow("1 second: the backoff is longer") << QByteArray("1") << 2.0;
        QTest::newRow("45 seconds") << QByteArray("45") << 45.0;
        QTest::newRow("3 hours") << QByteArray("10800") << 60.0;
        QTest::newRow("date 20 s ahead") << date(20) << 20.0;
        QTest::newRow("date 3 hours ahead") << date(10800) << 60.0;
        // A date already past gives no wait of its own, so the backoff applies.
        QTest::newRow("date in the past") << date(-50) << 2.0;
        QTest::newRow("unreadable") << QByteArray("soon") << 2.0;
    }
    void retryAfter() {
        QFETCH(QByteArray, header);
        QFETCH(double, wait);
        // The clock lambda pins "now" so that date headers resolve the same way on every run.
        const RetryPolicy policy(RetryPolicy::Wait(),
                                 [] { return QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC); });
        QCOMPARE(policy.delayAfter(0, header), wait);
    }

    // Waits are the exact sleeps in order, with the backoff doubling 2, 4, 8, 16. Five 500s
    // therefore show four waits before the failure.
    void faults_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QList<double>>("waits");
        QTest::addColumn<int>("failure"); // 0: success; >0: chunkUploadFailed with that status; -1: verification
        QTest::newRow("503, 503, 200") << Fault::busyTwice << qint64(5000) << QList<double>{2, 4} << 0;
        QTest::newRow("five 500s") << Fault::fiveServerErrors << qint64(5000) << QList<double>{2, 4, 8, 16} << 500;
        // A Retry-After of 30 s exceeds the 2 s backoff and replaces it.
        QTest::newRow("429 with a longer Retry-After")
            << Fault::tooManyRequests << qint64(5000) << QList<double>{30} << 0;
        QTest::newRow("429 asking for 3 hours: capped at a minute")
            << Fault::hoursLater << qint64(5000) << QList<double>{60} << 0;
        // A 404 means the session is gone, so no wait is recorded and the failure carries status
        // 404.
        QTest::newRow("404: the session is gone, no retry")
            << Fault::sessionGone << qint64(5000) << QList<double>{} << 404;
        QTest::newRow("403 rateLimitExceeded") << Fault::rateLimited << qint64(5000) << QList<double>{2} << 0;
        // The partial-chunk case recovers from the server's reported offset without any wait.
        QTest::newRow("server kept part of a chunk") << Fault::partialChunk << chunk + 5000 << QList<double>{} << 0;
        QTest::newRow("connection dropped mid-chunk")
            << Fault::droppedMidChunk << chunk + 5000 << QList<double>{2} << 0;
        // A 300000-byte file fits in one chunk, so the dropped answer belongs to the final
        // request.
        QTest::newRow("no answer to the final chunk")
            << Fault::lostFinalAnswer << qint64(300000) << QList<double>{2} << 0;
        QTest::newRow("completion as an HTML page") << Fault::htmlCompletion << qint64(5000) << QList<double>{} << 0;
        QTest::newRow("MD5 differs") << Fault::md5Mismatch << qint64(5000) << QList<double>{} << -1;
        QTest::newRow("size differs") << Fault::sizeMismatch << qint64(5000) << QList<double>{} << -1;
    }

    void faults() {
        QFETCH(Fault, fault);
        QFETCH(qint64, size);
        QFETCH(QList<double>, waits);
        QFETCH(int, failure);
        Rig rig;
        QVERIFY(rig.start());
        // Writes the sample and returns its MD5, which the outcome and the cloud copy must both
        // match.
        const QString md5 = SampleFiles::write(rig.path("clip.mp4"), size, 7);
        // Builds a 200 reply body with chosen checksum and size. The mismatch cases use 32 zeros
        // or size + 1 for it; other faults never inject it.
        const QByteArray completion = [&](const QString& md5Text, qint64 sizeValue) {
            return QJsonDocument(QJsonObject{{"id", "not-really"},
                                             {"md5Checksum", md5Text},
                                             {"size", QString::number(sizeValue)}})
                .toJson(QJsonDocument::Compact);
        }(fault == Fault::md5Mismatch ? QString(32, '0') : md5, fault == Fault::sizeMismatch ? size + 1 : size);

        switch (fault) {
        case Fault::busyTwice:
            // Two 503s then success, giving waits of 2 and 4.
            rig.emulator.failNext(2, "PUT", sessionPath, 503, "busy");
            break;
        case Fault::fiveServerErrors:
            rig.emulator.failNext(5, "PUT", sessionPath, 500, "oops");
            break;
        case Fault::tooManyRequests:
            rig.emulator.failNext(1, "PUT", sessionPath, 429, "slow down", {{"Retry-After", "30"}});
            break;
        case Fault::hoursLater:
            rig.emulator.failNext(1, "PUT", sessionPath, 429, "slow down", {{"Retry-After", "10800"}});
            break;
        case Fault::sessionGone:
            rig.emulator.failNext(1, "PUT", sessionPath, 404, "oops");
            break;
        case Fault::rateLimited:
            rig.emulator.failNext(1, "PUT", sessionPath, 403,
                                  R"({"error":{"code":403,"errors":[{"reason":"rateLimitExceeded"}]}})");
            break;
        case Fault::partialChunk:
            // Keeps 3 × 262144 = 786432 bytes of the first chunk, which is where the second range
            // below starts.
            rig.emulator.keepOnlyBytesOfNextChunk(3 * 262144);
            break;
        case Fault::droppedMidChunk:
            // The connection breaks after 1000000 bytes of the first 16 MiB body.
            rig.emulator.dropConnectionDuringNextBody("PUT", sessionPath, 1000000);
            break;
        case Fault::lostFinalAnswer:
            // Breaks one byte before the end, so the whole body is nearly sent but no reply
            // arrives.
            rig.emulator.dropConnectionDuringNextBody("PUT", sessionPath, size - 1);
            break;
        case Fault::htmlCompletion:
            // A 200 whose body is HTML rather than JSON; the case expects success with no wait and
            // still exactly one copy.
            rig.emulator.failNext(1, "PUT", sessionPath, 200, "<html><body>OK</body></html>");
            break;
        case Fault::md5Mismatch:
        case Fault::sizeMismatch:
            rig.emulator.failNext(1, "PUT", sessionPath, 200, completion);
            break;
        }

        const ScannedMediaItem item = SampleFiles::item(rig.path("clip.mp4"));
        // Failure rows must throw UploadError; reaching QFAIL means the upload returned normally.
        if (failure != 0) {
            try {
                rig.upload(item);
                QFAIL("the upload succeeded");
            } catch (const UploadError& error) {
                QCOMPARE(error.kind(),
                         failure > 0 ? UploadError::Kind::chunkUploadFailed : UploadError::Kind::verificationFailed);
                if (failure > 0) {
                    QCOMPARE(error.statusCode(), failure);
                    // Both the 500 and 404 injections use the body "oops", which becomes the error
                    // message.
                    QCOMPARE(error.message(), QStringLiteral("oops"));
                    // The session stays for the next attempt.
                    QVERIFY(rig.sessionFile().contains("clip.mp4"));
                }
            }
            // Waits are checked on failure too, e.g. the four backoffs before the fifth 500.
            QCOMPARE(rig.sleeps, waits);
            return;
        }

        const SingleFileUploadOutcome outcome = rig.upload(item);
        QCOMPARE(rig.sleeps, waits);
        QVERIFY(!outcome.cloudFileId.isEmpty());
        QCOMPARE(outcome.md5Checksum, md5);
        verifyCloudCopy(rig, "clip.mp4", size, md5);
        // The first range is the full first chunk, and the next restarts at byte 786432 through
        // the end.
        if (fault == Fault::partialChunk) {
            // The bytes the server did not keep are sent again, read afresh from the file.
            QCOMPARE(rig.contentRanges().mid(0, 2),
                     (QStringList{QStringLiteral("bytes 0-16777215/%1").arg(size),
                                  QStringLiteral("bytes 786432-%1/%2").arg(size - 1).arg(size)}));
        }
        // The three ranges are the send that got no answer, the status query, and the resend.
        if (fault == Fault::lostFinalAnswer) {
            // No answer to the final chunk: the status query learns what Drive holds before anything is resent,
            // and Drive ends up with one file.
            QCOMPARE(rig.contentRanges(),
                     (QStringList{QStringLiteral("bytes 0-299999/300000"), QStringLiteral("bytes */300000"),
                                  QStringLiteral("bytes 0-299999/300000")}));
        }
    }

    // Resumes a session that already holds 512 KiB and checks that progress and the MD5 count
    // those bytes.
    void resumeCountsHeldBytes() {
        Rig rig;
        QVERIFY(rig.start());
        // 524288 bytes, i.e. 512 KiB; the file is that plus one chunk plus 1000 bytes.
        const qint64 held = 524288;
        const qint64 size = held + chunk + 1000;
        const QString md5 = SampleFiles::write(rig.path("long.mp4"), size, 3);
        const ScannedMediaItem item = SampleFiles::item(rig.path("long.mp4"));
        const QString fingerprint = QStringLiteral("fingerprint-of-long.mp4");

        // An earlier run sent the first 512 KiB through a session that was remembered.
        const SessionAndOffset session = awaitTask(rig.sessions->obtainSessionAndOffset(
            item.id(), item.filename, size, fingerprint, DriveEmulator::rootFolderId(), rig.token));
        QFile file(item.id());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Sends the held bytes straight through DriveService; 308 confirms Drive kept them without
        // completing the file.
        const DriveResponse first = awaitTask(rig.drive.sendChunk(session.sessionURI, file.read(held), 0, size));
        QCOMPARE(first.statusCode, 308);
        // Clears the log so the ranges below show only the resumed upload.
        rig.emulator.clearRequests();

        // A non-zero base shows that snapshot totals are offset by the bytes counted before this
        // file.
        const qint64 base = 1000000;
        const SingleFileUploadOutcome outcome = rig.upload(item, {}, base, base + size);
        QCOMPARE(outcome.md5Checksum, md5); // the held bytes were hashed too
        // The first chunk after the held bytes runs from 524288 to 524288 + 16777216 − 1 =
        // 17301503.
        QCOMPARE(rig.contentRanges().at(1), QStringLiteral("bytes 524288-17301503/%1").arg(size));
        const std::optional<UploadProgressState> firstEnd = rig.snapshotAt(base + held + chunk);
        QVERIFY(firstEnd);
        // The file's own progress ignores base: (524288 + 16777216) / size.
        QCOMPARE(firstEnd->currentFileProgress, double(held + chunk) / double(size));
        verifyCloudCopy(rig, "long.mp4", size, md5);
    }

    // Stops a four-request file at a boundary, then resumes it from what Drive already holds.
    void preemptionAfterThirdChunk() {
        Rig rig;
        QVERIFY(rig.start());
        const qint64 size = 3 * chunk + 1000;
        const QString md5 = SampleFiles::write(rig.path("big.mp4"), size, 5);
        const ScannedMediaItem item = SampleFiles::item(rig.path("big.mp4"));

        // The request arrives while the third chunk is in flight, so the fourth boundary stops the file.
        int boundaries = 0;
        const SingleFileUploadOutcome stopped =
            rig.upload(item, [&boundaries]() -> QCoro::Task<bool> { co_return ++boundaries == 4; });
        QVERIFY(stopped.isPreempted);
        QVERIFY(stopped.cloudFileId.isEmpty());
        QCOMPARE(rig.contentRanges().size(), 3);
        // The session is kept after the stop so the next upload can resume it.
        QVERIFY(rig.sessionFile().contains("big.mp4"));

        rig.emulator.clearRequests();
        const SingleFileUploadOutcome resumed = rig.upload(item);
        QVERIFY(!resumed.isPreempted);
        QCOMPARE(rig.contentRanges(), (QStringList{QStringLiteral("bytes */%1").arg(size),
                                                   QStringLiteral("bytes 50331648-%1/%2").arg(size - 1).arg(size)}));
        QCOMPARE(resumed.md5Checksum, md5);
        verifyCloudCopy(rig, "big.mp4", size, md5);
    }

    // Derives speed and remaining time from the fake clock at each request's end.
    void speedAndEstimate() {
        Rig rig;
        QVERIFY(rig.start());
        const qint64 size = chunk + 1000;
        SampleFiles::write(rig.path("clip.mp4"), size);
        // One second passes per chunk, and nothing is sampled in between.
        rig.transfer->setProgressIntervalMs(1000000);
        // Each boundary advances the clock one second, so each request appears to take exactly one
        // second.
        rig.upload(SampleFiles::item(rig.path("clip.mp4")), [&rig]() -> QCoro::Task<bool> {
            rig.now += 1.0;
            co_return false;
        });
        const QList<UploadProgressState> ends{rig.snapshotAt(chunk).value(), rig.snapshotAt(size).value()};
        // 16777216 bytes in one second; the remaining 1000 bytes then take 1000 / 16777216 s.
        QCOMPARE(ends[0].speedBytesPerSec, double(chunk));
        QCOMPARE(ends[0].estimatedSecondsRemaining.value_or(-1), 1000.0 / double(chunk));
        // 1,000 bytes in the last second is too slow for an estimate.
        QCOMPARE(ends[1].speedBytesPerSec, 1000.0);
        QVERIFY(!ends[1].estimatedSecondsRemaining);
    }

    // The item is scanned at 200000 bytes and the file is then removed or rewritten before the
    // upload.
    void sourceFileChanges_data() {
        QTest::addColumn<qint64>("newSize"); // -1: removed
        QTest::newRow("vanished") << qint64(-1);
        QTest::newRow("shrank") << qint64(1000);
        QTest::newRow("grew") << qint64(300000);
    }

    void sourceFileChanges() {
        QFETCH(qint64, newSize);
        Rig rig;
        QVERIFY(rig.start());
        SampleFiles::write(rig.path("clip.mp4"), 200000);
        const ScannedMediaItem item = SampleFiles::item(rig.path("clip.mp4"));
        // -1 removes the file; any other size rewrites it at that size.
        if (newSize < 0)
            QVERIFY(QFile::remove(item.id()));
        else
            SampleFiles::write(item.id(), newSize);

        try {
            rig.upload(item);
            QFAIL("the upload succeeded");
        } catch (const UploadError& error) {
            QCOMPARE(newSize, qint64(-1));
            QCOMPARE(error.kind(), UploadError::Kind::fileNotFound);
        } catch (const SourceFileError& error) {
            QVERIFY(newSize >= 0);
            QVERIFY(error.localizedDescription().contains("clip.mp4"));
        }
        // No chunk PUT is sent, yet a session for the file is already on record.
        QVERIFY(rig.sessionPuts().isEmpty());
        QVERIFY(rig.sessionFile().contains("clip.mp4"));
    }
};

// Runs the cases without a GUI application.
QTEST_GUILESS_MAIN(TestChunkTransfer)
#include "TestChunkTransfer.moc"
