/*
 * Builds a run's progress snapshots from a RunPosition and the current file's share, and sends
 * them through neverBack so the shown byte total and overall progress never drop. Only starting,
 * checking, foundInDrive and publish store a snapshot; sending only builds one for the caller to
 * publish. starting tells just the changed hook, while publish tells both that hook and the
 * callback.
 */
#include "upload/ProgressPublisher.h"

#include <algorithm>

namespace {

// Below this the time left would swing wildly; none is shown.
constexpr double estimateMinimumSpeed = 1024;

// A total of zero or less counts as complete, so an empty file shows 100 %.
double share(qint64 done, qint64 total) {
    return total > 0 ? double(done) / double(total) : 1.0;
}

} // namespace

UploadProgressState ProgressPublisher::at(UploadProgressState base, const QString& filename,
                                          const RunPosition& position, double fileProgress) {
    base.currentFilename = filename;
    base.currentFileIndex = position.fileIndex;
    base.totalFiles = position.totalFiles;
    base.currentFileProgress = fileProgress;
    base.totalUploadedBytes = position.processedBytes;
    base.totalBytesToUpload = position.grandTotal;
    // The divisor is at least 1, so a run of zero bytes shows 0 rather than dividing by zero.
    base.overallProgress = double(position.processedBytes) / double(std::max<qint64>(position.grandTotal, 1));
    return base;
}

void ProgressPublisher::starting(const QString& filename, const RunPosition& position) {
    m_current = neverBack(at(m_current.value_or(UploadProgressState{}), filename, position, 0));
    if (m_changed)
        m_changed();
}

void ProgressPublisher::checking(const QString& filename, const RunPosition& position, qint64 read, qint64 size) {
    // Built on the current snapshot so the speed carries over; time left is dropped because
    // reading is not sending.
    UploadProgressState state = at(m_current.value_or(UploadProgressState{}), filename, position, share(read, size));
    state.estimatedSecondsRemaining.reset();
    state.isChecking = true;
    publish(state);
}

void ProgressPublisher::foundInDrive(const QString& filename, const RunPosition& position, double speedBytesPerSec) {
    // An empty base clears isChecking and any time left that an earlier check or send left behind.
    UploadProgressState state = at(UploadProgressState{}, filename, position, 1.0);
    state.speedBytesPerSec = speedBytesPerSec;
    publish(state);
}

UploadProgressState ProgressPublisher::sending(const QString& filename, const RunPosition& position, qint64 fileOffset,
                                               qint64 size, double speedBytesPerSec) {
    RunPosition now = position;
    // For example, 300 MB of earlier items plus 40 MB of this file gives 340 MB processed.
    now.processedBytes += fileOffset;
    UploadProgressState state = at(UploadProgressState{}, filename, now, share(fileOffset, size));
    state.speedBytesPerSec = speedBytesPerSec;
    // For example, 1000 MB in all, 340 MB processed and 10 MB/s leave 66 s; the clamp keeps
    // re-sent bytes from giving a negative time.
    if (speedBytesPerSec > estimateMinimumSpeed)
        state.estimatedSecondsRemaining =
            double(std::max<qint64>(position.grandTotal - now.processedBytes, 0)) / speedBytesPerSec;
    return state;
}

UploadProgressState ProgressPublisher::neverBack(UploadProgressState state) {
    // For example, with 500 MB shown and a new 480 MB, the snapshot keeps 500 MB and its overall
    // share is computed again from it.
    if (state.totalUploadedBytes < m_shownBytes) {
        state.totalUploadedBytes = m_shownBytes;
        state.overallProgress = double(m_shownBytes) / double(std::max<qint64>(state.totalBytesToUpload, 1));
    }
    m_shownBytes = state.totalUploadedBytes;
    return state;
}

void ProgressPublisher::publish(const UploadProgressState& state) {
    m_current = neverBack(state);
    if (m_changed)
        m_changed();
    if (m_callback)
        m_callback(*m_current);
}
