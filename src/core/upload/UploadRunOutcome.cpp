/*
 * Runs the engine once and turns however the run ends into an UploadRunOutcome, so no exception
 * leaves runUpload. A normal end stores the engine's result; a thrown error becomes its localized
 * description and a Stop kind chosen by the error's type, and each catch is tried in order, down
 * to std::exception. On either path the outcome then records what was done, from the result or
 * from the engine's running totals, and which item the run was on when it did not end normally.
 */
#include "upload/UploadRunOutcome.h"

#include "account/AuthError.h"
#include "drive/DriveRequestError.h"
#include "upload/UploadError.h"

namespace {

// Only the four listed kinds get a Stop of their own; every other UploadError kind is reported as
// failed.
UploadRunOutcome::Stop stopOf(const UploadError& error) {
    switch (error.kind()) {
    case UploadError::Kind::cancelled:
        return UploadRunOutcome::Stop::cancelled;
    case UploadError::Kind::storageQuotaExceeded:
        return UploadRunOutcome::Stop::storageFull;
    case UploadError::Kind::dailyUploadLimit:
        return UploadRunOutcome::Stop::dailyLimit;
    case UploadError::Kind::notEnoughSpace:
        return UploadRunOutcome::Stop::notEnoughSpace;
    default:
        return UploadRunOutcome::Stop::failed;
    }
}

} // namespace

QCoro::Task<UploadRunOutcome> runUpload(UploadEngine& engine, QList<ScannedMediaItem> items,
                                        UploadEngine::ProgressCallback onProgress) {
    UploadRunOutcome outcome;
    try {
        QCoro::Task<UploadResult> run = engine.uploadItems(std::move(items), std::move(onProgress));
        outcome.result = co_await run;
    } catch (const UploadError& error) {
        outcome.cancelled = error.kind() == UploadError::Kind::cancelled;
        outcome.error = error.localizedDescription();
        outcome.stop = stopOf(error);
        outcome.driveFreeBytes = error.freeBytes();
        outcome.neededBytes = error.neededBytes();
    } catch (const AuthError& error) {
        outcome.error = error.localizedDescription();
        outcome.stop = error.needsSignIn() ? UploadRunOutcome::Stop::needsSignIn : UploadRunOutcome::Stop::failed;
    } catch (const DriveRequestError& error) {
        outcome.error = error.localizedDescription();
        outcome.stop = error.kind() == DriveRequestError::Kind::folderNotReachable
                           ? UploadRunOutcome::Stop::folderNotReachable
                           : UploadRunOutcome::Stop::failed;
    } catch (const TidemarkError& error) {
        outcome.error = error.localizedDescription();
        outcome.stop = UploadRunOutcome::Stop::failed;
    } catch (const std::exception& error) {
        outcome.error = QString::fromUtf8(error.what());
        outcome.stop = UploadRunOutcome::Stop::failed;
    }
    // A run that threw leaves result empty, so the engine's totals so far stand for what was done
    // before the stop.
    outcome.done = outcome.result.value_or(engine.runTotals());
    // The failed file is named only when the run did not end normally; a normal end leaves both
    // fields empty even if the engine still holds an item.
    if (!outcome.result && engine.failedItem()) {
        outcome.failedFile = engine.failedItem()->filename;
        outcome.failedPath = engine.failedItem()->id();
    }
    co_return outcome;
}
