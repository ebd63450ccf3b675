/*
 * Turns the text of /proc/self/mountinfo into entries and picks the volume mount points from them,
 * without touching any mounted file system. parse splits each line on blanks and keeps the mount
 * id, the unescaped mount point and the file system type found after the lone "-" separator.
 * volumes then filters that list by path shape and location, folds repeated mounts at one point
 * into the last one, and finally drops network and automount types.
 */
#include "platform/MountTable_linux.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace MountTable {

namespace {

bool isOctalDigit(char c) {
    return c >= '0' && c <= '7';
}

// Network and automount file systems: reaching one whose server is gone can hang the caller.
bool isRemoteOrAutomount(const QString& fsType) {
    static const QSet<QString> remote = {
        QStringLiteral("nfs"),        QStringLiteral("nfs4"),        QStringLiteral("cifs"),
        QStringLiteral("smb3"),       QStringLiteral("smbfs"),       QStringLiteral("ncpfs"),
        QStringLiteral("afs"),        QStringLiteral("ceph"),        QStringLiteral("glusterfs"),
        QStringLiteral("9p"),         QStringLiteral("davfs"),       QStringLiteral("autofs"),
        QStringLiteral("fuse.sshfs"), QStringLiteral("fuse.rclone"), QStringLiteral("fuse.davfs2")};
    return remote.contains(fsType);
}

// Counts the non-empty path components: /media/card (2), /media/user/card (3), /mnt/card (2) and
// /run/media/user/card (4) qualify; /media alone (1) and /mnt/a/b (3) do not.
bool isDefaultVolumeLocation(const QString& mountPoint) {
    const QStringList parts = mountPoint.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const qsizetype depth = parts.size();
    if (depth >= 1 && parts[0] == QLatin1String("media"))
        return depth == 2 || depth == 3;
    if (depth >= 1 && parts[0] == QLatin1String("mnt"))
        return depth == 2;
    if (depth >= 2 && parts[0] == QLatin1String("run") && parts[1] == QLatin1String("media"))
        return depth == 4;
    return false;
}

// The parent is everything before the last slash, or "/" for a point like "/card" (slash at 0). It
// must equal a root exactly, so "/srv/cards/a" matches the root "/srv/cards" but not "/srv/cards/"
// or "/srv".
bool isDirectlyInsideRoot(const QString& mountPoint, const QStringList& roots) {
    const qsizetype slash = mountPoint.lastIndexOf(QLatin1Char('/'));
    const QString parent = slash <= 0 ? QStringLiteral("/") : mountPoint.left(slash);
    return roots.contains(parent);
}

} // namespace

QByteArray unescape(const QByteArray& field) {
    // Without a backslash there is nothing to decode, and the field is returned without the copy
    // loop.
    if (!field.contains('\\'))
        return field;
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Only a backslash followed by three octal digits is decoded: "\040" gives (0<<6)|(4<<3)|0
        // = 32, a blank, and i skips the three digits. Any other backslash is copied as it is.
        if (field[i] == '\\' && i + 3 < field.size() && isOctalDigit(field[i + 1]) && isOctalDigit(field[i + 2]) &&
            isOctalDigit(field[i + 3])) {
            out.append(char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += 3;
        } else {
            out.append(field[i]);
        }
    }
    return out;
}

QList<Entry> parse(const QByteArray& text) {
    QList<Entry> entries;
    for (const QByteArray& line : text.split('\n')) {
        // id parent major:minor root mount-point options [optional fields...] - fstype source super-options
        const QList<QByteArray> fields = line.split(' ');
        // The separator must sit at index 6 or later, after the optional fields, and be followed
        // by the fstype field. Lines that fail this, such as the empty one after the final
        // newline, are skipped.
        const qsizetype separator = fields.indexOf(QByteArrayLiteral("-"));
        if (fields.size() < 7 || separator < 6 || separator + 1 >= fields.size())
            continue;
        bool ok = false;
        Entry entry;
        // A non-numeric id also drops the line.
        entry.mountId = fields[0].toInt(&ok);
        if (!ok)
            continue;
        // Mount points are decoded with the local file name encoding, while file system types are
        // read as UTF-8.
        entry.mountPoint = QFile::decodeName(unescape(fields[4]));
        entry.fsType = QString::fromUtf8(unescape(fields[separator + 1]));
        entries.append(entry);
    }
    return entries;
}

QList<Entry> volumes(const QList<Entry>& table, const QStringList& roots) {
    QList<Entry> result;
    for (const Entry& entry : table) {
        const QString& path = entry.mountPoint;
        // Relative paths, "/" itself and non-canonical forms such as "/media//x" or "/media/x/"
        // differ from their cleanPath and are rejected.
        if (!path.startsWith(QLatin1Char('/')) || path == QLatin1String("/") || QDir::cleanPath(path) != path)
            continue;
        // A last component starting with a dot marks a hidden mount point.
        if (path.section(QLatin1Char('/'), -1).startsWith(QLatin1Char('.')))
            continue;
        if (!(roots.isEmpty() ? isDefaultVolumeLocation(path) : isDirectlyInsideRoot(path, roots)))
            continue;
        // The linear search keeps the first table position of each mount point, while its id and
        // type follow the latest mount there.
        const auto existing =
            std::find_if(result.begin(), result.end(), [&](const Entry& e) { return e.mountPoint == path; });
        if (existing != result.end()) {
            // A later mount over the same point hides the earlier one.
            existing->mountId = entry.mountId;
            existing->fsType = entry.fsType;
            continue;
        }
        result.append(entry);
    }
    // Decided on the visible mount only, so an automount trigger replaced by the real file system still counts.
    result.removeIf([](const Entry& e) { return isRemoteOrAutomount(e.fsType); });
    return result;
}

} // namespace MountTable
