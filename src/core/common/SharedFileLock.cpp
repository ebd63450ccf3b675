#include "common/SharedFileLock.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>

namespace {

std::atomic<qint64> defaultWaitMs{SharedFileLock::defaultWait.count()};

} // namespace

SharedFileLock SharedFileLock::forFile(const QString& dataFilePath) {
    const QFileInfo info(dataFilePath);
    return SharedFileLock(info.absolutePath(), info.fileName());
}

SharedFileLock::SharedFileLock(const QString& folder, const QString& name)
    : m_path(folder + QStringLiteral("/locks/") + name + QStringLiteral(".lock")) {}

SharedFileLock::~SharedFileLock() = default;

bool SharedFileLock::lock(std::chrono::milliseconds wait) {
    if (isLocked())
        return true;
    if (wait == defaultWait)
        wait = std::chrono::milliseconds(defaultWaitMs.load());
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    m_file = std::make_unique<QLockFile>(m_path);
    // Age alone never makes a lock stale: an upload may hold its file's lock for hours. A lock whose owner process
    // is gone is recovered by QLockFile all the same.
    m_file->setStaleLockTime(std::chrono::milliseconds(0));
    return m_file->tryLock(wait);
}

void SharedFileLock::unlock() {
    if (m_file)
        m_file->unlock();
    m_file.reset();
}

void SharedFileLock::setDefaultWaitForTesting(std::chrono::milliseconds wait) {
    defaultWaitMs = wait.count();
}
