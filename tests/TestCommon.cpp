/*
 * Covers shared helpers: conversion between QDateTime and seconds since the 2001 reference date,
 * SharedFileLock's handling of stale, live and impossible lock files, and the application folder
 * and endpoint URLs under test overrides. The lock tests write a lock file by hand at
 * folder/locks/data.lock, backdate it with utime, then let a SharedFileLock for that folder and
 * name decide whether to take it over. Cases needing flock(1) or a tmpfs mount skip themselves
 * where those are unavailable.
 */
#include "common/AppPaths.h"
#include "common/Endpoints.h"
#include "common/ReferenceDate.h"
#include "common/SharedFileLock.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>
#include <utime.h>

namespace {

// Kinds of lock file found at start; every kind but freshEmpty is written an hour old.
enum class Leftover { empty, garbage, deadProcess, thisProcess, liveHolder, freshEmpty };

// Writes content, then sets both access and modification times ageSeconds into the past, so
// age-based decisions can be tested without waiting. A failed check in here returns from this
// helper only, not from the calling test.
void writeLockFile(const QString& path, const QByteArray& content, qint64 ageSeconds) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    // time_t counts whole seconds since the Unix epoch; e.g. ageSeconds 3600 backdates the file by
    // one hour.
    const time_t when = time_t(QDateTime::currentSecsSinceEpoch() - ageSeconds);
    const utimbuf times{when, when};
    QCOMPARE(::utime(QFile::encodeName(path).constData(), &times), 0);
}

} // namespace

