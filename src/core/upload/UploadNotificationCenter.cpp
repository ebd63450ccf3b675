#include "upload/UploadNotificationCenter.h"

UploadNotificationCenter* UploadNotificationCenter::shared() {
    static UploadNotificationCenter* instance = new UploadNotificationCenter;
    return instance;
}

void UploadNotificationCenter::postLifecycleState(const QString& state) {
    emit uploadLifecycleStateChanged(state);
}

void UploadNotificationCenter::postSingleFileCompleted(const QString& itemId, const QString& filename,
                                                       qint64 fileSize) {
    emit singleFileCompleted(itemId, filename, fileSize);
}
