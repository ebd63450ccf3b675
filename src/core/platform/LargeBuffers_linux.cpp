#include "platform/LargeBuffers.h"

#include <malloc.h>

namespace LargeBuffers {

void returnToSystemWhenFreed() {
    // A fixed threshold also stops glibc from raising it after the first large free, which is what makes it keep
    // the next chunks in its arenas.
    static const bool applied = mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024) == 1;
    (void)applied;
}

} // namespace LargeBuffers
