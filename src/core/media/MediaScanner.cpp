#include "media/MediaScanner.h"

#include <QCoro/QCoroFuture>
#include <QElapsedTimer>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Far deeper than any camera writes; keeps the open folders of one walk bounded.
constexpr int maximumDepth = 64;

QSet<QString> makeSet(std::initializer_list<const char*> members) {
    QSet<QString> set;
    for (const char* member : members)
        set.insert(QString::fromLatin1(member));
    return set;
}

// Folders the desktop shows as a single document; their content is not media of the card.
bool isPackageName(const QString& name) {
    static const QStringList suffixes = {QStringLiteral(".app"),           QStringLiteral(".bundle"),
                                         QStringLiteral(".framework"),     QStringLiteral(".plugin"),
                                         QStringLiteral(".photoslibrary"), QStringLiteral(".fcpbundle")};
    return std::any_of(suffixes.cbegin(), suffixes.cend(),
                       [&](const QString& suffix) { return name.endsWith(suffix, Qt::CaseInsensitive); });
}

QString lowerCaseExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : name.mid(dot + 1).toLower();
}

// The first set that holds the extension decides.
std::optional<MediaKind> kindForExtension(const QString& extension) {
    if (MediaScanner::allowedVideoExtensions().contains(extension))
        return MediaKind::video;
    if (MediaScanner::allowedRawExtensions().contains(extension))
        return MediaKind::rawPhoto;
    if (MediaScanner::allowedPhotoExtensions().contains(extension))
        return MediaKind::jpegPhoto;
    if (MediaScanner::allowedAudioExtensions().contains(extension))
        return MediaKind::audioTrack;
    if (MediaScanner::allowedSubtitleExtensions().contains(extension))
        return MediaKind::subtitleMeta;
    return std::nullopt;
}

QDateTime fromTimestamp(const statx_timestamp& t) {
    return QDateTime::fromMSecsSinceEpoch(qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000, Qt::UTC);
}

class Walk {
public:
    explicit Walk(qint64 minVideoSizeBytes) : m_minVideoSizeBytes(minVideoSizeBytes) {}

