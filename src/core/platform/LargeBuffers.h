#pragma once

namespace LargeBuffers {

// Upload chunks are 16 MiB buffers made on pool threads and freed on the main thread. Left to itself the allocator
// may keep such freed buffers in per-thread pools, so the resident size grows by a chunk per pool thread; this makes
// every buffer of a few MiB go back to the system when it is freed. Idempotent; call before the first chunk.
void returnToSystemWhenFreed();

} // namespace LargeBuffers
