#include "upload/UploadRunOutcome.h"

#include "upload/UploadError.h"

QCoro::Task<UploadRunOutcome> runUpload(UploadEngine& engine, QList<ScannedMediaItem> items,
                                        UploadEngine::ProgressCallback onProgress) {
    UploadRunOutcome outcome;
    try {
        QCoro::Task<UploadResult> run = engine.uploadItems(std::move(items), std::move(onProgress));
        outcome.result = co_await run;
    } catch (const UploadError& error) {
        outcome.cancelled = error.kind() == UploadError::Kind::cancelled;
        outcome.error = error.localizedDescription();
    } catch (const TidemarkError& error) {
        outcome.error = error.localizedDescription();
    } catch (const std::exception& error) {
        outcome.error = QString::fromUtf8(error.what());
    }
    co_return outcome;
}
