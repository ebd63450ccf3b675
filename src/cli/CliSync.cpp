/*
 * Implements the sync command: options are parsed, the sign-in checked, the connected volumes
 * rescanned, the items to send chosen, the upload run through CliSession::sync, and a summary
 * printed to stdout. The items come from the panel preselection, from every usable item under
 * --recheck, or from the named operands. A stop signal sets a shared flag and cancels the
 * CardSession, and a second one ends the process at once. The summary is printed before the
 * keyring flush, and the exit code is read from the finished outcome.
 */
#include "CliArguments.h"
#include "CliCommand.h"
#include "CliProgressPrinter.h"
#include "CliSession.h"

#include "account/AuthManager.h"
#include "platform/StopSignalWatcher.h"
#include "session/CardSession.h"
#include "upload/UploadEngine.h"

#include <QSet>

#include <cstdlib>

namespace {

// Used both in the registration and in every usage error of this command.
const QString synopsis = QStringLiteral("sync [--json] [--recheck] [--force] [--limit-mbps N] [PATH...]");

// Every item worth having in Drive: neither junk nor corrupt.
QList<ScannedMediaItem> usableItems(QList<ScannedMediaItem> items) {
    // Works on the by-value copy, so the caller's list stays whole.
    items.removeIf([](const ScannedMediaItem& item) { return item.isJunk || item.isCorrupt; });
    return items;
}

QCoro::Task<int> runSync(QStringList args) {
    // The value option is taken out of the list before CliArguments parses it, which is given only
    // the three flags that carry no value.
    const std::optional<QString> limitText = CliArguments::takeValueOption(args, QStringLiteral("--limit-mbps"));
    const CliArguments arguments(QStringLiteral("sync"), args,
                                 {QStringLiteral("--json"), QStringLiteral("--recheck"), QStringLiteral("--force")});
    if (!arguments.isValid())
        co_return arguments.reportUsageError(synopsis);
    std::optional<double> limit;
    if (limitText) {
        QString problem;
        // On a refused value, `problem` holds the words shown with the synopsis, and the command
        // exits with a usage error.
        limit = CliArguments::speedLimit(QStringLiteral("--limit-mbps"), *limitText, &problem);
        if (!limit)
            co_return arguments.reportUsageError(problem, synopsis);
    }
    const bool json = arguments.has(QStringLiteral("--json"));
    const bool recheck = arguments.has(QStringLiteral("--recheck"));

    // The printer draws a bar when stderr is a terminal, and a line per file otherwise.
    CliProgressPrinter printer(CliProgressPrinter::stderrIsTerminal());
    CardSession session;
    StopSignalWatcher stops;
    bool stopped = false;
    // The handler captures `stopped`, `printer` and `session` by reference. `stops` is declared
    // after them, so it is destroyed first and its handler cannot run once they are gone.
    QObject::connect(&stops, &StopSignalWatcher::stopRequested, &stops, [&](int count) {
        // `_Exit` skips destructors and the summary; the exit code is still CliExit::interrupted.
        if (count > 1)
            std::_Exit(CliExit::interrupted); // asked twice: the stored session still allows a resume
        stopped = true;
        printer.message(QStringLiteral("Stopping the upload in flight; the next sync resumes the file from what Drive "
                                       "kept. Interrupt again to quit at once."));
        // Cancelling lets the run in flight return its outcome, so the stopped branch below can
        // still print what was done.
        session.cancel();
    });

    if (const std::optional<int> notSignedIn = co_await CliSession::requireSignIn())
        co_return *notSignedIn;

    // The override holds for this session's engine only, not for the saved setting.
    if (limit)
        session.engine().setSpeedLimitOverride(*limit);
    // Without --force the engine checks Drive's free space before it creates anything.
    session.engine().setCheckSpaceBeforeRun(!arguments.has(QStringLiteral("--force")));
    QCoro::Task<> scan = session.rescan();
    co_await scan;
    // A stop during the scan ends the command before anything is uploaded and prints no summary.
    if (stopped)
        co_return CliExit::interrupted;

    QList<ScannedMediaItem> items;
    if (arguments.operands().isEmpty()) {
        // Under --recheck every usable item is taken in panel order, including those the ledger
        // already marks as sent. Otherwise only the panel preselection is taken.
        items = recheck ? usableItems(session.ordered(session.items())) : session.selectedItems();
    } else {
        QString unknown;
        // Operands are matched against all scanned items, junk included, so a named junk file is
        // uploaded.
        items = CliSession::itemsNamed(session.ordered(session.items()), arguments.operands(), &unknown);
        if (!unknown.isEmpty()) {
            cliErr(
                QStringLiteral("tidemark-cli sync: '%1' is not a media file of a connected DJI volume\n").arg(unknown));
            co_return CliExit::usage;
        }
    }

    // With --recheck a ledger record is no proof: each file is looked for in Drive by content (a copy trashed or
    // altered there since counts as missing) and sent again when Drive lacks it.
    QSet<QString> distrusted;
    if (recheck) {
        // The set holds item ids, the same key the run uses to look up each item.
        for (const ScannedMediaItem& item : std::as_const(items))
            distrusted.insert(item.id());
    }

    UploadRunOutcome outcome;
    // Starting from an empty result means an empty selection prints 'uploaded 0' and exits ok
    // without running anything.
    outcome.result = UploadResult{};
    if (!items.isEmpty()) {
        const qint64 total = totalSizeBytes(items);
        cliErr(
            QStringLiteral("Uploading %1 file(s), %2\n").arg(items.size()).arg(CliProgressPrinter::bytesText(total)));
        // The items are passed by value; the distrusted set is moved in because it is not read
        // again.
        QCoro::Task<UploadRunOutcome> run = CliSession::sync(session, items, printer, std::move(distrusted));
        outcome = co_await run;
    }
    // What the run did is reported however it ended.
    if (stopped) {
        // Only the JSON form marks the interruption inside the summary; the text form relies on
        // the 'Interrupted.' line on stderr.
        cliOut((json ? CliSession::summaryJson(outcome, true) : CliSession::summaryText(outcome)) + QLatin1Char('\n'));
        cliErr(QStringLiteral("Interrupted.\n"));
        co_return CliExit::interrupted;
    }
    cliOut((json ? CliSession::summaryJson(outcome) : CliSession::summaryText(outcome)) + QLatin1Char('\n'));
    // Tokens renewed or refused during the run reach the keyring before the process ends.
    co_await AuthManager::shared().flushSecrets();
    // An empty result means the run stopped for a reason. A refused sign-in maps to exit 3, and
    // any other reason maps to exit 1.
    if (!outcome.result) {
        cliErr(CliSession::stopText(outcome) + QLatin1Char('\n'));
        co_return outcome.stop == UploadRunOutcome::Stop::needsSignIn ? CliExit::notSignedIn : CliExit::failed;
    }
    // A file that could not be read is not in Drive: the sync did not do all it was asked to.
    co_return outcome.result->failedItems.isEmpty() ? CliExit::ok : CliExit::failed;
}

// A static object in the anonymous namespace; its construction hands the name, synopsis,
// descriptions and runSync to CliRegistration.
const CliRegistration registration({
    QStringLiteral("sync"),
    synopsis,
    QStringLiteral("Upload the new media of the connected DJI volumes to Google Drive."),
    QStringLiteral("Without PATH, uploads what the panel preselects: every new file that is neither junk nor\n"
                   "damaged and not yet in the ledger, in the panel's order. With PATHs, uploads exactly those\n"
                   "media files of the connected volumes.\n"
                   "Progress goes to stderr (a bar on a terminal, a line per file otherwise); the summary\n"
                   "'uploaded N, skipped M, bytes B' to stdout, also when the run fails or is interrupted (then\n"
                   "with ', failed 1 (FILE: REASON)' for the file it stopped on). When Drive fails for a while\n"
                   "(5xx, no connection, rate limits) the run waits it out ('Waiting for Google Drive, retrying\n"
                   "in N s'), up to the outage-wait-min setting (default 30 minutes), keeping its place.\n\n"
                   "  --json          print the summary as {\"uploaded\":N,\"skipped\":M,\"bytes\":B}, with\n"
                   "                  \"failed\":[{\"path\",\"reason\"}] for files that could not be read and the\n"
                   "                  file a failed run stopped on (then also \"error\"), \"interrupted\":true when\n"
                   "                  interrupted\n"
                   "  --recheck       trust no ledger record: look for every file (without PATH: every file\n"
                   "                  that is neither junk nor damaged) in Drive by content and upload the\n"
                   "                  ones Drive lacks, such as those 'verify' found missing or mismatched\n"
                   "  --force         upload even when Drive reports less free space than the files need\n"
                   "                  (without it such a sync stops before anything is created, exit 1)\n"
                   "  --limit-mbps N  hold uploads to N MB/s for this run instead of the upload-limit-mbps\n"
                   "                  setting (0 = unlimited; negative or above 10000 is refused)\n\n"
                   "A file that cannot be read (a bad sector, removed, changed while it was sent) fails alone:\n"
                   "the others are uploaded and the summary names it with the reason ('failed 1: NAME (reason)').\n"
                   "Ctrl-C or SIGTERM stops the upload at once (exit 130); the next sync resumes the file from\n"
                   "what Drive kept.\n"
                   "Exit 0 ok, 1 the upload failed (Drive full, daily limit, ...) or a file could not be read,\n"
                   "2 bad option, empty or unknown PATH, 3 not signed in, or Google no longer accepts the sign-in\n"
                   "(run 'tidemark-cli login')."),
    runSync,
});

} // namespace
