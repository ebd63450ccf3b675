#pragma once

#include <QByteArray>
#include <QString>

// Files that hold anything private: written whole and atomically, readable by the owner only.
namespace PrivateFile {

// Writes the bytes to a new file created with mode 0600 before any byte goes in, then renames it over the path, so
// a reader sees the old or the new content, never a mix, and never a moment with wider permissions.
bool writeAtomically(const QString& path, const QByteArray& data);

// Moves an unreadable file (or whatever stands at the path) out of the way as "<path>.unreadable-<UTC time>" instead
// of overwriting it. Returns the new path, or an empty string when nothing was moved.
QString setAside(const QString& path);

} // namespace PrivateFile
