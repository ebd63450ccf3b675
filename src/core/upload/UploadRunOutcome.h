#pragma once

#include "upload/UploadEngine.h"
#include "upload/UploadResult.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// How a run of the engine ended, its failure already in the words shown to the user: the panel and the command
// line report the same outcomes.
struct UploadRunOutcome {
    enum class Stop {
        none,               // the run ended normally
        cancelled,          // by the user
        needsSignIn,        // Google refused the sign-in, or there is none
        storageFull,        // Drive has no room left
        dailyLimit,         // Drive's upload cap for the day
        folderNotReachable, // the target folder's link names nothing Tidemark can reach
        notEnoughSpace,     // before the run: Drive has less room than the items need
        failed,             // anything else
    };

    std::optional<UploadResult> result; // set when the run ended normally
    bool cancelled = false;
    QString error; // the failure's own description
    Stop stop = Stop::none;
    // What the run did before it ended, whichever way it ended.
    UploadResult done;
    // The file the run was on when it failed or was cancelled (its name and path); empty when none.
    QString failedFile;
    QString failedPath;
    // notEnoughSpace: what Drive has free and what the items need.
    qint64 driveFreeBytes = 0;
    qint64 neededBytes = 0;
};

// Runs the engine over the items in the order given. Never throws.
QCoro::Task<UploadRunOutcome> runUpload(UploadEngine& engine, QList<ScannedMediaItem> items,
                                        UploadEngine::ProgressCallback onProgress = {});
