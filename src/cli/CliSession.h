#pragma once

#include "upload/UploadResult.h"
#include "upload/UploadRunOutcome.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class CardSession;
class CliProgressPrinter;
struct ScannedMediaItem;

// What the commands share around a CardSession: the sign-in check, a run reported to the terminal, the operands'
// items and the words of a run's summary.
class CliSession {
public:
    CliSession() = delete;

    // Nothing when signed in; otherwise prints why not and gives the exit code.
    static QCoro::Task<std::optional<int>> requireSignIn();
    // What to tell the user when Google refused the saved sign-in.
    static QString signInExpiredText();

    // Uploads the items in the order given, reporting to the printer; `distrusted` items are looked for in Drive by
    // content instead of trusting the ledger. Never throws.
    static QCoro::Task<UploadRunOutcome> sync(CardSession& session, QList<ScannedMediaItem> items,
                                              CliProgressPrinter& printer, QSet<QString> distrusted = {});

    // The scanned items the operands name, in panel order; the first operand that names none is returned in
    // `unknown` (with an empty list).
    static QList<ScannedMediaItem> itemsNamed(const QList<ScannedMediaItem>& scanned, const QStringList& operands,
                                              QString* unknown);

    static QString summaryText(const UploadResult& result);
    static QString summaryJson(const UploadResult& result);
    // The summary of a run however it ended: what it did, and the file it failed on with the reason.
    static QString summaryText(const UploadRunOutcome& outcome);
    static QString summaryJson(const UploadRunOutcome& outcome, bool interrupted = false);
    // Why the run stopped, in the words for the terminal; empty for a run that ended normally.
    static QString stopText(const UploadRunOutcome& outcome);
};
