/*
 * Turns the outcome of an upload run, and the report of a card deletion, into the panel's
 * localized strings. runEnd picks one branch in a fixed order: a result with failed items, a
 * complete result, a cancel, then each stop reason, and finally a generic failure. Runs that
 * stopped part way add a sentence about what they had already done. keptNotice gives each kept
 * file a reason line and shows at most three of them, then a count of the rest.
 * deleteFailureNotice translates directly in the CleanUp context and does not use the
 * LocalizationManager.
 */
#include "panel/PanelTexts.h"

#include <QCoreApplication>

#include "texts/AppFormatters.h"
#include "texts/LocalizationManager.h"

#include <algorithm>

PanelTexts::RunEnd PanelTexts::runEnd(const LocalizationManager& loc, const UploadRunOutcome& outcome,
                                      bool signInRefused) {
    RunEnd end;
    const QString incomplete = loc.translate("Panel", "Tidemark Sync Incomplete");
    const std::optional<UploadResult>& result = outcome.result;
    // What a run that stopped had done: its finished files stay synced.
    const UploadResult& done = outcome.done;
    // Empty when nothing was uploaded or skipped. Otherwise it starts with a space so it can be
    // appended straight after a reason sentence.
    const QString doneText =
        done.uploadedCount + done.skippedCount > 0
            ? QLatin1Char(' ') + loc.runStoppedDone(done.uploadedCount, done.skippedCount,
                                                    AppFormatters::formattedBytes(done.totalBytesUploaded))
            : QString();
    // A present result takes precedence over cancelled and stop. The later branches are only
    // reached when the run produced no result.
    if (result && !result->failedItems.isEmpty()) {
        // The others went up; the files that could not be read are named, each with its reason.
        QStringList failures;
        for (const UploadResult::FailedItem& item : result->failedItems)
            failures.append(QStringLiteral("%1 (%2)").arg(item.filename, item.reason));
        end.error = loc.syncItemsFailed(result->uploadedCount, failures);
        end.noticeTitle = incomplete;
        // The desktop notice repeats the dashboard error word for word.
        end.noticeBody = *end.error;
        // Files did reach Drive, so the cards are scanned again even though some items failed.
        end.rescan = true;
    } else if (result) {
        end.success = loc.syncCompletedToast(result->uploadedCount, result->skippedCount,
                                             AppFormatters::formattedBytes(result->totalBytesUploaded));
        end.noticeTitle = loc.translate("Panel", "Tidemark Media Sync Completed");
        end.noticeBody = loc.translate("Panel", "%1 items imported to Google Drive").arg(result->uploadedCount);
        end.rescan = true;
    } else if (outcome.cancelled) {
        // No notice title is set, so a cancel raises no desktop notice and causes no rescan.
        end.error = loc.translate("Panel", "Upload cancelled by user.");
    } else if (outcome.stop == UploadRunOutcome::Stop::needsSignIn) {
        const QString why = signInRefused ? loc.signInExpiredDetail() : loc.connectAccountFirst();
        // A stop does not clear what finished, so the done counts follow the reason.
        end.error = why + doneText;
        // A sign-in Google refused has had its one desktop notice.
        if (!signInRefused) {
            end.noticeTitle = incomplete;
            end.noticeBody = why;
        }
    } else if (outcome.stop == UploadRunOutcome::Stop::notEnoughSpace) {
        // Said before the start already, unless Drive filled up since it was asked.
        end.error = loc.driveSpaceShortfall(AppFormatters::formattedBytes(outcome.driveFreeBytes),
                                            AppFormatters::formattedBytes(outcome.neededBytes));
    } else if (outcome.stop == UploadRunOutcome::Stop::storageFull ||
               outcome.stop == UploadRunOutcome::Stop::dailyLimit ||
               outcome.stop == UploadRunOutcome::Stop::folderNotReachable) {
        // The enclosing condition lets only these three stops arrive here, so the last arm means
        // folderNotReachable.
        const QString why = outcome.stop == UploadRunOutcome::Stop::storageFull  ? loc.storageFullStopped()
                            : outcome.stop == UploadRunOutcome::Stop::dailyLimit ? loc.dailyUploadLimitReached()
                                                                                 : loc.folderNotReachable();
        end.error = why + doneText;
        end.noticeTitle = incomplete;
        end.noticeBody = why;
    } else {
        // The dashboard gets the translated prefix, while the desktop notice shows the raw error
        // text.
        end.error = loc.translate("Panel", "Upload failed: %1").arg(outcome.error) + doneText;
        end.noticeTitle = incomplete;
        end.noticeBody = outcome.error;
    }
    return end;
}

QString PanelTexts::keptNotice(const LocalizationManager& loc, const QList<CardCleaner::Kept>& kept, int deletedCount) {
    QStringList lines;
    for (const CardCleaner::Kept& k : kept) {
        QString reason;
        // Every ContentCheck result is handled. inDrive, gone and unreachable all report the
        // Drive-unreachable reason.
        switch (k.reason) {
        case ContentCheck::Result::notInDrive:
            reason = loc.keptNotInDrive();
            break;
        case ContentCheck::Result::differs:
            reason = loc.keptDriveCopyDiffers();
            break;
        case ContentCheck::Result::changedOnCard:
            reason = loc.keptChangedOnCard();
            break;
        case ContentCheck::Result::unreadable:
            reason = loc.keptUnreadable();
            break;
        case ContentCheck::Result::cardRemoved:
            reason = loc.keptCardRemoved();
            break;
        case ContentCheck::Result::signInNeeded:
            reason = loc.keptSignInNeeded();
            break;
        case ContentCheck::Result::unreachable:
        case ContentCheck::Result::inDrive:
        case ContentCheck::Result::gone:
            reason = loc.keptDriveUnreachable();
            break;
        }
        lines.append(loc.deletionKeptLine(k.item.filename, reason));
    }
    // For example, with five kept files the notice has the summary, three reason lines and
    // deletionReportMore(2).
    constexpr int linesShown = 3;
    QString notice = loc.deletionReportSummary(deletedCount, int(kept.size()));
    // The min keeps this loop within the list when fewer than three files were kept.
    for (qsizetype i = 0; i < std::min<qsizetype>(linesShown, lines.size()); ++i)
        notice += QLatin1Char('\n') + lines[i];
    if (lines.size() > linesShown)
        notice += QLatin1Char('\n') + loc.deletionReportMore(int(lines.size() - linesShown));
    return notice;
}

QString PanelTexts::deleteFailureNotice(const CardCleaner::Report& report, bool single) {
    // An empty string means nothing failed, and callers can test for it with isEmpty.
    if (report.failed.isEmpty())
        return {};
    // A single deletion reports its first failure and a batch reports its last. Only one error
    // text is ever shown.
    return single ? QCoreApplication::translate("CleanUp", "Could not delete the file: %1")
                        .arg(report.failed.first().error)
                  : QCoreApplication::translate("CleanUp", "Some files could not be deleted: %1")
                        .arg(report.failed.last().error);
}
