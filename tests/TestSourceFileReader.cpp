#include "support/AwaitTask.h"
#include "support/SampleFiles.h"
#include "upload/SourceFileReader.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The reader hands out chunk buffers it uses again later; a chunk still held (being sent) must never be overwritten
// by a later read, and the digest must cover the file once, in order, whatever the pattern of reads.
class TestSourceFileReader : public QObject {
    Q_OBJECT

    static constexpr qint64 chunk = 1024 * 1024;

    QTemporaryDir m_dir;
    QString m_path;
    QByteArray m_content;

    QByteArray expected(qint64 offset, qint64 length) const { return m_content.mid(offset, length); }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("clip.MP4"));
        SampleFiles::write(m_path, 5 * chunk + 123);
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_content = file.readAll();
    }

    void heldChunksStayIntact() {
        SourceFileReader reader(m_path, m_content.size());
        QVERIFY(awaitTask(reader.open()));
        // More chunks held at once than the reader keeps buffers for, read plainly and through prefetches.
        QList<QByteArray> held;
        held.append(awaitTask(reader.read(0, chunk)));
        reader.prefetch(chunk, chunk);
        held.append(awaitTask(reader.read(chunk, chunk)));
        held.append(awaitTask(reader.read(2 * chunk, chunk)));
        for (int i = 0; i < held.size(); ++i)
            QVERIFY2(held[i] == expected(i * chunk, chunk), qPrintable(QStringLiteral("chunk %1").arg(i)));

        // Dropped chunks free their buffers for the next reads; the one still held keeps its bytes.
        const QByteArray kept = held.takeLast();
        held.clear();
        reader.prefetch(3 * chunk, chunk);
        const QByteArray fourth = awaitTask(reader.read(3 * chunk, chunk));
        reader.prefetch(4 * chunk, m_content.size() - 4 * chunk);
        const QByteArray last = awaitTask(reader.read(4 * chunk, m_content.size() - 4 * chunk));
        QVERIFY(kept == expected(2 * chunk, chunk));
        QVERIFY(fourth == expected(3 * chunk, chunk));
        QVERIFY(last == expected(4 * chunk, m_content.size() - 4 * chunk));
        QCOMPARE(reader.md5Hex(),
                 QString::fromLatin1(QCryptographicHash::hash(m_content, QCryptographicHash::Md5).toHex()));
    }

    void rereadAfterPartialAcceptanceHashesOnce() {
        // The server kept half of the second chunk: the prefetched third chunk is dropped and the rest re-read.
        SourceFileReader reader(m_path, m_content.size());
        QVERIFY(awaitTask(reader.open()));
        const QByteArray first = awaitTask(reader.read(0, 2 * chunk));
        reader.prefetch(2 * chunk, 2 * chunk);
        const QByteArray again = awaitTask(reader.read(chunk, 2 * chunk));
        QVERIFY(first == expected(0, 2 * chunk));
        QVERIFY(again == expected(chunk, 2 * chunk));
        awaitTask(reader.hashUpTo(m_content.size()));
        QCOMPARE(reader.md5Hex(),
                 QString::fromLatin1(QCryptographicHash::hash(m_content, QCryptographicHash::Md5).toHex()));
    }

    // A resumed upload hashes what Drive already holds on the side: the first chunk is read without waiting for
    // it, and the digest still covers the whole file, in order, whether the side job is overtaken or catches up.
    void prefixHashedAlongside_data() {
        QTest::addColumn<qint64>("prefix");
        QTest::addColumn<bool>("catchUpFirst");
        QTest::newRow("reads overtake the hash") << qint64(256) * chunk << false;
        QTest::newRow("hash done before the reads") << 2 * chunk << true;
        QTest::newRow("reader gone mid-hash") << qint64(256) * chunk << false;
    }
    void prefixHashedAlongside() {
        QFETCH(qint64, prefix);
        QFETCH(bool, catchUpFirst);
        // Zeros (sparse) up to the prefix, then real bytes.
        const QString path = m_dir.filePath(QStringLiteral("resumed.MP4"));
        const qint64 size = prefix + 3 * chunk + 77;
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(file.resize(prefix));
            QVERIFY(file.seek(prefix));
            QCOMPARE(file.write(m_content.left(size - prefix)), size - prefix);
        }
        auto reader = std::make_unique<SourceFileReader>(path, size);
        QVERIFY(awaitTask(reader->open()));
        reader->hashInBackgroundUpTo(prefix);
        if (catchUpFirst)
            QTRY_COMPARE_WITH_TIMEOUT(reader->hashedUpTo(), prefix, 10000);
        const QByteArray first = awaitTask(reader->read(prefix, chunk));
        QVERIFY(first == m_content.left(chunk));
        if (!catchUpFirst)
            QVERIFY2(reader->hashedUpTo() < prefix, "the first chunk waited for the prefix hash");
        if (QByteArray(QTest::currentDataTag()) == "reader gone mid-hash") {
            reader.reset(); // the side job stops on its own, touching nothing freed
            QTest::qWait(100);
            return;
        }
        reader->prefetch(prefix + chunk, chunk);
        QVERIFY(awaitTask(reader->read(prefix + chunk, chunk)) == m_content.mid(chunk, chunk));
        QVERIFY(awaitTask(reader->read(prefix + 2 * chunk, chunk + 77)) == m_content.mid(2 * chunk, chunk + 77));
        awaitTask(reader->hashUpTo(size));
        QCOMPARE(reader->hashedUpTo(), size);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCryptographicHash whole(QCryptographicHash::Md5);
        QVERIFY(whole.addData(&file));
        QCOMPARE(reader->md5Hex(), QString::fromLatin1(whole.result().toHex()));
    }
};

QTEST_GUILESS_MAIN(TestSourceFileReader)
#include "TestSourceFileReader.moc"
