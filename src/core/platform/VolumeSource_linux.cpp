#include "platform/MountTable_linux.h"
#include "platform/VolumeSource.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* mountInfoPath = "/proc/self/mountinfo";

// Reads the whole table from an open mountinfo descriptor; none on a read error.
std::optional<QByteArray> readAll(int fd) {
    if (::lseek(fd, 0, SEEK_SET) < 0)
        return std::nullopt;
    QByteArray text;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return text;
        text.append(buffer, n);
    }
}

std::optional<QList<MountTable::Entry>> readVolumes(int fd, const QStringList& roots) {
    const std::optional<QByteArray> text = readAll(fd);
    if (!text)
        return std::nullopt;
    return MountTable::volumes(MountTable::parse(*text), roots);
}

// The kernel wakes poll() on /proc/self/mountinfo with POLLPRI whenever the mount table changes; the event
// loop's QSocketNotifier (exception type) does that poll, so no timer is needed.
class LinuxVolumeSource : public VolumeSource {
public:
    explicit LinuxVolumeSource(QStringList roots) : m_roots(std::move(roots)) {
        m_fd = ::open(mountInfoPath, O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            return;
        if (const auto current = readVolumes(m_fd, m_roots))
            m_known = *current;
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Exception, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { tableChanged(); });
    }

    ~LinuxVolumeSource() override {
        delete m_notifier;
        if (m_fd >= 0)
            ::close(m_fd);
    }

    std::optional<QStringList> mountedVolumes() const override {
        const int fd = ::open(mountInfoPath, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        const auto current = readVolumes(fd, m_roots);
        ::close(fd);
        if (!current)
            return std::nullopt;
        QStringList paths;
        for (const MountTable::Entry& entry : *current)
            paths.append(entry.mountPoint);
        return paths;
    }

private:
    void tableChanged() {
        const auto current = readVolumes(m_fd, m_roots);
        if (!current)
            return;
        QHash<QString, int> now;
        for (const MountTable::Entry& entry : *current)
            now.insert(entry.mountPoint, entry.mountId);
        QHash<QString, int> before;
        for (const MountTable::Entry& entry : std::as_const(m_known))
            before.insert(entry.mountPoint, entry.mountId);
        const QList<MountTable::Entry> previous = std::exchange(m_known, *current);

        // A different mount id at the same point is another mount over it, or a new one after an unmount.
        for (const MountTable::Entry& entry : previous) {
            if (now.value(entry.mountPoint, -1) != entry.mountId)
                Q_EMIT volumeUnmounted(entry.mountPoint);
        }
        for (const MountTable::Entry& entry : *current) {
            if (before.value(entry.mountPoint, -1) != entry.mountId)
                Q_EMIT volumeMounted(entry.mountPoint);
        }
    }

    QStringList m_roots;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QList<MountTable::Entry> m_known;
};

QStringList volumeRootsFromEnvironment() {
    QStringList roots;
    const QString value = qEnvironmentVariable("TIDEMARK_VOLUME_ROOTS");
    for (const QString& root : value.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // The mount table names canonical paths; a root given through a link must still match.
        const QString canonical = QFileInfo(root).canonicalFilePath();
        roots.append(canonical.isEmpty() ? QDir::cleanPath(root) : canonical);
    }
    return roots;
}

} // namespace

std::unique_ptr<VolumeSource> createVolumeSource() {
    return std::make_unique<LinuxVolumeSource>(volumeRootsFromEnvironment());
}
