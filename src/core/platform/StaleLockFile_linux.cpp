#include "platform/StaleLockFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLockFile>
#include <QScopeGuard>
#include <QSysInfo>

#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A lock file younger than this may belong to a holder that has made it and not locked it yet.
constexpr qint64 freshSeconds = 2;

} // namespace

namespace StaleLockFile {

bool removeIfOwnerless(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat info {};
    if (::fstat(fd, &info) != 0 ||
        std::llabs(QDateTime::currentSecsSinceEpoch() - qint64(info.st_mtime)) < freshSeconds)
        return false;
    // Held by a live process.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return false;
    QLockFile reader(path);
    qint64 pid = 0;
    QString host;
    QString app;
    if (reader.getLockInfo(&pid, &host, &app)) {
        const bool ours =
            pid == QCoreApplication::applicationPid() && (host.isEmpty() || host == QSysInfo::machineHostName());
        if (!ours)
            return false;
    }
    // Removed while this process holds it, so no one can have taken it over in between.
    return ::unlink(name.constData()) == 0;
}

} // namespace StaleLockFile
