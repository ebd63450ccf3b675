#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <optional>

// One progress snapshot of a run. Readable from QML as a gadget.
struct UploadProgressState {
    Q_GADGET
    Q_PROPERTY(QString currentFilename MEMBER currentFilename CONSTANT)
    Q_PROPERTY(int currentFileIndex MEMBER currentFileIndex CONSTANT)
    Q_PROPERTY(int totalFiles MEMBER totalFiles CONSTANT)
    Q_PROPERTY(double currentFileProgress MEMBER currentFileProgress CONSTANT)
    Q_PROPERTY(qint64 totalUploadedBytes MEMBER totalUploadedBytes CONSTANT)
    Q_PROPERTY(qint64 totalBytesToUpload MEMBER totalBytesToUpload CONSTANT)
    Q_PROPERTY(double overallProgress MEMBER overallProgress CONSTANT)
    Q_PROPERTY(double speedBytesPerSec MEMBER speedBytesPerSec CONSTANT)
    // The file is being read to compare its content with a copy already in Drive; currentFileProgress is the share
    // read so far.
    Q_PROPERTY(bool isChecking MEMBER isChecking CONSTANT)
    // Null when there is no estimate.
    Q_PROPERTY(QVariant estimatedSecondsRemaining READ estimatedSecondsRemainingVariant CONSTANT)

public:
    QString currentFilename;
    int currentFileIndex = 0;
    int totalFiles = 0;
    double currentFileProgress = 0;
    qint64 totalUploadedBytes = 0;
    qint64 totalBytesToUpload = 0;
    double overallProgress = 0;
    double speedBytesPerSec = 0;
    std::optional<double> estimatedSecondsRemaining;
    bool isChecking = false;

    QVariant estimatedSecondsRemainingVariant() const {
        return estimatedSecondsRemaining ? QVariant(*estimatedSecondsRemaining) : QVariant();
    }

    bool operator==(const UploadProgressState&) const = default;
};

Q_DECLARE_METATYPE(UploadProgressState)