class TestCommon : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void referenceDate_data() {
        QTest::addColumn<QDateTime>("dateTime");
        QTest::addColumn<double>("seconds");
        // 2001-01-01 UTC is the zero point; the Unix epoch lies 978307200 s (11323 days) before
        // it.
        QTest::newRow("reference") << QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC) << 0.0;
        QTest::newRow("unix epoch") << QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC) << -978307200.0;
        // 2024-05-01 is 8521 days after the reference, 736214400 s, plus 43200 for noon and 0.5
        // for the 500 ms.
        QTest::newRow("fraction") << QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0, 500), Qt::UTC) << 736257600.5;
    }
    void referenceDate() {
        QFETCH(QDateTime, dateTime);
        QFETCH(double, seconds);
        // Both directions are compared exactly, so the conversion must keep milliseconds.
        QCOMPARE(ReferenceDate::secondsSinceReference(dateTime), seconds);
        QCOMPARE(ReferenceDate::fromSecondsSinceReference(seconds), dateTime);
    }

    // A lock file whose owner is not alive is taken over at once; one a live process holds never is.
    void lockLeftBehind_data() {
        QTest::addColumn<Leftover>("leftover");
        QTest::addColumn<bool>("takenOver");
        QTest::newRow("empty, after a power loss") << Leftover::empty << true;
        QTest::newRow("unreadable content") << Leftover::garbage << true;
        QTest::newRow("a process that is gone") << Leftover::deadProcess << true;
        QTest::newRow("this very process id, reused after a kill") << Leftover::thisProcess << true;
        QTest::newRow("held by a live process") << Leftover::liveHolder << false;
        QTest::newRow("empty but just made: its maker may be about to lock it") << Leftover::freshEmpty << false;
    }
    void lockLeftBehind() {
        QFETCH(Leftover, leftover);
        QFETCH(bool, takenOver);
        QTemporaryDir folder;
        // The path the SharedFileLock below is checked against.
        const QString path = folder.path() + QStringLiteral("/locks/data.lock");
        const QByteArray host = QSysInfo::machineHostName().toUtf8();
        // Declared outside the switch so the flock child outlives it and can be killed after the
        // checks.
        QProcess holder;
        switch (leftover) {
        case Leftover::empty:
            writeLockFile(path, {}, 3600);
            break;
        case Leftover::garbage:
            // Bytes that form no lock record.
            writeLockFile(path, "\xff\xfe not a lock\n", 3600);
            break;
        // A process that has already exited when its id is written.
        case Leftover::deadProcess: {
            QProcess gone;
            gone.start(QStringLiteral("true"), {});
            QVERIFY(gone.waitForFinished());
            // Record layout used throughout: process id, program name and host name, one per line.
            writeLockFile(path, QByteArray::number(gone.processId()) + "\ntrue\n" + host + "\n", 3600);
            break;
        }
        // The record names this process and its program, yet this process does not hold the lock,
        // so the record alone must not block the takeover.
        case Leftover::thisProcess:
            writeLockFile(path,
                          QByteArray::number(QCoreApplication::applicationPid()) + "\n" +
                              QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + "\n" + host +
                              "\n",
                          3600);
            break;
        case Leftover::liveHolder:
            if (QStandardPaths::findExecutable(QStringLiteral("flock")).isEmpty())
                QSKIP("flock(1) is not installed");
            QDir().mkpath(QFileInfo(path).absolutePath());
            // flock(1) creates the file, holds an exclusive lock on it while sleep 30 runs; the
            // poll below covers the moment before the file exists.
            holder.start(QStringLiteral("flock"),
                         {QStringLiteral("-x"), path, QStringLiteral("sleep"), QStringLiteral("30")});
            QVERIFY(holder.waitForStarted());
            QTRY_VERIFY(QFileInfo::exists(path));
            // The record goes into the locked file; flock locks are advisory, so the write is not
            // refused.
            writeLockFile(path, QByteArray::number(holder.processId()) + "\nflock\n" + host + "\n", 3600);
            break;
        case Leftover::freshEmpty:
            // Age 0: an empty file made just now must be left alone.
            writeLockFile(path, {}, 0);
            break;
        }

        SharedFileLock lock(folder.path(), QStringLiteral("data"));
        QCOMPARE(lock.tryLock(), takenOver);
        if (takenOver) {
            // A taken-over lock file must not be readable by group or others.
            QCOMPARE(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                     QFileDevice::Permissions());
        } else if (leftover == Leftover::liveHolder) {
            QCOMPARE(lock.failure(), SharedFileLock::Failure::heldElsewhere);
            // The description comes from the record: its process id and program name.
            QCOMPARE(lock.holderDescription(), QStringLiteral("PID %1, flock").arg(holder.processId()));
            // Ends the sleeping holder before the temporary folder is removed.
            holder.kill();
            holder.waitForFinished();
        }
    }

    // A lock that cannot be made is not "in use by another process".
    void lockCannotBeMade_data() {
        QTest::addColumn<QString>("mountOptions");
        QTest::addColumn<SharedFileLock::Failure>("failure");
        // A read-only tmpfs, or a 64 KiB one that is filled before locking.
        QTest::newRow("read-only folder") << QStringLiteral("ro,size=1m") << SharedFileLock::Failure::notWritable;
        QTest::newRow("full disk") << QStringLiteral("size=64k") << SharedFileLock::Failure::diskFull;
    }
    void lockCannotBeMade() {
        QFETCH(QString, mountOptions);
        QFETCH(SharedFileLock::Failure, failure);
        QTemporaryDir folder;
        const QString disk = folder.path() + QStringLiteral("/disk");
        QVERIFY(QDir().mkpath(disk));
        // execute gives the exit status, or a negative value if mount cannot run; any nonzero
        // result skips the row.
        if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", mountOptions, "tmpfs", disk}) != 0)
            QSKIP("mounting a file system needs root");
        // Lazy unmount on every exit path, failed checks included, so QTemporaryDir can remove the
        // folder afterwards.
        const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {"-l", disk}); });
        if (failure == SharedFileLock::Failure::diskFull) {
            // The locks folder is made while space remains, so only the lock file itself meets the
            // full disk.
            QVERIFY(QDir().mkpath(disk + QStringLiteral("/locks")));
            QFile filler(disk + QStringLiteral("/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            // Writes 4 KiB blocks until a short write or a failed flush shows the file system is
            // full.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }
        SharedFileLock lock(disk, QStringLiteral("data"));
        // tryLock must fail with the row's exact cause and not report another holder.
        QVERIFY(!lock.tryLock());
        QCOMPARE(lock.failure(), failure);
        QVERIFY(!lock.isHeldElsewhere());
        // The message for these causes, given an empty second argument, must not say the file is
        // in use.
        QVERIFY(!SharedFileLock::describeFailure(lock.failure(), {}, QStringLiteral("ledger.json")).contains("in use"));
    }

    void applicationFolderFollowsXdgDataHome() {
        TestEnvironment env;
        // AppPaths must resolve to the folder TestEnvironment sets up, and that folder must exist.
        QCOMPARE(AppPaths::applicationFolder(), env.applicationFolder());
        QVERIFY(QFileInfo(env.applicationFolder()).isDir());
    }

    void endpointsKeepPathsUnderAnOverride() {
        // The default token URL, with no override in place.
        QCOMPARE(Endpoints::tokenUrl().toString(), QStringLiteral("https://oauth2.googleapis.com/token"));
        // The override swaps scheme, host and port; each endpoint keeps its own path beneath it.
        Endpoints::overrideBaseUrlForTesting(QUrl(QStringLiteral("http://127.0.0.1:9000")));
        QCOMPARE(Endpoints::uploadFilesUrl().toString(), QStringLiteral("http://127.0.0.1:9000/upload/drive/v3/files"));
        QCOMPARE(Endpoints::authorizationUrl().toString(), QStringLiteral("http://127.0.0.1:9000/o/oauth2/v2/auth"));
        // An empty URL removes the override and the default host returns.
        Endpoints::overrideBaseUrlForTesting(QUrl());
        QCOMPARE(Endpoints::driveFilesUrl().toString(), QStringLiteral("https://www.googleapis.com/drive/v3/files"));
    }
};

QTEST_GUILESS_MAIN(TestCommon)
#include "TestCommon.moc"
