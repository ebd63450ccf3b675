#pragma once

#include <QCoro/QCoroTask>
#include <QLockFile>
#include <QString>

#include <chrono>
#include <memory>

// An advisory lock shared by every process using the application folder, kept as "locks/<name>.lock" (owner-only)
// next to the data it guards. A lock whose owner is not alive is taken over at once: its process id is gone, or it
// is empty or unreadable (a power loss), or it names this very process (a pid reused after a kill), and in each case
// no process holds the file's system lock, which every live holder keeps. A lock held by a live process is never
// broken, however old. Held until unlock() or destruction.
class SharedFileLock {
public:
    // How long a writer waits for another process's read-merge-write before it gives up.
    static constexpr std::chrono::milliseconds defaultWait{10000};

    // The lock guarding the data file at dataFilePath.
    static SharedFileLock forFile(const QString& dataFilePath);
    // A lock of its own name in `folder`'s locks folder.
    SharedFileLock(const QString& folder, const QString& name);
    SharedFileLock(SharedFileLock&&) noexcept = default;
    SharedFileLock& operator=(SharedFileLock&&) noexcept = default;
    ~SharedFileLock();

    // Waits at most `wait`; false when another holder kept it that long or the lock file cannot be made.
    bool lock(std::chrono::milliseconds wait = defaultWait);
    bool tryLock() { return lock(std::chrono::milliseconds(0)); }
    // As lock(), without blocking the event loop while it waits; the object must outlive the task.
    QCoro::Task<bool> lockWithoutBlocking(std::chrono::milliseconds wait = defaultWait);
    void unlock();
    bool isLocked() const { return m_file && m_file->isLocked(); }
    // After a failed lock(): true when another live holder has it, false when the lock file could not be made.
    bool isHeldElsewhere() const { return m_file && m_file->error() == QLockFile::LockFailedError; }
    QString lockFilePath() const { return m_path; }

    // After a failed lock(), why.
    enum class Failure { none, heldElsewhere, diskFull, notWritable, other };
    Failure failure() const;
    // The live holder, "PID 1234, tidemark-cli", or empty when it cannot be read.
    QString holderDescription() const;
    // What stands in the way of changing the data file `fileName`, in the words of the app's other file messages.
    static QString describeFailure(Failure failure, const QString& holder, const QString& fileName);

    // Removes the lock files in `folder`'s locks folder whose names start with `prefix` and whose owners are gone
    // (killed uploads leave theirs behind). Returns how many went.
    static int removeOwnerless(const QString& folder, const QString& prefix);

    // Tests make writers give up sooner; applies to every later lock(defaultWait).
    static void setDefaultWaitForTesting(std::chrono::milliseconds wait);

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_file;
};
