#pragma once

#include "upload/UploadEngine.h"
#include "upload/UploadResult.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// How a run of the engine ended, its failure already in the words shown to the user: the panel and the command
// line report the same outcomes.
struct UploadRunOutcome {
    std::optional<UploadResult> result; // set when the run ended normally
    bool cancelled = false;
    QString error; // the failure's own description
};

// Runs the engine over the items in the order given. Never throws.
QCoro::Task<UploadRunOutcome> runUpload(UploadEngine& engine, QList<ScannedMediaItem> items,
                                        UploadEngine::ProgressCallback onProgress = {});
