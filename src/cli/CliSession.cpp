/*
 * Shared steps for commands that upload. requireSignIn checks the sign-in and returns an exit
 * code, or nothing when the run may go on. sync wires the card session's and engine's signals to a
 * progress printer for the length of one run. The summary functions render an upload result or a
 * run outcome as text or compact JSON. stopText explains why a run stopped. itemsNamed picks the
 * scanned items that the command-line paths name.
 */
#include "CliSession.h"

#include "CliCommand.h"
#include "CliProgressPrinter.h"

#include "account/AuthError.h"
#include "account/AuthManager.h"
#include "session/CardSession.h"
#include "upload/UploadEngine.h"
#include "upload/UploadRunOutcome.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <memory>

namespace {

// Resolves a relative path against the current folder and removes "." and ".." without following
// links. For example, "./DCIM/../DCIM/a.mp4" run from /media/x gives /media/x/DCIM/a.mp4.
QString absoluteClean(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

// Checks run in order: client credentials, then an expired or revoked sign-in, then
// authentication. Each failure writes its own message and returns notSignedIn. nullopt means that
// all three checks passed.
QCoro::Task<std::optional<int>> CliSession::requireSignIn() {
    AuthManager& manager = AuthManager::shared();
    co_await manager.ready();
    if (!manager.hasClientCredentials()) {
        cliErr(AuthError(AuthError::Kind::missingClientCredentials).localizedDescription() + QLatin1Char('\n'));
        co_return CliExit::notSignedIn;
    }
    if (manager.needsSignIn()) {
        cliErr(signInExpiredText() + QLatin1Char('\n'));
        co_return CliExit::notSignedIn;
    }
    if (!manager.isAuthenticated()) {
        cliErr(AuthError(AuthError::Kind::notAuthenticated).localizedDescription() +
               QStringLiteral("\nSign in first with 'tidemark-cli login'.\n"));
        co_return CliExit::notSignedIn;
    }
    co_return std::nullopt;
}

QString CliSession::signInExpiredText() {
    return QStringLiteral("Google no longer accepts Tidemark's sign-in (it expired or was revoked). Sign in again with "
                          "'tidemark-cli login'; a consent screen left in testing mode ends sign-ins after 7 days.");
}

QCoro::Task<UploadRunOutcome> CliSession::sync(CardSession& session, QList<ScannedMediaItem> items,
                                               CliProgressPrinter& printer, QSet<QString> distrusted) {
    // Every connection below uses this local object as its context, so Qt drops them all when sync
    // returns. Lambdas holding references to the printer and engine cannot fire after that.
    QObject context;
    QObject::connect(&session, &CardSession::itemCompleted, &context,
                     [&printer](const QString&, const QString& filename, qint64 fileSize, bool skipped) {
                         printer.fileCompleted(filename, fileSize, skipped);
                     });
    UploadEngine& engine = session.engine();
    QObject::connect(&engine, &UploadEngine::itemFailed, &context,
                     [&printer](const QString&, const QString& filename, const QString& reason) {
                         printer.fileFailed(filename, reason);
                     });
    QObject::connect(
        &engine, &UploadEngine::itemDeferred, &context,
        [&printer](const QString& itemId, const QString&, const QString& holder) {
            // The holder is named in brackets only when the engine supplies one.
            const QString who = holder.isEmpty() ? QStringLiteral("another process on this machine")
                                                 : QStringLiteral("another process on this machine (%1)").arg(holder);
            printer.message(QStringLiteral("%1: %2 is uploading it; left for a later sync").arg(itemId, who));
        });
    // Passes the total on as soon as the engine knows it, so files that finish before the first
    // progress callback get a numbered line.
    QObject::connect(&engine, &UploadEngine::currentProgressChanged, &context, [&printer, &engine] {
        if (const std::optional<UploadProgressState> state = engine.currentProgress())
            printer.setTotalFiles(state->totalFiles);
    });
    // One line per wait (it ends the bar's line on a terminal and goes to the log elsewhere).
    QObject::connect(&engine, &UploadEngine::waitingForDriveChanged, &context, [&printer, &engine] {
        if (engine.isWaitingForDrive())
            printer.message(QStringLiteral("Waiting for Google Drive, retrying in %1 s").arg(engine.retryInSeconds()));
    });
    const UploadEngine::ProgressCallback onProgress = [&printer](const UploadProgressState& state) {
        printer.progress(state);
    };
    // The items and the distrusted set are moved into the session's run. The printer is also
    // called directly through the progress callback.
    QCoro::Task<UploadRunOutcome> run = session.sync(std::move(items), onProgress, std::move(distrusted));
    const UploadRunOutcome outcome = co_await run;
    // Prints the last waiting file and removes the bar, then resets the printer's numbering.
    printer.finish();
    co_return outcome;
}

QString CliSession::summaryText(const UploadResult& result) {
    // An example: 3 uploaded, 1 skipped, 5000 bytes and one failure give "uploaded 3, skipped 1,
    // bytes 5000, failed 1: a.mp4 (read error)". The deferred count is added only when it is above
    // zero.
    QString text = QStringLiteral("uploaded %1, skipped %2, bytes %3")
                       .arg(result.uploadedCount)
                       .arg(result.skippedCount)
                       .arg(result.totalBytesUploaded);
    if (result.deferredCount > 0)
        text += QStringLiteral(", left for a later sync %1").arg(result.deferredCount);
    if (!result.failedItems.isEmpty()) {
        QStringList failed;
        for (const UploadResult::FailedItem& item : result.failedItems)
            failed.append(QStringLiteral("%1 (%2)").arg(item.filename, item.reason));
        text += QStringLiteral(", failed %1: %2").arg(result.failedItems.size()).arg(failed.join(QStringLiteral(", ")));
    }
    return text;
}

QString CliSession::summaryJson(const UploadResult& result) {
    // The text names failed files by filename, whereas the JSON gives each one's item id under
    // "path".
    QJsonObject object{{QStringLiteral("uploaded"), result.uploadedCount},
                       {QStringLiteral("skipped"), result.skippedCount},
                       {QStringLiteral("bytes"), result.totalBytesUploaded}};
    // Only when there are any: readers of the three-member summary keep working.
    if (result.deferredCount > 0)
        object.insert(QStringLiteral("deferred"), result.deferredCount);
    if (!result.failedItems.isEmpty()) {
        QJsonArray failed;
        for (const UploadResult::FailedItem& item : result.failedItems)
            failed.append(QJsonObject{{QStringLiteral("path"), item.itemId}, {QStringLiteral("reason"), item.reason}});
        object.insert(QStringLiteral("failed"), failed);
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString CliSession::summaryText(const UploadRunOutcome& outcome) {
    QString text = summaryText(outcome.done);
    // The file the run stopped on is added as one more failure, unless the run was cancelled.
    if (!outcome.failedFile.isEmpty() && !outcome.cancelled)
        text += QStringLiteral(", failed 1 (%1: %2)").arg(outcome.failedFile, outcome.error);
    return text;
}

QString CliSession::summaryJson(const UploadRunOutcome& outcome, bool interrupted) {
    // The result's JSON is parsed back into an object so that the outcome's members can be added
    // to the same form.
    QJsonObject object = QJsonDocument::fromJson(summaryJson(outcome.done).toUtf8()).object();
    // A run with no result that was not cancelled is treated as stopped. In that case "failed" is
    // always written, possibly as an empty array, and "error" carries stopText.
    if (!outcome.result && !outcome.cancelled) {
        // The file the run stopped on joins the files that failed alone, in the same form.
        QJsonArray failed = object.value(QStringLiteral("failed")).toArray();
        if (!outcome.failedPath.isEmpty())
            failed.append(
                QJsonObject{{QStringLiteral("path"), outcome.failedPath}, {QStringLiteral("reason"), outcome.error}});
        object.insert(QStringLiteral("failed"), failed);
        object.insert(QStringLiteral("error"), stopText(outcome));
    }
    // Set when the caller reports an interruption or when the engine itself cancelled.
    if (interrupted || outcome.cancelled)
        object.insert(QStringLiteral("interrupted"), true);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString CliSession::stopText(const UploadRunOutcome& outcome) {
    // none gives an empty string. cancelled and failed fall through to the engine's own error
    // text.
    switch (outcome.stop) {
    case UploadRunOutcome::Stop::none:
        return {};
    case UploadRunOutcome::Stop::needsSignIn:
        // Tells an expired or revoked sign-in apart from other sign-in errors, which keep the
        // engine's text plus the login hint.
        return AuthManager::shared().needsSignIn()
                   ? signInExpiredText()
                   : outcome.error + QStringLiteral(" Sign in with 'tidemark-cli login'.");
    case UploadRunOutcome::Stop::storageFull:
        return QStringLiteral("Google Drive is full: the run stopped. Free space in Drive (or buy more), then sync "
                              "again; files in progress resume.");
    case UploadRunOutcome::Stop::dailyLimit:
        return QStringLiteral("Drive's daily upload limit reached; the next sync resumes.");
    case UploadRunOutcome::Stop::notEnoughSpace:
        return QStringLiteral("Drive has %1 free; the selection needs %2. Nothing was uploaded: free space in Drive "
                              "or name fewer files, or add --force to try anyway.")
            .arg(CliProgressPrinter::bytesText(outcome.driveFreeBytes),
                 CliProgressPrinter::bytesText(outcome.neededBytes));
    case UploadRunOutcome::Stop::folderNotReachable:
        return QStringLiteral("Tidemark cannot reach the target folder. With the Drive permission it asks for "
                              "(drive.file) it can use only folders it made itself: set a folder name with "
                              "'tidemark-cli config set target-folder NAME', or the link of a folder Tidemark made.");
    case UploadRunOutcome::Stop::cancelled:
    case UploadRunOutcome::Stop::failed:
        break;
    }
    return outcome.error;
}

QList<ScannedMediaItem> CliSession::itemsNamed(const QList<ScannedMediaItem>& scanned, const QStringList& operands,
                                               QString* unknown) {
    // Each item id first maps to itself. Real paths reached through links are added later as extra
    // keys that point to the same ids.
    QHash<QString, QString> byPath; // absolute path -> item id
    for (const ScannedMediaItem& item : scanned)
        byPath.insert(item.id(), item.id());
    bool canonicalAdded = false;
    QSet<QString> wanted;
    for (const QString& operand : operands) {
        auto found = byPath.constFind(absoluteClean(operand));
        if (found == byPath.constEnd()) {
            // Reached through a link (a symlinked mount folder, say): compare the real paths.
            const QString canonical = QFileInfo(operand).canonicalFilePath();
            // Item paths are resolved through the filesystem at most once per call, and only after
            // some operand fails to match directly. Existing keys are never overwritten.
            if (!canonical.isEmpty() && !canonicalAdded) {
                canonicalAdded = true;
                for (const ScannedMediaItem& item : scanned) {
                    const QString real = QFileInfo(item.id()).canonicalFilePath();
                    if (!real.isEmpty() && !byPath.contains(real))
                        byPath.insert(real, item.id());
                }
            }
            // An operand that does not exist has an empty canonical path and counts as unknown.
            found = canonical.isEmpty() ? byPath.constEnd() : byPath.constFind(canonical);
        }
        if (found == byPath.constEnd()) {
            *unknown = operand;
            return {};
        }
        // The set makes an operand named twice select its item only once.
        wanted.insert(*found);
    }
    QList<ScannedMediaItem> items = scanned;
    // The result keeps the scan's order, not the order of the operands.
    items.removeIf([&wanted](const ScannedMediaItem& item) { return !wanted.contains(item.id()); });
    return items;
}
