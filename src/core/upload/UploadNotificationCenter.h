#pragma once

#include <QHash>
#include <QObject>
#include <QString>

// The upload engine's two process-wide notifications, as signals of one object living on the main thread.
class UploadNotificationCenter : public QObject {
    Q_OBJECT

public:
    static UploadNotificationCenter* shared();

    // Values of the lifecycle state.
    static inline const QString uploading = QStringLiteral("uploading");
    static inline const QString paused = QStringLiteral("paused");
    static inline const QString completed = QStringLiteral("completed");
    static inline const QString idle = QStringLiteral("idle");

    // A run's state. What is published is the sum of the process's runs: uploading while any uploads, else paused
    // while any is paused, else the state just posted.
    void postLifecycleState(const void* run, const QString& state);
    void postLifecycleState(const QString& state) { postLifecycleState(nullptr, state); }
    void postSingleFileCompleted(const QString& itemId, const QString& filename, qint64 fileSize);

signals:
    // "FerrywellUploadLifecycleStateChanged": state is one of uploading, paused, completed, idle.
    void uploadLifecycleStateChanged(const QString& state);
    // "FerrywellSingleFileCompleted": an item was uploaded or skipped as already present.
    void singleFileCompleted(const QString& itemId, const QString& filename, qint64 fileSize);

private:
    UploadNotificationCenter() = default;

    QHash<const void*, QString> m_runStates;
    QString m_published;
};
