#include "panel/PanelTexts.h"

#include "texts/AppFormatters.h"
#include "texts/LocalizationManager.h"

#include <QFileInfo>

#include <algorithm>

PanelTexts::RunEnd PanelTexts::runEnd(const LocalizationManager& loc, const UploadRunOutcome& outcome,
                                      bool signInRefused) {
    RunEnd end;
    const bool english = loc.isEnglish();
    const QString incomplete =
        QStringLiteral("Tidemark ") + (english ? QStringLiteral("Sync Incomplete") : QStringLiteral("同步未完成"));
    const std::optional<UploadResult>& result = outcome.result;
    // What a run that stopped had done: its finished files stay synced.
    const UploadResult& done = outcome.done;
    const QString doneText =
        done.uploadedCount + done.skippedCount > 0
            ? QLatin1Char(' ') + loc.runStoppedDone(done.uploadedCount, done.skippedCount,
                                                    AppFormatters::formattedBytes(done.totalBytesUploaded))
            : QString();
    if (result && !result->failedItems.isEmpty()) {
        // The others went up; the files that could not be read are named, each with its reason.
        QStringList failures;
        for (const UploadResult::FailedItem& item : result->failedItems)
            failures.append(QStringLiteral("%1 (%2)").arg(item.filename, item.reason));
        end.error = loc.syncItemsFailed(result->uploadedCount, failures);
        end.noticeTitle = incomplete;
        end.noticeBody = *end.error;
        end.rescan = true;
    } else if (result && !result->pausedItemIds.isEmpty()) {
        // Not complete: the paused files are still to go, and the user has to know where to pick them up.
        QStringList names;
        for (const QString& id : result->pausedItemIds)
            names.append(QFileInfo(id).fileName());
        end.success = loc.syncEndedWithPaused(result->uploadedCount, result->skippedCount, names);
        end.noticeTitle = QStringLiteral("Tidemark ") + loc.syncEndedWithPausedTitle();
        end.noticeBody = *end.success;
        end.rescan = true;
    } else if (result) {
        end.success = loc.syncCompletedToast(result->uploadedCount, result->skippedCount,
                                             AppFormatters::formattedBytes(result->totalBytesUploaded));
        end.noticeTitle = QStringLiteral("Tidemark ") +
                          (english ? QStringLiteral("Media Sync Completed") : QStringLiteral("素材同步完成"));
        end.noticeBody = QString::number(result->uploadedCount) + QLatin1Char(' ') +
                         (english ? QStringLiteral("items imported to Google Drive")
                                  : QStringLiteral("个素材已导入 Google Drive！"));
        end.rescan = true;
    } else if (outcome.cancelled) {
        // The user's own choice, not a failure: said plainly, not in red.
        end.success = loc.uploadStopped();
    } else if (outcome.stop == UploadRunOutcome::Stop::needsSignIn) {
        const QString why = signInRefused ? loc.signInExpiredDetail() : loc.connectAccountFirst();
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
        const QString why = outcome.stop == UploadRunOutcome::Stop::storageFull  ? loc.storageFullStopped()
                            : outcome.stop == UploadRunOutcome::Stop::dailyLimit ? loc.dailyUploadLimitReached()
                                                                                 : loc.folderNotReachable();
        end.error = why + doneText;
        end.noticeTitle = incomplete;
        end.noticeBody = why;
    } else {
        end.error =
            (english ? QStringLiteral("Upload failed: ") : QStringLiteral("上传失败: ")) + outcome.error + doneText;
        end.noticeTitle = incomplete;
        end.noticeBody = outcome.error;
    }
    return end;
}

QString PanelTexts::keptNotice(const LocalizationManager& loc, const QList<CardCleaner::Kept>& kept, int deletedCount) {
    QStringList lines;
    for (const CardCleaner::Kept& k : kept) {
        QString reason;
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
    constexpr int linesShown = 3;
    QString notice = loc.deletionReportSummary(deletedCount, int(kept.size()));
    for (qsizetype i = 0; i < std::min<qsizetype>(linesShown, lines.size()); ++i)
        notice += QLatin1Char('\n') + lines[i];
    if (lines.size() > linesShown)
        notice += QLatin1Char('\n') + loc.deletionReportMore(int(lines.size() - linesShown));
    return notice;
}

QString PanelTexts::deleteFailureNotice(const CardCleaner::Report& report, bool single) {
    if (report.failed.isEmpty())
        return {};
    return single ? QStringLiteral("删除文件失败: ") + report.failed.first().error
                  : QStringLiteral("部分文件删除失败: ") + report.failed.last().error;
}
