/*
 * Wraps QLockFile with a path under a "locks" folder, owner-only permissions, no age-based
 * staleness and a polling wait. lock() creates the folder, then loops over non-blocking tries,
 * removing ownerless lock files through StaleLockFile and sleeping in short steps until the
 * deadline. lockWithoutBlocking repeats tryLock with co_await sleeps instead. failure() and
 * holderDescription() read the QLockFile left by the last attempt, which unlock() discards.
 */
#include "common/SharedFileLock.h"

#include <QCoreApplication>

#include "platform/StaleLockFile.h"

#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QSysInfo>
#include <QThread>

#include <atomic>

namespace {

// Atomic so a test can change it while locks on other threads read it; only calls passing exactly
// defaultWait use it.
std::atomic<qint64> defaultWaitMs{SharedFileLock::defaultWait.count()};
constexpr qint64 pollIntervalMs = 50;

} // namespace

// Data file /a/b/data.json gives /a/b/locks/data.json.lock.
SharedFileLock SharedFileLock::forFile(const QString& dataFilePath) {
    const QFileInfo info(dataFilePath);
    return SharedFileLock(info.absolutePath(), info.fileName());
}

SharedFileLock::SharedFileLock(const QString& folder, const QString& name)
    : m_path(folder + QStringLiteral("/locks/") + name + QStringLiteral(".lock")) {}

SharedFileLock::~SharedFileLock() = default;

bool SharedFileLock::lock(std::chrono::milliseconds wait) {
    // Returning early keeps the held QLockFile, which a new one below would replace.
    if (isLocked())
        return true;
    // Compared by value, so an explicit 10000 ms is also replaced by the test setting.
    if (wait == defaultWait)
        wait = std::chrono::milliseconds(defaultWaitMs.load());
    const QString folder = QFileInfo(m_path).absolutePath();
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A fresh QLockFile per attempt drops the error state of an earlier failure.
    m_file = std::make_unique<QLockFile>(m_path);
    // Age alone never makes a lock stale: an upload may hold its file's lock for hours. A lock whose owner process
    // is gone is recovered by QLockFile all the same; one it cannot read is recovered here.
    m_file->setStaleLockTime(std::chrono::milliseconds(0));
    const QDeadlineTimer deadline(wait);
    for (;;) {
        // Each try is non-blocking; the loop waits on its own so ownerless files can be removed
        // between tries.
        if (m_file->tryLock(std::chrono::milliseconds(0))) {
            QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            return true;
        }
        // Permission and unknown errors do not pass with waiting, so they end the attempt at once.
        if (m_file->error() != QLockFile::LockFailedError)
            return false;
        // A removed lock is retried at once, without sleeping.
        if (StaleLockFile::removeIfOwnerless(m_path))
            continue;
        // remainingTime() is -1 for a deadline that never expires and 0 once expired; with a zero
        // wait (tryLock), the first failed try returns here.
        const qint64 remaining = deadline.remainingTime();
        if (remaining == 0)
            return false;
        // Never sleeps past the deadline: with 30 ms left, it sleeps 30 ms, not 50.
        QThread::msleep(remaining < 0 ? pollIntervalMs : std::min<qint64>(remaining, pollIntervalMs));
    }
}

SharedFileLock::Failure SharedFileLock::failure() const {
    if (!m_file)
        return Failure::none;
    switch (m_file->error()) {
    case QLockFile::NoError:
        return Failure::none;
    case QLockFile::LockFailedError:
        return Failure::heldElsewhere;
    case QLockFile::PermissionError:
        return Failure::notWritable;
    case QLockFile::UnknownError:
        break;
    }
    // The locks folder itself may be missing because it could not be made.
    QString folder = QFileInfo(m_path).absolutePath();
    // Climbs to the nearest existing ancestor so QStorageInfo gets a real path; it stops at "/".
    while (!QFileInfo(folder).isDir() && folder.size() > 1)
        folder = QFileInfo(folder).absolutePath();
    const QStorageInfo storage(folder);
    if (storage.isValid() && storage.isReadOnly())
        return Failure::notWritable;
    // Zero free bytes is reported as a full disk.
    if (storage.isValid() && storage.bytesAvailable() == 0)
        return Failure::diskFull;
    return Failure::other;
}

QString SharedFileLock::holderDescription() const {
    if (!m_file)
        return {};
    qint64 pid = 0;
    QString host;
    QString app;
    // Unreadable lock info gives an empty text, which describeFailure words without a holder.
    if (!m_file->getLockInfo(&pid, &host, &app))
        return {};
    QString text = QStringLiteral("PID %1").arg(pid);
    if (!app.isEmpty())
        text += QStringLiteral(", ") + app;
    // The host is added only when it differs from this machine's name.
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        text += QStringLiteral(" @ %1").arg(host);
    return text;
}

QString SharedFileLock::describeFailure(Failure failure, const QString& holder, const QString& fileName) {
    switch (failure) {
    case Failure::heldElsewhere:
        //: %1 is a file name, %2 the process holding it
        return holder.isEmpty()
                   ? QCoreApplication::translate("SharedFileLock", "%1 is in use by another process").arg(fileName)
                   : QCoreApplication::translate("SharedFileLock", "%1 is in use by another process (%2)")
                         .arg(fileName, holder);
    case Failure::diskFull:
        return QCoreApplication::translate("SharedFileLock", "The disk is full: cannot write %1").arg(fileName);
    case Failure::notWritable:
        return QCoreApplication::translate("SharedFileLock",
                                           "The application folder is read-only or not writable: cannot write %1")
            .arg(fileName);
    case Failure::none:
    case Failure::other:
        break;
    }
    return QCoreApplication::translate("SharedFileLock", "Cannot write %1").arg(fileName);
}

int SharedFileLock::removeOwnerless(const QString& folder, const QString& prefix) {
    const QDir locks(folder + QStringLiteral("/locks"));
    int removed = 0;
    // QDir::Hidden also lists lock files whose names start with a dot.
    const QStringList names = locks.entryList({prefix + QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        // Taking a lock removes what a dead owner left; giving it back removes the file.
        SharedFileLock lock(folder, name.chopped(5));
        // A lock held by a live process fails tryLock and is left alone.
        if (lock.tryLock()) {
            lock.unlock();
            ++removed;
        }
    }
    return removed;
}

QCoro::Task<bool> SharedFileLock::lockWithoutBlocking(std::chrono::milliseconds wait) {
    if (wait == defaultWait)
        wait = std::chrono::milliseconds(defaultWaitMs.load());
    const QDeadlineTimer deadline(wait);
    // Unlike lock(), any failure, not only a lock held elsewhere, is retried until the deadline,
    // and the event loop runs during each sleep.
    while (!tryLock()) {
        if (deadline.hasExpired())
            co_return false;
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    }
    co_return true;
}

void SharedFileLock::unlock() {
    // Resetting the pointer afterwards makes isLocked() and failure() report nothing.
    if (m_file)
        m_file->unlock();
    m_file.reset();
}

void SharedFileLock::setDefaultWaitForTesting(std::chrono::milliseconds wait) {
    defaultWaitMs = wait.count();
}
