#pragma once

#include <QString>

// Lock files whose owner is not alive. Every live holder of a lock file keeps the system's lock on it from the
// moment it made it; a file nobody holds that way, older than a moment, and empty, unreadable or naming this very
// process (a process id reused after a kill) was left by a process that is gone.
namespace StaleLockFile {
// Removes the file when it is such a leftover; true when it went. A readable lock naming another process is left
// for QLockFile to judge by that process being alive.
bool removeIfOwnerless(const QString& path);
} // namespace StaleLockFile
