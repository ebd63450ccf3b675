#pragma once

#include "upload/UploadProgressState.h"

#include <QString>

#include <functional>
#include <optional>

// Where a run stands when a snapshot is taken: the item's number, the run's files, the bytes of the items behind it
// and the bytes of the whole run.
struct RunPosition {
    int fileIndex = 0;
    int totalFiles = 0;
    qint64 processedBytes = 0;
    qint64 grandTotal = 0;
};

// The one place a run's progress snapshots are made: an item starting, its bytes on their way, its content being
// checked against a copy in Drive, an item found already in Drive. The latest snapshot is the engine's current
// progress; measured ones also go to the run's callback.
class ProgressPublisher {
public:
    using Callback = std::function<void(const UploadProgressState&)>;

    // `changed` is told after every new snapshot.
    explicit ProgressPublisher(std::function<void()> changed) : m_changed(std::move(changed)) {}

    const std::optional<UploadProgressState>& current() const { return m_current; }
    // A new run: the previous run's last snapshot (its file, 100 %, its speed) must not stand for it.
    void reset() {
        m_current.reset();
        m_shownBytes = 0;
    }
    void setCallback(Callback callback) { m_callback = std::move(callback); }

    // An item about to start, before any of its bytes are measured; speed and time left carry over from the run's
    // previous file, and the callback is not told.
    void starting(const QString& filename, const RunPosition& position);
    // The file is being read to compare it with a copy in Drive; `read` of its `size` bytes so far.
    void checking(const QString& filename, const RunPosition& position, qint64 read, qint64 size);
    // The item was found in Drive already and counts as done.
    void foundInDrive(const QString& filename, const RunPosition& position, double speedBytesPerSec);
    // Bytes of the file on their way: `fileOffset` of its `size` bytes are in Drive.
    static UploadProgressState sending(const QString& filename, const RunPosition& position, qint64 fileOffset,
                                       qint64 size, double speedBytesPerSec);
    void publish(const UploadProgressState& state);

private:
    // Name, position and the file's share; the rest as `base` holds it.
    static UploadProgressState at(UploadProgressState base, const QString& filename, const RunPosition& position,
                                  double fileProgress);

    std::function<void()> m_changed;
    Callback m_callback;
    // A run's total never goes back: bytes sent twice (what Drive did not keep of a request a pause stopped, a file
    // whose session Drive lost) are counted once.
    UploadProgressState neverBack(UploadProgressState state);

    std::optional<UploadProgressState> m_current;
    qint64 m_shownBytes = 0; // the run's highest total so far
};
