/*
 * Kills the process with SIGKILL when a reached point's name equals TIDEMARK_KILL_AT.
 */
#include "common/KillPoint.h"

#ifdef TIDEMARK_KILL_POINTS

#include <QByteArray>
#include <QtGlobal>

#include <csignal>

namespace KillPoint {

void reached(const char* name) {
    // Read once, at the first call.
    static const QByteArray wanted = qgetenv("TIDEMARK_KILL_AT");
    if (!wanted.isEmpty() && wanted == name)
        std::raise(SIGKILL);
}

} // namespace KillPoint

#endif
