#include "platform/RemovableMedia.h"

#include "platform/MountTable_linux.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace RemovableMedia {

namespace {

// The "major:minor" of the device mounted at mountPoint, from mountinfo's third field.
QString deviceNumberOf(const QString& mountPoint) {
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString found;
    const QByteArray wanted = mountPoint.toUtf8();
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The last mount at a point is the one visible there.
        if (fields.size() > 4 && MountTable::unescape(fields[4]) == wanted)
            found = QString::fromLatin1(fields[2]);
    }
    return found;
}

} // namespace

std::optional<bool> isRemovable(const QString& mountPoint) {
    const QString number = deviceNumberOf(QDir::cleanPath(mountPoint));
    // Major 0: no block device behind it.
    if (number.isEmpty() || number.startsWith(QLatin1String("0:")))
        return std::nullopt;
    const QString device = QFileInfo(QStringLiteral("/sys/dev/block/") + number).canonicalFilePath();
    if (device.isEmpty())
        return std::nullopt;
    if (device.contains(QLatin1String("/usb")) || device.contains(QLatin1String("/mmc")))
        return true;
    // A partition's flag is on its disk, one level up.
    for (const QString& dir : {device, QFileInfo(device).path()}) {
        QFile flag(dir + QStringLiteral("/removable"));
        if (flag.open(QIODevice::ReadOnly))
            return flag.readAll().trimmed() == "1";
    }
    return std::nullopt;
}

} // namespace RemovableMedia