    // None when the folder cannot be opened.
    std::optional<ScanResult> run(const QString& dcimPath) {
        // A linked DCIM would lead the walk off the card.
        const int fd = ::open(QFile::encodeName(dcimPath).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        walkFolder(fd, dcimPath, true, 0);
        return std::move(m_result);
    }

private:
    struct Entry {
        QByteArray name;
        unsigned char type;
    };

    // Takes ownership of fd.
    void walkFolder(int fd, const QString& path, bool pathRepresentable, int depth) {
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        // Listed first, then handled, so that the folder's descriptor is the only thing kept open while descending.
        std::vector<Entry> entries;
        errno = 0;
        while (const dirent* d = ::readdir(dir)) {
            // Hidden entries, "." and ".." included, are skipped without counting, like the "._" files of FAT cards.
            if (d->d_name[0] == '.')
                continue;
            entries.push_back({QByteArray(d->d_name), d->d_type});
        }
        for (const Entry& entry : entries)
            handleEntry(dirfd(dir), path, pathRepresentable, depth, entry);
        ::closedir(dir);
    }

    void handleEntry(int parentFd, const QString& parentPath, bool parentRepresentable, int depth, const Entry& entry) {
        // Links are never followed and never become items; nothing in them is counted.
        if (entry.type == DT_LNK)
            return;
        const QString name = QFile::decodeName(entry.name);
        // A name that does not come back to the same bytes cannot be opened again through its path.
        const bool representable = parentRepresentable && QFile::encodeName(name) == entry.name;

        if (entry.type == DT_DIR) {
            descend(parentFd, parentPath, representable, depth, entry.name, name);
            return;
        }
        struct statx info {};
        if (::statx(parentFd, entry.name.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                    STATX_TYPE | STATX_SIZE | STATX_BTIME | STATX_MTIME, &info) != 0)
            return; // gone or unreadable since the listing: nothing counted
        if (S_ISDIR(info.stx_mode)) {
            descend(parentFd, parentPath, representable, depth, entry.name, name);
            return;
        }
        if (!S_ISREG(info.stx_mode))
            return;
        if (!representable) {
            ++m_result.ignoredCount;
            return;
        }
        const qint64 size = (info.stx_mask & STATX_SIZE) ? qint64(info.stx_size) : 0;
        const QString extension = lowerCaseExtension(name);
        if (MediaScanner::blacklistedExtensions().contains(extension)) {
            ++m_result.ignoredCount;
            m_result.ignoredSizeBytes += size;
            return;
        }
        const std::optional<MediaKind> kind = kindForExtension(extension);
        if (!kind) {
            ++m_result.ignoredCount;
            return;
        }

        ScannedMediaItem item;
        item.filename = name;
        item.fileURL = QUrl::fromLocalFile(parentPath + QLatin1Char('/') + name);
        item.sizeBytes = size;
        if (auto date = MediaScanner::parseDateFromFilename(name))
            item.creationDate = *date;
        else if (info.stx_mask & STATX_BTIME)
            item.creationDate = fromTimestamp(info.stx_btime);
        else if (info.stx_mask & STATX_MTIME)
            item.creationDate = fromTimestamp(info.stx_mtime);
        else
            item.creationDate = QDateTime::currentDateTimeUtc();
        if (info.stx_mask & STATX_MTIME)
            item.modificationDate = fromTimestamp(info.stx_mtime);
        item.kind = *kind;
        item.isCorrupt = size < 1;
        item.isJunk = size < 1 || (*kind == MediaKind::video && size < m_minVideoSizeBytes);
        item.isSelected = !item.isJunk;
        if (item.isJunk) {
            ++m_result.junkCount;
            m_result.junkSizeBytes += size;
        }
        m_result.totalSizeBytes += size;
        m_result.items.append(std::move(item));
    }

    void descend(int parentFd, const QString& parentPath, bool representable, int depth, const QByteArray& rawName,
                 const QString& name) {
        if (isPackageName(name) || depth + 1 > maximumDepth)
            return;
        // O_NOFOLLOW: a folder swapped for a link after the listing is not entered.
        const int fd = ::openat(parentFd, rawName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        walkFolder(fd, parentPath + QLatin1Char('/') + name, representable, depth + 1);
    }

    qint64 m_minVideoSizeBytes;
    ScanResult m_result;
};

// Walks everything under DCIM, hidden entries and packages included, and keeps the files a scan would not take.
class UncoveredWalk {
public:
    QList<UncoveredFile> run(const QString& dcimPath) {
        const int fd = ::open(QFile::encodeName(dcimPath).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0)
            walkFolder(fd, dcimPath, true, 0);
        return std::move(m_found);
    }

private:
    // Each level keeps one folder open; far below the descriptor limit.
    static constexpr int deepestWalked = 512;

    // Takes ownership of fd. `covered`: a scan enters this folder (not hidden, not a package, not too deep, its path
    // valid in the system's encoding).
    void walkFolder(int fd, const QString& path, bool covered, int depth) {
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        std::vector<QByteArray> names;
        while (const dirent* d = ::readdir(dir)) {
            const QByteArray name(d->d_name);
            if (name != "." && name != "..")
                names.push_back(name);
        }
        for (const QByteArray& raw : names) {
            struct statx info {};
            if (::statx(dirfd(dir), raw.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_SIZE,
                        &info) != 0)
                continue;
            const QString name = QFile::decodeName(raw);
            const bool valid = QFile::encodeName(name) == raw;
            const bool hidden = raw.startsWith('.');
            if (S_ISDIR(info.stx_mode)) {
                if (depth + 1 > deepestWalked)
                    continue;
                const int child =
                    ::openat(dirfd(dir), raw.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child >= 0)
                    walkFolder(child, path + QLatin1Char('/') + name,
                               covered && valid && !hidden && !isPackageName(name) && depth + 1 <= maximumDepth,
                               depth + 1);
                continue;
            }
            // Links hold nothing of their own; empty files nothing at all.
            if (!S_ISREG(info.stx_mode) || info.stx_size == 0)
                continue;
            const QString extension = lowerCaseExtension(name);
            // Proxies the camera derives from its media, and other systems' metadata files.
            if (MediaScanner::blacklistedExtensions().contains(extension) || raw.startsWith("._"))
                continue;
            if (covered && valid && !hidden && kindForExtension(extension))
                continue;
            m_found.append({path + QLatin1Char('/') + name, qint64(info.stx_size)});
        }
        ::closedir(dir);
    }

    QList<UncoveredFile> m_found;
};

} // namespace

QCoro::Task<QList<UncoveredFile>> MediaScanner::findUncoveredFiles(QUrl dcimURL) const {
    const QString path = dcimURL.toLocalFile();
    QFuture<QList<UncoveredFile>> future = QtConcurrent::run([path] { return findUncoveredFilesBlocking(path); });
    co_return co_await future;
}

QList<UncoveredFile> MediaScanner::findUncoveredFilesBlocking(const QString& dcimPath) {
    QString path = dcimPath;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty())
        return {};
    QList<UncoveredFile> found = UncoveredWalk().run(path);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return found;
}

