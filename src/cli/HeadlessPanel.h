#pragma once

#include "upload/UploadResult.h"
#include "upload/UploadRunOutcome.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class CliProgressPrinter;
class SilentNotifier;
class PanelModel;
struct ScannedMediaItem;

// The panel's objects without a window: the same scan, preselection, order, upload engine and deletion helper the
// desktop panel uses, so the command line follows every rule of the panel. Nothing is posted to the desktop.
class HeadlessPanel {
public:
    HeadlessPanel();
    ~HeadlessPanel();

    PanelModel& panel() const { return *m_panel; }

    // Nothing when signed in; otherwise prints why not and gives the exit code.
    static QCoro::Task<std::optional<int>> requireSignIn();
    // What to tell the user when Google refused the saved sign-in.
    static QString signInExpiredText();

    // Uploads the items in the order given, reporting to the printer. Never throws.
    QCoro::Task<UploadRunOutcome> sync(QList<ScannedMediaItem> items, CliProgressPrinter& printer);
    // Stops the run at the next chunk boundary; its session stays for the next run to resume.
    void cancel();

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

private:
    std::unique_ptr<SilentNotifier> m_notifier;
    std::unique_ptr<PanelModel> m_panel;
};
