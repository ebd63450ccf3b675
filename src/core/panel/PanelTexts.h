#pragma once

#include "session/CardCleaner.h"
#include "upload/UploadRunOutcome.h"

#include <QString>

#include <optional>

class LocalizationManager;

// The panel's words for what the session did: the end of a run, and what a deletion kept and why.
class PanelTexts {
public:
    PanelTexts() = delete;

    // How a run ended, for the dashboard and the desktop.
    struct RunEnd {
        std::optional<QString> error;
        std::optional<QString> success;
        // A desktop notice, when the title is not empty.
        QString noticeTitle;
        QString noticeBody;
        // The run put files into Drive: the cards are scanned again.
        bool rescan = false;
    };
    // signInRefused: Google refused the saved sign-in (it had its own desktop notice already).
    static RunEnd runEnd(const LocalizationManager& loc, const UploadRunOutcome& outcome, bool signInRefused);

    // How many files went and stayed, then the first few kept files with their reasons.
    // Why a file could not be removed: the first of a single deletion, the last of a batch; empty when none failed.
    static QString deleteFailureNotice(const CardCleaner::Report& report, bool single);

    static QString keptNotice(const LocalizationManager& loc, const QList<CardCleaner::Kept>& kept, int deletedCount);
};
