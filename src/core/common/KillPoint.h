#pragma once

// Named points of the paths that must survive a crash (an upload's completion). In builds made for the crash-safety
// tests (TIDEMARK_KILL_POINTS), the process kills itself with SIGKILL at the point named by TIDEMARK_KILL_AT, so a
// test can stop it exactly between two writes; elsewhere this is nothing.
namespace KillPoint {

#ifdef TIDEMARK_KILL_POINTS
void reached(const char* name);
#else
inline void reached(const char*) {}
#endif

} // namespace KillPoint
