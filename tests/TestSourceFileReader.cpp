#include "support/AwaitTask.h"
#include "support/SampleFiles.h"
#include "upload/SourceFileReader.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
};

QTEST_GUILESS_MAIN(TestSourceFileReader)
#include "TestSourceFileReader.moc"
