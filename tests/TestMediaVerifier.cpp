/*
 * Drives MediaVerifier against a Drive emulator that is started once for the whole test case,
 * inside a shared temporary folder where init gives each row its own card folder. The verdicts
 * rows set what Drive holds, whether the copy carries the fingerprint, what the ledger records and
 * how many lookups fail. They then check which list the clip lands in, how junk and empty files
 * are reported, when formatting is allowed and what progress reports. cardPulled covers a card
 * whose files vanish before verification.
 */
#include "ledger/Ledger.h"
#include "support/EmulatorFixture.h"
#include "support/SampleFiles.h"
#include "upload/MediaVerifier.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Fails the row unless every byte of content is written.
    QCOMPARE(file.write(content), content.size());
}

// Each case its own content: copies of earlier cases stay in Drive and must not stand for this one.
QByteArray clipOf(const QByteArray& tag) {
    return QByteArray(300000, 'c') + tag;
}

} // namespace

class TestMediaVerifier : public QObject {
    Q_OBJECT

    EmulatorFixture m_google;
    // Lives as long as the test object, so every row's card folder and ledger file sit side by
    // side in it.
    QTemporaryDir m_tmp;
    QString m_card;
    QString m_folder;

    // Both token callables hand back the emulator's current token from a coroutine that finishes
    // at once. The third gives the folder name DJI_Media, which matches the folder the ledger
    // records below.
    UploadAccount account() {
        const QString accessToken = m_google.token();
        const auto token = [accessToken]() -> QCoro::Task<QString> { co_return accessToken; };
        return UploadAccount{token, token, [] { return QStringLiteral("DJI_Media"); }, [] { return true; }};
    }
    // Retries without their waits.
    static RetryPolicy quickRetries() {
        // The waiting function receives a double and returns at once, so failing lookups are
        // retried back to back.
        return RetryPolicy([](double) -> QCoro::Task<void> { co_return; });
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_google.start()); }
    void init() {
        // Spaces in the data tag become underscores, and each row gets a distinct card folder.
        // cardPulled has no tag, so its folder is CARD-.
        m_card = m_tmp.filePath(QStringLiteral("CARD-%1").arg(QTest::currentDataTag()).replace(' ', '_'));
        m_folder = m_card + QStringLiteral("/DCIM/100MEDIA");
        QVERIFY(QDir().mkpath(m_folder));
    }

    // How Drive's copy decides the verdict. drive: what Drive holds of the file ("same", "altered" in one byte,
    // "longer", or "none"); tagged: the copy carries our fingerprint; recorded: the ledger's file id for the item (""
    // no record, "copy" the copy's, or an id Drive does not know); failures: lookups Drive answers with 500 before
    // anything else.
    void verdicts_data() {
        QTest::addColumn<QString>("drive");
        QTest::addColumn<bool>("tagged");
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<int>("failures");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the recorded copy") << "same" << false << "copy" << 0 << "verified";
        QTest::newRow("found by fingerprint") << "same" << true << "" << 0 << "verified";
        QTest::newRow("recorded id gone, found by fingerprint") << "same" << true << "1gone" << 0 << "verified";
        QTest::newRow("recorded copy altered") << "altered" << false << "copy" << 0 << "mismatched";
        QTest::newRow("fingerprint on a file of another size") << "longer" << true << "" << 0 << "mismatched";
        QTest::newRow("untagged copy, no record") << "same" << false << "" << 0 << "missing";
        QTest::newRow("nothing in Drive") << "none" << false << "" << 0 << "missing";
        QTest::newRow("a failure retried") << "same" << false << "copy" << 1 << "verified";
        // Every try of the first lookup.
        QTest::newRow("lookups keep failing") << "same" << true << "copy" << RetryPolicy::maxAttempts << "error";
    }
    void verdicts() {
        QFETCH(QString, drive);
        QFETCH(bool, tagged);
        QFETCH(QString, recorded);
        QFETCH(int, failures);
        QFETCH(QString, expected);
        const QString name = QStringLiteral("DJI_%1.MP4").arg(QTest::currentDataTag()).replace(' ', '_');
        const QString path = m_folder + QLatin1Char('/') + name;
        const QByteArray clip = clipOf(QTest::currentDataTag());
        writeFile(path, clip);
        // The fingerprint covers the clip's full length as read from the card, and the tagged rows
        // store this same value on the Drive copy.
        const std::optional<QString> fingerprint = Ledger::calculateFingerprintSync(path, clip.size());
        QVERIFY(fingerprint);

        QString copyId;
        if (drive != QLatin1String("none")) {
            QByteArray content = clip;
            // Offset 150000 lies inside the 300000-byte run, so the altered copy keeps the clip's
            // size and differs by one byte, while the longer copy gains one byte at the end.
            if (drive == QLatin1String("altered"))
                content[150000] = 'X';
            else if (drive == QLatin1String("longer"))
                content.append('!');
            // The copy goes into the emulator's root folder under the clip's name, and its id is
            // what the "copy" rows record.
            copyId = m_google.drive().addFile(name, DriveEmulator::rootFolderId(), content);
            if (tagged)
                m_google.drive().setAppProperty(copyId, QStringLiteral("fingerprint"), *fingerprint);
        }
        Ledger ledger(m_tmp.filePath(name + QStringLiteral(".ledger.json")));
        QCoro::waitFor(ledger.waitUntilLoaded());
        // Before the verifier runs, the ledger record points at the copy, points at an id Drive
        // does not know, or is absent.
        if (!recorded.isEmpty())
            ledger.recordUpload(*fingerprint, name, clip.size(), recorded == "copy" ? copyId : recorded, "DJI_Media");
        // Junk and an empty file Drive never got: formatting would delete them.
        writeFile(m_folder + QStringLiteral("/JUNK.MP4"), QByteArray(1000, 'j'));
        writeFile(m_folder + QStringLiteral("/EMPTY.MP4"), {});
        ScannedMediaItem junk = SampleFiles::item(m_folder + QStringLiteral("/JUNK.MP4"));
        junk.isJunk = true;
        ScannedMediaItem corrupt = SampleFiles::item(m_folder + QStringLiteral("/EMPTY.MP4"));
        corrupt.isCorrupt = true;
        // Requests matching GET /drive/v3/files* are answered with 500 this many times before the
        // emulator answers normally.
        if (failures > 0)
            m_google.drive().failNext(failures, QStringLiteral("GET"), QStringLiteral("/drive/v3/files*"), 500);

        // Each row builds a fresh verifier around its own ledger, and the spy records every
        // progress emission made during verifyVolume.
        MediaVerifier verifier(&ledger, account(), quickRetries());
        QSignalSpy progress(&verifier, &MediaVerifier::progress);
        const VolumeVerdict verdict =
            QCoro::waitFor(verifier.verifyVolume(m_card, {SampleFiles::item(path), junk, corrupt}));
        const QString relative = QStringLiteral("DCIM/100MEDIA/") + name;
        QCOMPARE(verdict.path, m_card);
        // Junk and corrupt entries are reported relative to the card, whatever Drive holds.
        QCOMPARE(verdict.junk, QStringList{"DCIM/100MEDIA/JUNK.MP4"});
        QCOMPARE(verdict.corrupt, QStringList{"DCIM/100MEDIA/EMPTY.MP4"});
        QCOMPARE(verdict.verified, expected == "verified" ? QStringList{relative} : QStringList{});
        QCOMPARE(verdict.mismatched, expected == "mismatched" ? QStringList{relative} : QStringList{});
        QCOMPARE(verdict.missing, expected == "missing" ? QStringList{relative} : QStringList{});
        QCOMPARE(verdict.error.isEmpty(), expected != "error");
        if (expected != "error") {
            // Except when the verdict is an error, both the junk and the empty file are listed as
            // uncovered, with their sizes 1000 and 0.
            const QList<UncoveredFile> lost{{"DCIM/100MEDIA/JUNK.MP4", 1000}, {"DCIM/100MEDIA/EMPTY.MP4", 0}};
            QCOMPARE(verdict.unverifiedJunk, lost);
        }
        // A verdict that holds junk is not safe to format until junkAccepted is set. Even then it
        // is safe only when the clip was verified.
        QVERIFY(!verdict.safeToFormat());
        VolumeVerdict accepted = verdict;
        accepted.junkAccepted = true;
        QCOMPARE(accepted.safeToFormat(), expected == "verified");
        // Progress counts the bytes hashed, the junk's too.
        QVERIFY(!progress.isEmpty());
        // Both arguments of the last emission equal the clip length plus the 1000 junk bytes, and
        // the empty file adds nothing. For example, the first row's 17-character tag gives 300017
        // + 1000 = 301017.
        QCOMPARE(progress.last().at(0).toLongLong(), qint64(clip.size() + 1000));
        QCOMPARE(progress.last().at(1).toLongLong(), qint64(clip.size() + 1000));
    }

    // A card pulled before its files were read: the verdict says so, and calls nothing missing.
    void cardPulled() {
        const QByteArray clip = clipOf("pulled");
        writeFile(m_folder + QStringLiteral("/DJI_0001.MP4"), clip);
        // The item is built while the file still exists; only afterwards are the card's contents
        // removed.
        const ScannedMediaItem item = SampleFiles::item(m_folder + QStringLiteral("/DJI_0001.MP4"));
        QVERIFY(QDir(m_card).removeRecursively());
        QVERIFY(QDir().mkpath(m_card)); // the empty mount point stays
        // No record is ever made in this ledger.
        Ledger ledger(m_tmp.filePath(QStringLiteral("pulled.ledger.json")));
        MediaVerifier verifier(&ledger, account(), quickRetries());
        const VolumeVerdict verdict = QCoro::waitFor(verifier.verifyVolume(m_card, {item}));
        // An empty mount point is read as a removed card, not as a clip that is missing from
        // Drive.
        QVERIFY(verdict.cardRemoved);
        QVERIFY(!verdict.safeToFormat());
        QVERIFY(verdict.missing.isEmpty() && verdict.verified.isEmpty() && verdict.mismatched.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMediaVerifier)
#include "TestMediaVerifier.moc"
