/*
 * Keeps each run's latest uploading or paused state, keyed by an opaque run pointer. It publishes
 * the combined state through a signal whenever that state changes, or when the posted state is
 * itself what shows.
 */
#include "upload/UploadNotificationCenter.h"

UploadNotificationCenter* UploadNotificationCenter::shared() {
    // Created on the first call and never deleted; the language guarantees the static is
    // initialized only once.
    static UploadNotificationCenter* instance = new UploadNotificationCenter;
    return instance;
}

void UploadNotificationCenter::postLifecycleState(const void* run, const QString& state) {
    // Any other state, such as completed or idle, removes the run, so only active runs count
    // toward the sum.
    if (state == uploading || state == paused)
        m_runStates.insert(run, state);
    else
        m_runStates.remove(run);
    QString sum = state;
    const auto any = [this](const QString& wanted) {
        return std::any_of(m_runStates.cbegin(), m_runStates.cend(), [&](const QString& s) { return s == wanted; });
    };
    if (any(uploading))
        sum = uploading;
    else if (any(paused))
        sum = paused;
    // Another run's end while one still uploads changes nothing that shows.
    if (sum == m_published && sum != state)
        return;
    m_published = sum;
    emit uploadLifecycleStateChanged(sum);
}

void UploadNotificationCenter::postSingleFileCompleted(const QString& itemId, const QString& filename,
                                                       qint64 fileSize) {
    emit singleFileCompleted(itemId, filename, fileSize);
}
