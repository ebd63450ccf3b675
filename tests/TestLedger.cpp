/*
 * Exercises the upload ledger end to end. Covered here are Ledger's content fingerprint and
 * LedgerFile's reading and writing of the JSON record file. Also covered are Ledger lookups by
 * fingerprint, by name and size, by modification time and by account, its delayed and retried
 * saves, and its merging with other Ledger objects on one file. Each test works in one temporary
 * folder that init() empties first, and each writes any starting file itself. Results are read
 * back through LedgerFile::load or as raw bytes, so both the in-memory view and the exact file
 * contents are checked.
 */
#include "common/ReferenceDate.h"
#include "common/SharedFileLock.h"
#include "ledger/Ledger.h"
#include "ledger/LedgerFile.h"
#include "support/TestEnvironment.h"

#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <sys/stat.h>

namespace {

// Fingerprint boundaries in the tests below are multiples of this.
constexpr qint64 MiB = 1024 * 1024;

QByteArray pseudoRandomBytes(qint64 size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    // Whole 32-bit words are filled first, then the last zero to three bytes take one generate()
    // call each. For size 10, two words give bytes 0–7, then bytes 8 and 9 follow. The same seed
    // always gives the same bytes.
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    for (qint64 i = size / 4 * 4; i < size; ++i)
        bytes[i] = char(generator.generate());
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty, so callers compare a missing file with an empty
    // QByteArray.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString fingerprintOf(char seed) {
    // Sixty-four repeated characters, the same length as the hex SHA-256 digests the fingerprint
    // tests compute.
    return QString(64, QLatin1Char(seed));
}

// One stored record as another program might have written it.
QJsonObject entryJson(const QString& fingerprint, const QString& name = QStringLiteral("DJI_0001.MP4")) {
    // Holds the six fields that every readable record needs. uploadedAt is seconds as a double,
    // and loadKeepsStoredValues shows this value reads as 2024-05-01 12:00:00.500 UTC. The only
    // 1234 in the resulting text is fileSize, which load_data's replace relies on.
    return QJsonObject{{QStringLiteral("fingerprint"), fingerprint},
                       {QStringLiteral("sourceFileName"), name},
                       {QStringLiteral("fileSize"), 1234},
                       {QStringLiteral("cloudFileId"), QStringLiteral("file-1")},
                       {QStringLiteral("cloudPath"), QStringLiteral("DJI_Media/") + name},
                       {QStringLiteral("uploadedAt"), 736257600.5}};
}

QByteArray ledgerJson(const QJsonObject& entry, const QString& memberName = fingerprintOf('a')) {
    // Wraps one record under a member name inside a pretty-printed top-level object. The name
    // defaults to fingerprintOf('a').
    return QJsonDocument(QJsonObject{{memberName, entry}}).toJson();
}

QStringList setAsideFiles(const QString& folder) {
    // System is included so that a set-aside directory or FIFO is listed along with regular files.
    return QDir(folder).entryList({QStringLiteral("ledger.json.unreadable-*")}, QDir::AllEntries | QDir::System);
}

} // namespace

class TestLedger : public QObject {
    Q_OBJECT

private:
    // Created once for the test object, so its contents would carry over between test functions
    // without init().
    QTemporaryDir m_dir;
    QString ledgerPath() const { return m_dir.filePath(QStringLiteral("ledger.json")); }

private Q_SLOTS:
    void init() {
        // Runs before every test function and data row. The folder is deleted and made again, so
        // each one starts empty.
        QVERIFY(m_dir.isValid());
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    // --- fingerprint ---

    void fingerprint_data() {
        // contentSize is how many bytes the file holds, and fileSize is what the caller claims.
        // Rows where the two differ show that the claimed size, not the real one, decides the tail
        // and the suffix.
        QTest::addColumn<qint64>("contentSize");
        QTest::addColumn<qint64>("fileSize");

        QTest::newRow("empty") << 0LL << 0LL;
        QTest::newRow("under 4 MiB") << 1000LL << 1000LL;
        QTest::newRow("exactly 4 MiB") << 4 * MiB << 4 * MiB;
        QTest::newRow("between 4 and 8 MiB: head only") << 6 * MiB << 6 * MiB;
        QTest::newRow("exactly 8 MiB: no tail") << 8 * MiB << 8 * MiB;
        QTest::newRow("8 MiB + 1: tail from 4 MiB + 1") << 8 * MiB + 1 << 8 * MiB + 1;
        QTest::newRow("20 MiB: head and tail") << 20 * MiB << 20 * MiB;
        QTest::newRow("caller's size 0 for a 5 MiB file") << 5 * MiB << 0LL;
        // The tail would start at 5 MiB, which is the end of the content, so mid() yields nothing.
        // The message is then the 4 MiB head plus "9437184".
        QTest::newRow("caller's size beyond the end: empty tail") << 5 * MiB << 9 * MiB;
        QTest::newRow("caller's size inside a 12 MiB file") << 12 * MiB << 10 * MiB;
        // -1 is not above 8 MiB, so only the 100-byte head and the text "-1" are hashed.
        QTest::newRow("negative size") << 100LL << -1LL;
    }
    void fingerprint() {
        QFETCH(qint64, contentSize);
        QFETCH(qint64, fileSize);
        // Seeding with the size gives every row different content.
        const QByteArray content = pseudoRandomBytes(contentSize, quint32(contentSize));
        const QString path = m_dir.filePath(QStringLiteral("DJI_0001.MP4"));
        writeFile(path, content);

        // Builds the expected message: the first 4 MiB (or the whole file if shorter), then, for
        // sizes above 8 MiB, the 4 MiB ending at fileSize, then fileSize in decimal. For 20 MiB
        // that is bytes 0–4 MiB, bytes 16–20 MiB and "20971520". At exactly 8 MiB the tail is
        // skipped, so bytes between 4 and 8 MiB never count.
        QByteArray message = content.left(4 * MiB);
        if (fileSize > 8 * MiB)
            message += content.mid(fileSize - 4 * MiB, 4 * MiB);
        message += QByteArray::number(fileSize);
        const QString expected =
            QString::fromLatin1(QCryptographicHash::hash(message, QCryptographicHash::Sha256).toHex());

        // The blocking and coroutine forms must give the same digest for every row.
        QCOMPARE(Ledger::calculateFingerprintSync(path, fileSize), expected);
        QCOMPARE(QCoro::waitFor(Ledger::calculateFingerprint(path, fileSize)), expected);
    }

    void fingerprintKnownAnswers_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        // sha256("0") and sha256("abc3")
        QTest::newRow("empty file") << QByteArray()
                                    << "5feceb66ffc86f38d952786c6d696c79c2dbc239dd4e91b46729d73a27fb57e9";
        // Below 4 MiB the message is the content followed by its size in decimal, which is why
        // these are the digests of the texts named above.
        QTest::newRow("abc") << QByteArray("abc") << "851ca7a5e2d4bce908ced2c566ce1ef6f1cc1921fcb4c270353cbc81f2e3b59c";
    }
    void fingerprintKnownAnswers() {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        const QString path = m_dir.filePath(QStringLiteral("clip.mp4"));
        writeFile(path, content);
        QCOMPARE(Ledger::calculateFingerprintSync(path, content.size()), expected);
    }

