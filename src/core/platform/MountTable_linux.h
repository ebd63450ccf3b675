#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Reading /proc/self/mountinfo. Pure text work: nothing here touches a mounted file system, so a dead network
// mount can never block a caller.
namespace MountTable {

struct Entry {
    int mountId = 0;
    QString mountPoint;
    QString fsType;
};

// Parses the mountinfo format; malformed lines are skipped.
QList<Entry> parse(const QByteArray& text);

// Undoes the kernel's octal escapes (\040 for a blank, \011, \012, \134).
QByteArray unescape(const QByteArray& field);

// The volume mount points of a table, each once, in table order, with the id of the mount that is visible there.
// Without roots: mount points under /media/*, /media/*/*, /run/media/*/* and /mnt/*. With roots: the mount points
// directly inside one of them. Never "/", never hidden names, never network or automount file systems.
QList<Entry> volumes(const QList<Entry>& table, const QStringList& roots);

} // namespace MountTable
