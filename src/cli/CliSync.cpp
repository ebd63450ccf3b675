#include "CliArguments.h"
#include "CliCommand.h"
#include "CliProgressPrinter.h"
#include "HeadlessPanel.h"

#include "panel/MenuBarViewModel.h"
#include "platform/StopSignalWatcher.h"

#include <cstdlib>

namespace {

const QString synopsis = QStringLiteral("sync [--json] [PATH...]");

QCoro::Task<int> runSync(QStringList args) {
    const CliArguments arguments(QStringLiteral("sync"), args, {QStringLiteral("--json")});
    if (!arguments.isValid())
        co_return arguments.reportUsageError(synopsis);
    const bool json = arguments.has(QStringLiteral("--json"));

    CliProgressPrinter printer(CliProgressPrinter::stderrIsTerminal());
    HeadlessPanel headless;
    StopSignalWatcher stops;
    bool stopped = false;
    QObject::connect(&stops, &StopSignalWatcher::stopRequested, &stops, [&](int count) {
        if (count > 1)
            std::_Exit(CliExit::interrupted); // asked twice: the stored session still allows a resume
        stopped = true;
        printer.message(QStringLiteral("Stopping after the chunk in flight; the next sync resumes the file. "
                                       "Interrupt again to quit at once."));
        headless.cancel();
    });

    if (const std::optional<int> notSignedIn = co_await HeadlessPanel::requireSignIn())
        co_return *notSignedIn;

    MenuBarViewModel& panel = headless.panel();
    QCoro::Task<> scan = panel.scanAllConnectedVolumes();
    co_await scan;
    if (stopped)
        co_return CliExit::interrupted;

    QList<ScannedMediaItem> items;
    if (arguments.operands().isEmpty()) {
        items = panel.selectedItems();
    } else {
        QString unknown;
        items = HeadlessPanel::itemsNamed(panel.allScannedItems(), arguments.operands(), &unknown);
        if (!unknown.isEmpty()) {
            cliErr(
                QStringLiteral("tidemark-cli sync: '%1' is not a media file of a connected DJI volume\n").arg(unknown));
            co_return CliExit::usage;
        }
    }

    UploadRunOutcome outcome{UploadResult{}, false, {}};
    if (!items.isEmpty()) {
        const qint64 total = totalSizeBytes(items);
        cliErr(
            QStringLiteral("Uploading %1 file(s), %2\n").arg(items.size()).arg(CliProgressPrinter::bytesText(total)));
        QCoro::Task<UploadRunOutcome> run = headless.sync(items, printer);
        outcome = co_await run;
    }
    if (stopped) {
        if (outcome.result)
            cliOut((json ? HeadlessPanel::summaryJson(*outcome.result) : HeadlessPanel::summaryText(*outcome.result)) +
                   QLatin1Char('\n'));
        cliErr(QStringLiteral("Interrupted.\n"));
        co_return CliExit::interrupted;
    }
    if (!outcome.result) {
        cliErr(outcome.error + QLatin1Char('\n'));
        co_return CliExit::failed;
    }
    cliOut((json ? HeadlessPanel::summaryJson(*outcome.result) : HeadlessPanel::summaryText(*outcome.result)) +
           QLatin1Char('\n'));
    co_return CliExit::ok;
}

const CliRegistration registration({
    QStringLiteral("sync"),
    synopsis,
    QStringLiteral("Upload the new media of the connected DJI volumes to Google Drive."),
    QStringLiteral("Without PATH, uploads what the panel preselects: every new file that is neither junk nor\n"
                   "damaged and not yet in the ledger, in the panel's order. With PATHs, uploads exactly those\n"
                   "media files of the connected volumes.\n"
                   "Progress goes to stderr (a bar on a terminal, a line per file otherwise); the summary\n"
                   "'uploaded N, skipped M, bytes B' to stdout.\n\n"
                   "  --json   print the summary as {\"uploaded\":N,\"skipped\":M,\"bytes\":B}\n\n"
                   "Ctrl-C or SIGTERM stops after the chunk in flight (exit 130); the next sync resumes the file.\n"
                   "Exit 0 ok, 1 the upload failed, 2 bad option or unknown PATH, 3 not signed in."),
    runSync,
});

} // namespace