    // Which bytes decide: two files of one size that differ at one offset.
    void fingerprintContentThatCounts_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("differenceAt");
        QTest::addColumn<bool>("same");
        // A 6 MiB file has no tail, so a change at 5 MiB lies outside the head and leaves the
        // fingerprint alone.
        QTest::newRow("6 MiB, differ after the head") << 6 * MiB << 5 * MiB << true;
        QTest::newRow("6 MiB, differ in the head") << 6 * MiB << MiB << false;
        // A 20 MiB file is hashed over 0–4 MiB and 16–20 MiB. A change at 10 MiB falls in the
        // unread middle, while one at the last byte falls in the tail.
        QTest::newRow("20 MiB, differ in the middle") << 20 * MiB << 10 * MiB << true;
        QTest::newRow("20 MiB, differ in the tail") << 20 * MiB << 20 * MiB - 1 << false;
    }
    void fingerprintContentThatCounts() {
        QFETCH(qint64, size);
        QFETCH(qint64, differenceAt);
        QFETCH(bool, same);
        QByteArray content = pseudoRandomBytes(size, 7);
        const QString first = m_dir.filePath(QStringLiteral("DJI_0001.MP4"));
        writeFile(first, content);
        // XOR with 0x5a changes the byte whatever its value, so the two files always differ at
        // exactly this offset.
        content[differenceAt] = char(content[differenceAt] ^ 0x5a);
        // Another name in another folder: neither is part of the fingerprint.
        QDir(m_dir.path()).mkdir(QStringLiteral("other"));
        const QString second = m_dir.filePath(QStringLiteral("other/renamed.mp4"));
        writeFile(second, content);
        QCOMPARE(Ledger::calculateFingerprintSync(first, size) == Ledger::calculateFingerprintSync(second, size), same);
    }

    void fingerprintOfUnreadableFile_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << QStringLiteral("missing.mp4");
        // An empty relative path resolves to the temporary folder itself.
        QTest::newRow("directory") << QString();
        // Opens, but every read fails: a digest of the size alone would collide with other damaged files.
        QTest::newRow("read error") << QStringLiteral("/proc/self/mem");
    }
    void fingerprintOfUnreadableFile() {
        QFETCH(QString, path);
        // Both forms must give nullopt rather than a digest for each unreadable kind, with a
        // claimed size of 100.
        const QString absolute = QDir(m_dir.path()).absoluteFilePath(path);
        QCOMPARE(Ledger::calculateFingerprintSync(absolute, 100), std::nullopt);
        QCOMPARE(QCoro::waitFor(Ledger::calculateFingerprint(absolute, 100)), std::nullopt);
    }

    // --- loading ---

    void load_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("count"); // -1: unreadable, set aside

        const QString fp = fingerprintOf('a');
        QJsonObject withMd5 = entryJson(fp);
        withMd5.insert(QStringLiteral("md5Checksum"), QStringLiteral("9e107d9d372bb6826bd81d3542a419d6"));
        QJsonObject md5Null = entryJson(fp);
        md5Null.insert(QStringLiteral("md5Checksum"), QJsonValue::Null);
        QJsonObject unknownKey = entryJson(fp);
        unknownKey.insert(QStringLiteral("note"), QStringLiteral("kept by a later version"));
        const auto without = [&](const QString& key) {
            QJsonObject entry = entryJson(fp);
            entry.remove(key);
            return entry;
        };
        const auto with = [&](const QString& key, const QJsonValue& value) {
            QJsonObject entry = entryJson(fp);
            entry.insert(key, value);
            return entry;
        };
        // The second record lacks cloudPath, giving one good entry and one bad one for the row
        // where a single bad record rejects the whole file.
        QJsonObject twoEntries{{fp, entryJson(fp)}, {fingerprintOf('b'), without(QStringLiteral("cloudPath"))}};

        QTest::newRow("empty object") << QByteArray("{}") << 0;
        QTest::newRow("one entry") << ledgerJson(entryJson(fp)) << 1;
        QTest::newRow("compact, no whitespace")
            << QJsonDocument(QJsonObject{{fp, entryJson(fp)}}).toJson(QJsonDocument::Compact) << 1;
        QTest::newRow("md5Checksum") << ledgerJson(withMd5) << 1;
        // A null md5Checksum is accepted like an absent one, and an unknown key does not stop the
        // record from loading.
        QTest::newRow("md5Checksum null") << ledgerJson(md5Null) << 1;
        QTest::newRow("unknown key ignored") << ledgerJson(unknownKey) << 1;
        // The number still holds an integer, so 1234.0 is accepted while 12.5 below is not.
        QTest::newRow("size written as 1234.0") << ledgerJson(entryJson(fp)).replace("1234", "1234.0") << 1;

        QTest::newRow("missing cloudPath") << ledgerJson(without(QStringLiteral("cloudPath"))) << -1;
        QTest::newRow("missing uploadedAt") << ledgerJson(without(QStringLiteral("uploadedAt"))) << -1;
        QTest::newRow("size as string") << ledgerJson(with(QStringLiteral("fileSize"), QStringLiteral("1234"))) << -1;
        QTest::newRow("fractional size") << ledgerJson(with(QStringLiteral("fileSize"), 12.5)) << -1;
        // Times must be JSON numbers. ISO text is rejected here for uploadedAt and, in a row
        // below, for sourceModifiedAt.
        QTest::newRow("date as ISO text")
            << ledgerJson(with(QStringLiteral("uploadedAt"), QStringLiteral("2024-05-01T12:00:00Z"))) << -1;
        QTest::newRow("name as number") << ledgerJson(with(QStringLiteral("sourceFileName"), 7)) << -1;
        QTest::newRow("md5Checksum as number") << ledgerJson(with(QStringLiteral("md5Checksum"), 7)) << -1;
        QTest::newRow("sourceModifiedAt") << ledgerJson(with(QStringLiteral("sourceModifiedAt"), 736257600.25)) << 1;
        QTest::newRow("sourceModifiedAt as text")
            << ledgerJson(with(QStringLiteral("sourceModifiedAt"), QStringLiteral("2024-05-01T12:00:00Z"))) << -1;
        QTest::newRow("one bad entry spoils all") << QJsonDocument(twoEntries).toJson() << -1;
        QTest::newRow("entry not an object") << QByteArray("{\"abc\": 5}") << -1;
        QTest::newRow("top level array") << QJsonDocument(QJsonArray{entryJson(fp)}).toJson() << -1;
        // Cutting off the last ten bytes leaves JSON that does not parse.
        QTest::newRow("truncated") << ledgerJson(entryJson(fp)).chopped(10) << -1;
        QTest::newRow("empty file") << QByteArray() << -1;
        QTest::newRow("binary garbage") << pseudoRandomBytes(300, 3) << -1;
    }
    void load() {
        QFETCH(QByteArray, content);
        QFETCH(int, count);
        writeFile(ledgerPath(), content);

        Ledger ledger(ledgerPath());
        // Waits for the background read, so the set-aside check below sees its outcome.
        QCoro::waitFor(ledger.waitUntilLoaded());
        QVERIFY(ledger.isLoaded());
        const QStringList setAside = setAsideFiles(m_dir.path());
        // A readable file is left byte for byte as it was, because loading writes nothing back.
        if (count >= 0) {
            QCOMPARE(ledger.count(), count);
            QVERIFY(setAside.isEmpty());
            QCOMPARE(readFile(ledgerPath()), content);
            return;
        }

        // Unreadable: the ledger starts empty and the old file survives under a new name before anything is written.
        QCOMPARE(ledger.count(), 0);
        QCOMPARE(setAside.size(), 1);
        // The set-aside name is the ledger file name, then ".unreadable-", eight digits, a dash
        // and six digits.
        QVERIFY2(QRegularExpression(QStringLiteral("^ledger\\.json\\.unreadable-\\d{8}-\\d{6}$"))
                     .match(setAside.first())
                     .hasMatch(),
                 qPrintable(setAside.first()));
        QCOMPARE(readFile(m_dir.filePath(setAside.first())), content);

        // The first save after an unreadable load writes only what was recorded since, at the
        // original path, and leaves the set-aside copy untouched.
        ledger.recordUpload(fingerprintOf('c'), QStringLiteral("DJI_0002.MP4"), 10, QStringLiteral("id"),
                            QStringLiteral("DJI_Media/DJI_0002.MP4"));
        QCoro::waitFor(ledger.flush());
        QCOMPARE(LedgerFile::load(ledgerPath()).entries.keys(), QStringList{fingerprintOf('c')});
        QCOMPARE(readFile(m_dir.filePath(setAside.first())), content);
    }

    void loadKeepsStoredValues() {
        const QString fp = fingerprintOf('a');
        QJsonObject stored = entryJson(fp);
        stored.insert(QStringLiteral("md5Checksum"), QStringLiteral("9e107d9d372bb6826bd81d3542a419d6"));
        // The member name is the key even where the entry's own fingerprint differs.
        writeFile(ledgerPath(), ledgerJson(stored, QStringLiteral("member-name")));

        Ledger ledger(ledgerPath());
        // Lookups by fingerprint go by member name, so the fingerprint stored inside the record is
        // not found while "member-name" is. No waitUntilLoaded call is made, because a lookup
        // already sees the file.
        QVERIFY(!ledger.isUploaded(fp));
        const auto entry = ledger.getEntry(QStringLiteral("member-name"));
        QVERIFY(entry);
        QCOMPARE(entry->fingerprint, fp);
        QCOMPARE(entry->sourceFileName, QStringLiteral("DJI_0001.MP4"));
        QCOMPARE(entry->fileSize, 1234);
        QCOMPARE(entry->cloudFileId, QStringLiteral("file-1"));
        QCOMPARE(entry->cloudPath, QStringLiteral("DJI_Media/DJI_0001.MP4"));
        QCOMPARE(entry->uploadedAt, QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0, 500), Qt::UTC));
        QCOMPARE(entry->md5Checksum, QStringLiteral("9e107d9d372bb6826bd81d3542a419d6"));
        // Absent optional fields come back as nullopt. The name-and-size lookup uses the record's
        // fields, not its member name.
        QCOMPARE(entry->sourceModifiedAt, std::nullopt);
        QVERIFY(ledger.isUploaded(QStringLiteral("DJI_0001.MP4"), 1234));
    }

    // The piece reader takes the usual forms itself and hands the others to the general JSON reader: either way a
    // file holds the records the general reader finds in it, and one it rejects is unreadable.
    void readersAgree_data() {
        QTest::addColumn<QByteArray>("content");
        const QByteArray fp(64, 'a');
        const QByteArray fields = "\"fingerprint\": \"" + fp +
                                  "\", \"sourceFileName\": \"A.MP4\", \"fileSize\": 1234, \"cloudFileId\": \"id\", "
                                  "\"cloudPath\": \"p/A.MP4\", \"uploadedAt\": 736257600.5";
        // one() wraps a record body under a member name, which is 64 'a's unless given. named()
        // and sized() swap the file name or the size inside the standard fields; for example,
        // sized("01234") puts 01234 where 1234 was.
        const auto one = [&](const QByteArray& body, const QByteArray& key = QByteArray(64, 'a')) {
            return "{\"" + key + "\": {" + body + "}}";
        };
        const auto named = [&](const QByteArray& name) {
            return one(QByteArray(fields).replace("\"A.MP4\"", "\"" + name + "\""));
        };
        const auto sized = [&](const QByteArray& size) { return one(QByteArray(fields).replace("1234", size)); };

        // Byte strings go into the file raw, so the backslashes here are JSON escapes. Some rows
        // hand the readers bytes that are not valid UTF-8, or control bytes left unescaped inside
        // strings.
        QTest::newRow("escapes") << named("a\\/b\\u00e9\\u00E9\\ud83c\\udfa5\\n\\t\\\"\\\\\\u0000");
        QTest::newRow("chinese, emoji and non-characters") << named("旅行 🎥 \xEF\xBF\xBE.MP4");
        QTest::newRow("lone surrogate escape") << named("x\\ud800y");
        QTest::newRow("unknown escape") << named("a\\qb");
        QTest::newRow("raw control character") << named("a\x01"
                                                        "b");
        QTest::newRow("overlong UTF-8") << named("\xC0\xAF");
        QTest::newRow("UTF-8 of a surrogate") << named("\xED\xA0\x80");
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + one(fields);
        QTest::newRow("repeated field") << one(fields + ", \"fileSize\": 99");
        QTest::newRow("repeated member") << "{\"k\": {" + fields + "}, \"k\": {" +
                                                QByteArray(fields).replace("1234", "5") + "}}";
        QTest::newRow("unknown nested value")
            << one(fields + ", \"extra\": {\"a\": [1, -2.5e3, true, false, null, {\"b\": \"\\u00e9\"}, []]}");
        // One hundred nested arrays inside an unknown member check how deep a value the readers
        // accept.
        QTest::newRow("unknown value too deep")
            << one(fields + ", \"extra\": " + QByteArray(100, '[') + QByteArray(100, ']'));
        // The size rows try integers a double cannot hold exactly, values past 64 bits, and number
        // forms JSON does or does not allow. Whatever the general reader makes of each, the piece
        // reader must match it.
        QTest::newRow("size beyond a double's integers") << sized("9007199254740993");
        QTest::newRow("size 2^63") << sized("9223372036854775808");
        QTest::newRow("size -2^63") << sized("-9223372036854775808");
        QTest::newRow("size with exponent") << sized("1.234E3");
        QTest::newRow("size 1.") << sized("1.");
        QTest::newRow("size with leading zero") << sized("01234");
        QTest::newRow("size 1e400") << sized("1e400");
        QTest::newRow("negative time") << one(QByteArray(fields).replace("736257600.5", "-1.2345"));
        QTest::newRow("integer time") << one(QByteArray(fields).replace("736257600.5", "736257600"));
        QTest::newRow("optional fields set")
            << one(fields + ", \"md5Checksum\": \"9e107d9d372bb6826bd81d3542a419d6\", \"sourceModifiedAt\": "
                            "736257000.25, \"accountId\": \"me\", \"cloudCopyMissingAt\": 736257700");
        QTest::newRow("optional fields null")
            << one(fields + ", \"md5Checksum\": null, \"sourceModifiedAt\": null, \"accountId\": null, "
                            "\"cloudCopyMissingAt\": null");
        QTest::newRow("required field null") << one(QByteArray(fields).replace("\"id\"", "null"));
        QTest::newRow("account as number") << one(fields + ", \"accountId\": 5");
        QTest::newRow("upper-case hex member name") << one(fields, QByteArray(64, 'A'));
        QTest::newRow("member name not a fingerprint") << one(fields, "DJI_0001.MP4 \\u00e9");
        QTest::newRow("white space everywhere")
            << " \r\n\t{ \r\n\t\"" + fp + "\" \t:\n {\n" + QByteArray(fields).replace(",", " \r\n,\t") + "\n}\n}\n\n";
        QTest::newRow("garbage after the object") << one(fields) + " x";
        QTest::newRow("trailing comma") << "{\"" + fp + "\": {" + fields + "},}";
        QTest::newRow("record without fields") << one("");
        // The second record ends in a trailing comma, so the file is judged as a whole, not record
        // by record.
        QTest::newRow("two records, second broken") << "{\"k1\": {" + fields + "}, \"k2\": {" + fields + ",}}";
    }
    void readersAgree() {
        QFETCH(QByteArray, content);
        writeFile(ledgerPath(), content);
        std::optional<QMap<QString, LedgerEntry>> expected;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(content, &error);
        // The expected result comes only from QJsonDocument and LedgerEntry::fromJson. A file they
        // cannot parse, or whose top level is not an object, is expected to be unreadable.
        if (error.error == QJsonParseError::NoError && document.isObject()) {
            expected.emplace();
            const QJsonObject root = document.object();
            // The loop stops at the first member that is not an object or that fromJson rejects,
            // and resets the expectation to unreadable.
            for (auto it = root.constBegin(); it != root.constEnd() && expected; ++it) {
                const auto entry = LedgerEntry::fromJson(it.value().toObject());
                if (entry && it.value().isObject())
                    expected->insert(it.key(), *entry);
                else
                    expected.reset();
            }
        }
        const LedgerFile::Contents contents = LedgerFile::load(ledgerPath());
        QCOMPARE(contents.unreadable, !expected.has_value());
        // Texts are kept in UTF-8, so a lone surrogate reads back as the "?" every version writes for it.
        if (expected)
            QVERIFY(contents.entries.toMap() == LedgerRecords(*expected).toMap());
    }

    // Many records cross the pieces the file is read in, one member is larger than a piece: the file reads back
    // whole and writes back byte for byte.
    void largeLedgerRoundTrip() {
        QMap<QString, LedgerEntry> entries;
        const QDateTime at(QDate(2024, 5, 1), QTime(12, 0, 0, 125), Qt::UTC);
        // Fingerprints are the SHA-256 of the decimal loop index, so the 30,000 keys are distinct
        // and spread over the sorted map. Name, md5, modification time, account and missing mark
        // vary with i modulo 7, 2, 3, 5 and 11, so each optional field appears both set and
        // absent.
        for (int i = 0; i < 30'000; ++i) {
            const QString fp = QString::fromLatin1(
                QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha256).toHex());
            const QString name =
                i % 7 == 0 ? QStringLiteral("旅行 \"%1\".MP4").arg(i) : QStringLiteral("DJI_%1.JPG").arg(i);
            entries.insert(
                fp, LedgerEntry{fp, name, 1000 + i, QStringLiteral("id%1").arg(i), QStringLiteral("DJI_Media/") + name,
                                at.addMSecs(i),
                                i % 2 ? std::optional<QString>(QStringLiteral("9e107d9d372bb6826bd81d3542a419d6"))
                                      : std::nullopt,
                                i % 3 ? std::optional(at.addSecs(-i)) : std::nullopt,
                                i % 5 ? std::optional<QString>(QStringLiteral("me")) : std::nullopt,
                                i % 11 ? std::nullopt : std::optional(at.addDays(1))});
        }
        // 9 << 20 gives a single name of 9,437,184 characters.
        const QString big = QStringLiteral("x").repeated(9 << 20);
        entries.insert(QStringLiteral("big"),
                       LedgerEntry{QStringLiteral("big"), big, 1, QStringLiteral("id"), QStringLiteral("p"), at,
                                   std::nullopt, std::nullopt, std::nullopt, std::nullopt});
        QVERIFY(LedgerFile::write(ledgerPath(), entries));
        const QByteArray written = readFile(ledgerPath());

        const LedgerFile::Contents contents = LedgerFile::load(ledgerPath());
        QVERIFY(!contents.unreadable);
        QCOMPARE(contents.entries.size(), entries.size());
        QVERIFY(contents.entries.toMap() == entries);
        // Serializing the loaded records must reproduce the written bytes exactly, so the output
        // depends only on the records.
        QVERIFY(LedgerFile::serialize(contents.entries) == written);

        Ledger ledger(ledgerPath());
        // Index 7 is a multiple of 7 and has size 1000 + 7. Its name, with quotes and non-ASCII
        // text, must be found through the lookup built on load.
        QVERIFY(ledger.isUploaded(QStringLiteral("旅行 \"7\".MP4"), 1007));
        QVERIFY(ledger.isUploaded(big, 1));
        QCOMPARE(ledger.getEntry(entries.firstKey()), entries.first());
    }

    void missingFileIsEmpty() {
        // The file's folder does not exist either, and a ledger with no file is simply empty.
        Ledger ledger(m_dir.filePath(QStringLiteral("sub/ledger.json")));
        QCOMPARE(ledger.count(), 0);
        // Nothing was recorded, so neither the folder nor a set-aside file may be created.
        QVERIFY(QDir(m_dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }

    void nonRegularFileIsSetAside_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("directory") << QStringLiteral("directory");
        QTest::newRow("fifo") << QStringLiteral("fifo"); // opening it for reading would hang
    }
    void nonRegularFileIsSetAside() {
        QFETCH(QString, kind);
        if (kind == QLatin1String("directory")) {
            QDir().mkpath(ledgerPath());
            writeFile(ledgerPath() + QStringLiteral("/inside"), "keep");
        } else {
            QCOMPARE(mkfifo(QFile::encodeName(ledgerPath()).constData(), 0600), 0);
        }
        Ledger ledger(ledgerPath());
        // The non-regular entry counts as unreadable: the ledger starts empty and the entry is
        // renamed away.
        QCOMPARE(ledger.count(), 0);
        const QStringList setAside = setAsideFiles(m_dir.path());
        QCOMPARE(setAside.size(), 1);

        ledger.recordUpload(fingerprintOf('c'), QStringLiteral("A.MP4"), 1, QStringLiteral("id"), QStringLiteral("p"));
        QCoro::waitFor(ledger.flush());
        // Afterwards, a regular file at the original path holds just the new record.
        QCOMPARE(LedgerFile::load(ledgerPath()).entries.size(), 1);
        if (kind == QLatin1String("directory"))
            QCOMPARE(readFile(m_dir.filePath(setAside.first() + QStringLiteral("/inside"))), QByteArray("keep"));
    }

    void setAsideNamesDoNotCollide() {
        writeFile(ledgerPath(), "first");
        // setAside returns the new path, which readFile opens directly below.
        const QString first = LedgerFile::setAside(ledgerPath());
        writeFile(ledgerPath(), "second");
        const QString second = LedgerFile::setAside(ledgerPath());
        QVERIFY(!first.isEmpty());
        QVERIFY(!second.isEmpty());
        // Two set-asides in quick succession still get distinct names, each keeping its own bytes.
        QVERIFY(first != second);
        QCOMPARE(readFile(first), QByteArray("first"));
        QCOMPARE(readFile(second), QByteArray("second"));
        QVERIFY(!QFile::exists(ledgerPath()));
    }

    // --- the file written ---

    void writtenFormat() {
        // The save time is bracketed so the stored uploadedAt can be checked without knowing the
        // exact moment.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        {
            Ledger ledger(ledgerPath());
            // b is recorded before a, yet the file lists a first, because the order comes from
            // sorting, not from recording.
            ledger.recordUpload(fingerprintOf('b'), QStringLiteral("DJI_0002.MP4"), 5'000'000'000LL,
                                QStringLiteral("1AbC"), QStringLiteral("DJI_Media/2024-05-01/DJI_0002.MP4"),
                                QStringLiteral("9e107d9d372bb6826bd81d3542a419d6"));
            ledger.recordUpload(fingerprintOf('a'), QStringLiteral("DJI_0001.MP4"), 42,
                                QStringLiteral("cloud_reconciled"), QStringLiteral("DJI_Media/DJI_0001.MP4"));
            QCoro::waitFor(ledger.flush());
        }
        const QDateTime after = QDateTime::currentDateTimeUtc();
        const QByteArray text = readFile(ledgerPath());

        // Pretty-printed, entries sorted by fingerprint, keys in field order, md5Checksum only where known.
        const QString a = fingerprintOf('a');
        const QString b = fingerprintOf('b');
        const QRegularExpression layout(QStringLiteral("^\\{\n"
                                                       "    \"%1\": \\{\n"
                                                       "        \"fingerprint\": \"%1\",\n"
                                                       "        \"sourceFileName\": \"DJI_0001.MP4\",\n"
                                                       "        \"fileSize\": 42,\n"
                                                       "        \"cloudFileId\": \"cloud_reconciled\",\n"
                                                       "        \"cloudPath\": \"DJI_Media/DJI_0001.MP4\",\n"
                                                       "        \"uploadedAt\": \\d+(\\.\\d+)?\n"
                                                       "    \\},\n"
                                                       "    \"%2\": \\{\n"
                                                       "        \"fingerprint\": \"%2\",\n"
                                                       "        \"sourceFileName\": \"DJI_0002.MP4\",\n"
                                                       "        \"fileSize\": 5000000000,\n"
                                                       "        \"cloudFileId\": \"1AbC\",\n"
                                                       "        \"cloudPath\": \"DJI_Media/2024-05-01/DJI_0002.MP4\",\n"
                                                       "        \"uploadedAt\": \\d+(\\.\\d+)?,\n"
                                                       "        \"md5Checksum\": \"9e107d9d372bb6826bd81d3542a419d6\"\n"
                                                       "    \\}\n"
                                                       "\\}\n$")
                                            .arg(a, b));
        QVERIFY2(layout.match(QString::fromUtf8(text)).hasMatch(), text.constData());

        // Dates count from 2001-01-01 UTC.
        const QJsonObject root = QJsonDocument::fromJson(text).object();
        const double seconds = root.value(a).toObject().value(QStringLiteral("uploadedAt")).toDouble();
        // floor and ceil widen the window so that rounding of the stored seconds cannot fail the
        // check.
        QVERIFY(seconds >= std::floor(ReferenceDate::secondsSinceReference(before)));
        QVERIFY(seconds <= std::ceil(ReferenceDate::secondsSinceReference(after)));
    }

    // The bytes earlier versions wrote for these records, so that files stay readable both ways between versions.
    void writtenBytesKeepTheirForm() {
        const QDateTime at(QDate(2024, 5, 1), QTime(12, 0, 0, 125), Qt::UTC);
        const QString a = fingerprintOf('a');
        const QString b = fingerprintOf('b');
        QMap<QString, LedgerEntry> entries;
        entries.insert(b, LedgerEntry{b, QStringLiteral("旅行 \"a\\b\"\t\x01.MP4"), 5'000'000'000LL,
                                      QStringLiteral("1AbC"), QStringLiteral("DJI_Media/2024-05-01/x.MP4"), at,
                                      QStringLiteral("9e107d9d372bb6826bd81d3542a419d6"),
                                      QDateTime(QDate(2024, 4, 30), QTime(8, 1, 2, 7), QTimeZone(7200)),
                                      QStringLiteral("me"), at.addSecs(3600)});
        entries.insert(a, LedgerEntry{a, QStringLiteral("A.MP4"), 42, QStringLiteral("cloud_reconciled"),
                                      QStringLiteral("DJI_Media/A.MP4"),
                                      QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC), std::nullopt, std::nullopt,
                                      std::nullopt, std::nullopt});
        // A member name that is not a fingerprint sorts as text among the others.
        entries.insert(QStringLiteral("Member é"),
                       LedgerEntry{a, QStringLiteral("B.MP4"), 0, QStringLiteral("id"), QStringLiteral("p"),
                                   QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC), std::nullopt,
                                   std::nullopt, std::nullopt, std::nullopt});
        // "Member é" comes first because 'M' sorts before 'a'. Fields follow one fixed order, and
        // absent optional fields are left out.
        const QByteArray expected = R"({
    "Member é": {
        "fingerprint": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
        "sourceFileName": "B.MP4",
        "fileSize": 0,
        "cloudFileId": "id",
        "cloudPath": "p",
        "uploadedAt": -31622400.001
    },
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa": {
        "fingerprint": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
        "sourceFileName": "A.MP4",
        "fileSize": 42,
        "cloudFileId": "cloud_reconciled",
        "cloudPath": "DJI_Media/A.MP4",
        "uploadedAt": 0
    },
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb": {
        "fingerprint": "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
        "sourceFileName": "旅行 \"a\\b\"\t\u0001.MP4",
        "fileSize": 5000000000,
        "cloudFileId": "1AbC",
        "cloudPath": "DJI_Media/2024-05-01/x.MP4",
        "uploadedAt": 736257600.125,
        "md5Checksum": "9e107d9d372bb6826bd81d3542a419d6",
        "sourceModifiedAt": 736149662.007,
        "accountId": "me",
        "cloudCopyMissingAt": 736261200.125
    }
}
)";
        QCOMPARE(LedgerFile::serialize(entries), expected);
        writeFile(ledgerPath(), expected);
        // Loading and then serializing the expected text must give it back unchanged.
        QCOMPARE(LedgerFile::serialize(LedgerFile::load(ledgerPath()).entries), expected);
    }

    void emptyLedgerWritesAnEmptyObject() { QCOMPARE(LedgerFile::serialize({}), QByteArray("{\n}\n")); }

    void reloadRoundTrip_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("md5");
        QTest::newRow("plain") << QStringLiteral("DJI_0001.MP4") << std::optional<QString>();
        QTest::newRow("with md5") << QStringLiteral("DJI_0001.MP4")
                                  << std::optional<QString>(QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
        QTest::newRow("quotes and backslash") << QStringLiteral("a \"b\" \\c.mp4") << std::optional<QString>();
        QTest::newRow("control characters")
            << QStringLiteral("tab\there\nline\x01\x1f.mp4") << std::optional<QString>();
        QTest::newRow("chinese and emoji") << QStringLiteral("旅行 🎥.MP4") << std::optional<QString>();
    }
    void reloadRoundTrip() {
        QFETCH(QString, name);
        QFETCH(std::optional<QString>, md5);
        // Copied before the ledger is destroyed, to compare with what a second ledger reads from
        // the file.
        std::optional<LedgerEntry> recorded;
        // Kept to the millisecond, whatever zone the scanner gave it in.
        const std::optional<QDateTime> modifiedAt =
            md5 ? std::optional<QDateTime>(QDateTime(QDate(2024, 5, 1), QTime(9, 30, 15, 250), QTimeZone(7200)))
                : std::nullopt;
        {
            Ledger ledger(ledgerPath());
            ledger.recordUpload(fingerprintOf('a'), name, 77, QStringLiteral("id-") + name,
                                QStringLiteral("target/") + name, md5, modifiedAt);
            recorded = ledger.getEntry(fingerprintOf('a'));
            QCoro::waitFor(ledger.flush());
        }
        QVERIFY(recorded);
        QCOMPARE(recorded->md5Checksum, md5);
        // QDateTime compares moments, so the +02:00 time equals its UTC form provided the
        // milliseconds survive.
        QCOMPARE(recorded->sourceModifiedAt, modifiedAt);
        // Any JSON reader sees the same text.
        const QJsonObject root = QJsonDocument::fromJson(readFile(ledgerPath())).object();
        QCOMPARE(root.value(fingerprintOf('a')).toObject().value(QStringLiteral("sourceFileName")).toString(), name);

        Ledger reloaded(ledgerPath());
        // A new Ledger on the same path must read back an entry equal to the one recorded in
        // memory.
        QCOMPARE(reloaded.getEntry(fingerprintOf('a')), recorded);
        QVERIFY(reloaded.isUploaded(name, 77));
    }

    // --- lookups and records ---

    void isUploadedByNameAndSize_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("expected");
        QTest::newRow("recorded") << QStringLiteral("DJI_0001.MP4") << 100LL << true;
        // Names match case-sensitively, and sizes must match exactly.
        QTest::newRow("other case") << QStringLiteral("dji_0001.mp4") << 100LL << false;
        QTest::newRow("other size") << QStringLiteral("DJI_0001.MP4") << 101LL << false;
        QTest::newRow("renamed") << QStringLiteral("DJI_0001 copy.MP4") << 100LL << false;
        // Recording fingerprint '2' again replaces its entry, so DJI_0002.MP4 at 200 bytes is no
        // longer found.
        QTest::newRow("replaced record's old name") << QStringLiteral("DJI_0002.MP4") << 200LL << false;
        QTest::newRow("replacing record's name") << QStringLiteral("DJI_0003.MP4") << 300LL << true;
        // Fingerprints '4' and '5' both held DJI_0004.MP4 at 400 bytes. After '5' is replaced, '4'
        // still answers.
        QTest::newRow("one of two records sharing name and size replaced")
            << QStringLiteral("DJI_0004.MP4") << 400LL << true;
    }
    void isUploadedByNameAndSize() {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(bool, expected);
        Ledger ledger(ledgerPath());
        const auto record = [&](char fp, const char* filename, qint64 bytes) {
            ledger.recordUpload(fingerprintOf(fp), QString::fromUtf8(filename), bytes, QStringLiteral("id"),
                                QStringLiteral("p"));
        };
        record('1', "DJI_0001.MP4", 100);
        record('2', "DJI_0002.MP4", 200);
        record('2', "DJI_0003.MP4", 300); // same content seen again under another name
        record('4', "DJI_0004.MP4", 400);
        record('5', "DJI_0004.MP4", 400);
        record('5', "DJI_0005.MP4", 500);
        QCOMPARE(ledger.isUploaded(name, size), expected);
    }

    // A camera that starts its counter again after a format reuses names and sizes: a record that knows its
    // source's modification time does not stand for another file of that name and size.
    void isUploadedByNameSizeAndTime_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDateTime>("modifiedAt");
        QTest::addColumn<bool>("expected");
        const QDateTime at(QDate(2024, 5, 1), QTime(12, 0, 7, 0), Qt::UTC);
        QTest::newRow("same time") << QStringLiteral("TIMED.MP4") << at << true;
        // TIMED.MP4 was recorded at 12:00:07.300, so 12:00:07.900 still matches, because times are
        // compared to the second.
        QTest::newRow("same second, other milliseconds") << QStringLiteral("TIMED.MP4") << at.addMSecs(900) << true;
        QTest::newRow("same moment in another zone")
            << QStringLiteral("TIMED.MP4") << at.toTimeZone(QTimeZone(-18000)) << true;
        QTest::newRow("a second later") << QStringLiteral("TIMED.MP4") << at.addSecs(1) << false;
        QTest::newRow("a day later") << QStringLiteral("TIMED.MP4") << at.addDays(1) << false;
        // A record that carries a time does not match a query without one. OLD.MP4, recorded
        // without a time, matches any time or none.
        QTest::newRow("time unknown") << QStringLiteral("TIMED.MP4") << QDateTime() << false;
        QTest::newRow("record without time") << QStringLiteral("OLD.MP4") << at.addDays(3) << true;
        QTest::newRow("record without time, time unknown") << QStringLiteral("OLD.MP4") << QDateTime() << true;
        // TWICE.MP4 has records at the given time and one minute later, and the query matches the
        // second.
        QTest::newRow("one of two records matches") << QStringLiteral("TWICE.MP4") << at.addSecs(60) << true;
    }
    void isUploadedByNameSizeAndTime() {
        QFETCH(QString, name);
        QFETCH(QDateTime, modifiedAt);
        QFETCH(bool, expected);
        const QDateTime at(QDate(2024, 5, 1), QTime(12, 0, 7, 0), Qt::UTC);
        {
            Ledger ledger(ledgerPath());
            ledger.recordUpload(fingerprintOf('1'), QStringLiteral("TIMED.MP4"), 100, QStringLiteral("id"),
                                QStringLiteral("p"), std::nullopt, at.addMSecs(300));
            ledger.recordUpload(fingerprintOf('2'), QStringLiteral("OLD.MP4"), 100, QStringLiteral("id"),
                                QStringLiteral("p"));
            ledger.recordUpload(fingerprintOf('3'), QStringLiteral("TWICE.MP4"), 100, QStringLiteral("id"),
                                QStringLiteral("p"), std::nullopt, at);
            ledger.recordUpload(fingerprintOf('4'), QStringLiteral("TWICE.MP4"), 100, QStringLiteral("id"),
                                QStringLiteral("p"), std::nullopt, at.addSecs(60));
            QCOMPARE(ledger.isUploaded(name, 100, modifiedAt), expected);
            // A size off by one never matches, whatever the time.
            QVERIFY(!ledger.isUploaded(name, 101, modifiedAt));
            QCoro::waitFor(ledger.flush());
        }
        // The index built from the file answers alike.
        Ledger reloaded(ledgerPath());
        QCOMPARE(reloaded.isUploaded(name, 100, modifiedAt), expected);
        // The name and size form still answers for every record.
        QVERIFY(reloaded.isUploaded(name, 100));
    }

    void recordingAgainReplaces() {
        Ledger ledger(ledgerPath());
        const QDateTime before = QDateTime::currentDateTimeUtc();
        ledger.recordUpload(fingerprintOf('a'), QStringLiteral("A.MP4"), 1, QStringLiteral("first"),
                            QStringLiteral("p"));
        // Kept to check that recording again gives a later or equal upload time.
        const QDateTime firstAt = ledger.getEntry(fingerprintOf('a'))->uploadedAt;
        ledger.recordUpload(fingerprintOf('a'), QStringLiteral("A.MP4"), 1, QStringLiteral("second"),
                            QStringLiteral("p"));
        QCOMPARE(ledger.count(), 1);
        const auto entry = ledger.getEntry(fingerprintOf('a'));
        QCOMPARE(entry->cloudFileId, QStringLiteral("second"));
        // uploadedAt is taken from the clock at each recording, so it cannot precede the time read
        // before the first record.
        QVERIFY(before <= firstAt && firstAt <= entry->uploadedAt);
        QVERIFY(ledger.isUploaded(fingerprintOf('a')));
        QVERIFY(!ledger.isUploaded(fingerprintOf('b')));
        // An unknown fingerprint gives false and nullopt rather than an empty entry.
        QCOMPARE(ledger.getEntry(fingerprintOf('b')), std::nullopt);
    }

    // A lookup made before the background read finished still sees the file.
    void lookupBeforeLoadFinishes() {
        writeFile(ledgerPath(), ledgerJson(entryJson(fingerprintOf('a'))));
        Ledger ledger(ledgerPath());
        QVERIFY(ledger.isUploaded(QStringLiteral("DJI_0001.MP4"), 1234));
        QVERIFY(ledger.isLoaded());
        // Waiting after the load has already finished still returns.
        QCoro::waitFor(ledger.waitUntilLoaded());
    }

    // --- saving ---

    void burstOfRecordsIsOneWrite() {
        Ledger ledger(ledgerPath());
        // With a 50 ms delay, the 100 records made in one go fall into one pending save.
        ledger.setSaveDelay(std::chrono::milliseconds(50));
        QSignalSpy saves(&ledger, &Ledger::saveFinished);
        for (int i = 0; i < 100; ++i)
            ledger.recordUpload(QString::number(i), QStringLiteral("F%1.MP4").arg(i), i, QStringLiteral("id"),
                                QStringLiteral("p"));
        // Written on its own, without flush().
        QTRY_COMPARE(saves.size(), 1);
        // saveFinished carries a success flag as its first argument.
        QCOMPARE(saves.first().first().toBool(), true);
        QCOMPARE(LedgerFile::load(ledgerPath()).entries.size(), 100);
    }

    void recordsDuringAWriteAreWrittenAfterIt() {
        Ledger ledger(ledgerPath());
        ledger.recordUpload(fingerprintOf('a'), QStringLiteral("A.MP4"), 1, QStringLiteral("id"), QStringLiteral("p"));
        // The flush is started but not awaited, so B is recorded while A's write is under way.
        auto first = ledger.flush(); // starts the write of A
        ledger.recordUpload(fingerprintOf('b'), QStringLiteral("B.MP4"), 2, QStringLiteral("id"), QStringLiteral("p"));
        QCoro::waitFor(std::move(first));
        // B needs its own flush, after which the file holds both keys in sorted order.
        QCoro::waitFor(ledger.flush());
        QCOMPARE(LedgerFile::load(ledgerPath()).entries.keys(), (QStringList{fingerprintOf('a'), fingerprintOf('b')}));
    }

    void destructorWritesPendingRecords() {
        {
            Ledger ledger(ledgerPath());
            // With an hour's delay, only the destructor can have written the record by the time
            // the file is read.
            ledger.setSaveDelay(std::chrono::hours(1));
            ledger.recordUpload(fingerprintOf('a'), QStringLiteral("A.MP4"), 1, QStringLiteral("id"),
                                QStringLiteral("p"));
        }
        QCOMPARE(LedgerFile::load(ledgerPath()).entries.size(), 1);
    }

    void failedWriteKeepsRecordsForTheNextSave() {
        // A regular file where the folder should be: every write fails until it is gone.
        const QString folder = m_dir.filePath(QStringLiteral("app"));
        writeFile(folder, "not a folder");
        const QString path = folder + QStringLiteral("/ledger.json");
        Ledger ledger(path);
        QSignalSpy saves(&ledger, &Ledger::saveFinished);
        ledger.recordUpload(fingerprintOf('a'), QStringLiteral("A.MP4"), 1, QStringLiteral("id"), QStringLiteral("p"));
        QCoro::waitFor(ledger.flush());
        // The failed save is reported exactly once, with false.
        QCOMPARE(saves.size(), 1);
        QCOMPARE(saves.first().first().toBool(), false);
        // A failed save keeps the record in memory.
        QVERIFY(ledger.isUploaded(fingerprintOf('a')));

        QVERIFY(QFile::remove(folder));
        ledger.recordUpload(fingerprintOf('b'), QStringLiteral("B.MP4"), 2, QStringLiteral("id"), QStringLiteral("p"));
        QCoro::waitFor(ledger.flush());
        // Once the blocker is gone, the next save writes A together with B, so nothing from the
        // failed save was dropped.
        QCOMPARE(LedgerFile::load(path).entries.size(), 2);
    }

    // --- several writers ---

    // Two ledger objects on one file, as two processes are: each wrote from a copy read before the other's write.
    void twoWritersKeepEveryRecord_data() {
        QTest::addColumn<bool>("sameFingerprint");
        QTest::addColumn<bool>("newerWritesFirst");
        QTest::newRow("different files") << false << false;
        QTest::newRow("one file twice, the newer written last") << true << false;
        QTest::newRow("one file twice, the newer written first") << true << true;
    }
    void twoWritersKeepEveryRecord() {
        QFETCH(bool, sameFingerprint);
        QFETCH(bool, newerWritesFirst);
        writeFile(ledgerPath(), ledgerJson(entryJson(fingerprintOf('z')), fingerprintOf('z')));
        Ledger first(ledgerPath());
        Ledger second(ledgerPath());
        QCoro::waitFor(first.waitUntilLoaded());
        QCoro::waitFor(second.waitUntilLoaded());
        const QString other = sameFingerprint ? fingerprintOf('a') : fingerprintOf('b');
        first.recordUpload(fingerprintOf('a'), QStringLiteral("A.MP4"), 1, QStringLiteral("older"),
                           QStringLiteral("p"));
        // The wait makes the second record's uploadedAt later than the first's. In the
        // same-fingerprint rows, that later time decides which record the file keeps.
        QTest::qWait(5); // the second record is the newer one
        second.recordUpload(other, QStringLiteral("B.MP4"), 2, QStringLiteral("newer"), QStringLiteral("p"));
        // The row chooses the flush order. Each save merges into the file's current records
        // instead of replacing them with its own copy, so z and the other writer's record survive.
        QCoro::waitFor(newerWritesFirst ? second.flush() : first.flush());
        QCoro::waitFor(newerWritesFirst ? first.flush() : second.flush());

        const auto entries = LedgerFile::load(ledgerPath()).entries;
        QVERIFY(entries.contains(fingerprintOf('z')));
        // With the same fingerprint, the file holds z plus one record for a, which has the newer
        // cloudFileId whichever save came last. With different fingerprints it holds z, a and b,
        // each with its own id.
        QCOMPARE(entries.size(), sameFingerprint ? 2 : 3);
        QCOMPARE(entries.value(other).cloudFileId, QStringLiteral("newer"));
        if (!sameFingerprint)
            QCOMPARE(entries.value(fingerprintOf('a')).cloudFileId, QStringLiteral("older"));
    }

    // A record written by another process shows here without a restart.
    void recordOfAnotherWriterIsTakenIn() {
        writeFile(ledgerPath(), ledgerJson(entryJson(fingerprintOf('z')), fingerprintOf('z')));
        Ledger running(ledgerPath());
        QCoro::waitFor(running.waitUntilLoaded());
        QSignalSpy changed(&running, &Ledger::entriesChanged);
        {
            // The second ledger is destroyed at the block's end, and its destructor writes the
            // pending record, as destructorWritesPendingRecords shows.
            Ledger cli(ledgerPath());
            cli.recordUpload(fingerprintOf('c'), QStringLiteral("C.MP4"), 3, QStringLiteral("id"), QStringLiteral("p"));
        }
        // The running ledger must pick the record up by itself within five seconds, with no
        // refresh() call, while keeping its earlier record z.
        QTRY_VERIFY_WITH_TIMEOUT(running.isUploaded(QStringLiteral("C.MP4"), 3), 5000);
        QVERIFY(!changed.isEmpty());
        QVERIFY(running.isUploaded(fingerprintOf('z')));
    }

    // A check found the copy gone: the record stays, marked, and no longer counts, in this process and in another
    // that wrote the record before; the mark survives that writer's next save; a new upload counts again.
    void markedRecordNoLongerCounts() {
        Ledger ledger(ledgerPath());
        Ledger other(ledgerPath());
        QCoro::waitFor(ledger.waitUntilLoaded());
        QCoro::waitFor(other.waitUntilLoaded());
        other.recordUpload(fingerprintOf('a'), QStringLiteral("A.MP4"), 1, QStringLiteral("id"), QStringLiteral("p"));
        QCoro::waitFor(other.flush());
        // refresh() brings other's record into ledger.
        QCoro::waitFor(ledger.refresh());
        QVERIFY(ledger.isUploaded(fingerprintOf('a')));

        // Marking sets cloudCopyMissingAt and removes the record from both lookups, while getEntry
        // still returns it.
        ledger.markCloudCopyMissing(fingerprintOf('a'));
        QVERIFY(!ledger.isUploaded(fingerprintOf('a')));
        QVERIFY(!ledger.isUploaded(QStringLiteral("A.MP4"), 1));
        QVERIFY(ledger.getEntry(fingerprintOf('a'))->cloudCopyMissingAt);
        // ledger's mark is on disk before other saves, so other's merge has to take in the mark
        // over its own unmarked copy.
        QCoro::waitFor(ledger.flush());
        other.recordUpload(fingerprintOf('b'), QStringLiteral("B.MP4"), 2, QStringLiteral("id"), QStringLiteral("p"));
        QCoro::waitFor(other.flush());
        QVERIFY(!other.isUploaded(fingerprintOf('a')));
        QVERIFY(LedgerFile::load(ledgerPath()).entries.value(fingerprintOf('a')).cloudCopyMissingAt);

        // Recording the same fingerprint again is a new upload. The fresh record carries no mark
        // and counts again, here and, after a refresh, in ledger.
        other.recordUpload(fingerprintOf('a'), QStringLiteral("A.MP4"), 1, QStringLiteral("id2"), QStringLiteral("p"));
        QVERIFY(other.isUploaded(fingerprintOf('a')));
        QCoro::waitFor(other.flush());
        QCoro::waitFor(ledger.refresh());
        QVERIFY(ledger.isUploaded(QStringLiteral("A.MP4"), 1));
    }

    // Records count for the account that made them and for records that name none; with no account known, all do.
    void recordsCountForTheirAccount() {
        Ledger ledger(ledgerPath());
        ledger.setAccountId(QStringLiteral("me")); // before the load: applied when it arrives
        QCoro::waitFor(ledger.waitUntilLoaded());
        const QDateTime none;
        // The last argument is the account that made the record. The record for c names none.
        ledger.recordUpload(fingerprintOf('a'), QStringLiteral("A.MP4"), 1, "id", "p", std::nullopt, std::nullopt,
                            "me");
        ledger.recordUpload(fingerprintOf('b'), QStringLiteral("B.MP4"), 2, "id", "p", std::nullopt, std::nullopt,
                            "you");
        ledger.recordUpload(fingerprintOf('c'), QStringLiteral("C.MP4"), 3, "id", "p");
        // With account "me" set, me's record counts, you's does not, and the record naming no
        // account counts.
        QCOMPARE(QList<bool>({ledger.isUploaded(fingerprintOf('a')), ledger.isUploaded(fingerprintOf('b')),
                              ledger.isUploaded(fingerprintOf('c'))}),
                 QList<bool>({true, false, true}));
        // The default QDateTime means an unknown time, which these untimed records match. B.MP4 is
        // found only as another account's upload.
        QVERIFY(!ledger.isUploaded(QStringLiteral("B.MP4"), 2, none));
        QVERIFY(ledger.isUploadedWithAnotherAccount(QStringLiteral("B.MP4"), 2, none));
        QVERIFY(!ledger.isUploadedWithAnotherAccount(QStringLiteral("A.MP4"), 1, none));
        // An empty account id lets every record count, so B no longer belongs to another account.
        ledger.setAccountId(QString());
        QVERIFY(ledger.isUploaded(QStringLiteral("B.MP4"), 2, none));
        QVERIFY(!ledger.isUploadedWithAnotherAccount(QStringLiteral("B.MP4"), 2, none));
        QCoro::waitFor(ledger.flush());
        // Changing the account alters only lookups, and the stored accountId stays as recorded.
        QCOMPARE(LedgerFile::load(ledgerPath()).entries.value(fingerprintOf('b')).accountId, QStringLiteral("you"));
    }

    // Another process holds the lock for long: the write gives up with a reason, keeps the record and tries again.
    void lockHeldElsewhereKeepsRecordsAndRetries() {
        // A 200 ms wait makes the save give up quickly while the lock is held. The guard restores
        // the default even if a check fails.
        SharedFileLock::setDefaultWaitForTesting(std::chrono::milliseconds(200));
        const auto restore = qScopeGuard([] { SharedFileLock::setDefaultWaitForTesting(SharedFileLock::defaultWait); });
        SharedFileLock held = SharedFileLock::forFile(ledgerPath());
        // The lock is taken on the ledger's path before the Ledger exists, so its first save finds
        // it held.
        QVERIFY(held.lock());
        Ledger ledger(ledgerPath());
        QSignalSpy saves(&ledger, &Ledger::saveFinished);
        ledger.recordUpload(fingerprintOf('a'), QStringLiteral("A.MP4"), 1, QStringLiteral("id"), QStringLiteral("p"));
        QCoro::waitFor(ledger.flush());
        QCOMPARE(saves.size(), 1);
        QCOMPARE(saves.first().first().toBool(), false);
        // The error text names the file. No file is created, because the write never got the lock.
        QVERIFY(ledger.lastSaveError().contains(QStringLiteral("ledger.json")));
        QVERIFY(ledger.isUploaded(fingerprintOf('a')));
        QVERIFY(!QFile::exists(ledgerPath()));

        held.unlock();
        // After unlocking, no flush is called: the ledger has to retry by itself within ten
        // seconds and then clear its error.
        QTRY_VERIFY_WITH_TIMEOUT(LedgerFile::load(ledgerPath()).entries.contains(fingerprintOf('a')), 10000);
        QTRY_VERIFY(ledger.lastSaveError().isEmpty());
    }

    void defaultPathIsInTheApplicationFolder() {
        TestEnvironment env;
        // The default path is compared with the folder TestEnvironment reports.
        QCOMPARE(Ledger::defaultFilePath(), env.applicationFolder() + QStringLiteral("/ledger.json"));
    }
};

QTEST_GUILESS_MAIN(TestLedger)
#include "TestLedger.moc"