const QSet<QString>& MediaScanner::allowedVideoExtensions() {
    static const QSet<QString> set = makeSet({"mp4", "mov", "osv"});
    return set;
}

const QSet<QString>& MediaScanner::allowedRawExtensions() {
    static const QSet<QString> set = makeSet({"dng"});
    return set;
}

const QSet<QString>& MediaScanner::allowedPhotoExtensions() {
    static const QSet<QString> set = makeSet({"jpg", "jpeg"});
    return set;
}

const QSet<QString>& MediaScanner::allowedAudioExtensions() {
    static const QSet<QString> set = makeSet({"wav"});
    return set;
}

const QSet<QString>& MediaScanner::allowedSubtitleExtensions() {
    static const QSet<QString> set = makeSet({"srt"});
    return set;
}

const QSet<QString>& MediaScanner::blacklistedExtensions() {
    static const QSet<QString> set = makeSet({"lrf", "thm"});
    return set;
}

QCoro::Task<ScanResult> MediaScanner::scan(QUrl dcimURL, qint64 minVideoSizeBytes) const {
    const QString path = dcimURL.toLocalFile();
    // Started in its own statement: g++ 12 destroys a lambda built inside a co_await expression twice.
    QFuture<ScanResult> future =
        QtConcurrent::run([path, minVideoSizeBytes] { return scanBlocking(path, minVideoSizeBytes); });
    co_return co_await future;
}

ScanResult MediaScanner::scanBlocking(const QString& dcimPath, qint64 minVideoSizeBytes) {
    QElapsedTimer timer;
    timer.start();
    QString path = dcimPath;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty())
        return ScanResult::empty();
    Walk walk(minVideoSizeBytes);
    std::optional<ScanResult> walked = walk.run(path);
    if (!walked)
        return ScanResult::empty();
    ScanResult result = std::move(*walked);
    std::stable_sort(
        result.items.begin(), result.items.end(),
        [](const ScannedMediaItem& a, const ScannedMediaItem& b) { return a.creationDate > b.creationDate; });
    result.scanDurationSeconds = double(timer.nsecsElapsed()) / 1e9;
    return result;
}

std::optional<QDateTime> MediaScanner::parseDateFromFilename(const QString& filename) {
    const qsizetype first = filename.indexOf(QLatin1Char('_'));
    if (first < 0)
        return std::nullopt;
    const qsizetype second = filename.indexOf(QLatin1Char('_'), first + 1);
    const QStringView stamp = QStringView(filename).mid(first + 1, (second < 0 ? filename.size() : second) - first - 1);
    if (stamp.size() != 14)
        return std::nullopt;
    // Read by hand: QDateTime::fromString costs more than the rest of the walk together.
    int digits[14];
    for (int i = 0; i < 14; ++i) {
        const char16_t c = stamp[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        digits[i] = c - u'0';
    }
    const auto number = [&](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i)
            value = value * 10 + digits[i];
        return value;
    };
    const QDate date(number(0, 4), number(4, 2), number(6, 2));
    const QTime time(number(8, 2), number(10, 2), number(12, 2));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Cameras write their local clock; the date is read in this machine's time zone.
    const QDateTime local(date, time, Qt::LocalTime);
    if (!local.isValid())
        return std::nullopt;
    return local.toUTC();
}
