/*
 * Runs the clean command of tidemark-cli. It checks the arguments, whether a confirmation can be
 * had, and the sign-in, then scans the connected volumes and hands every synced item to the
 * session's cleaner. While the cleaner checks files with Drive, its progress is shown on stderr.
 * What was deleted, kept and failed is then printed as text or as one JSON line. The cleaner
 * decides file by file; this code only reports its Report and turns it into an exit code, and it
 * registers itself through a static CliRegistration.
 */
#include "CliArguments.h"
#include "CliCommand.h"
#include "CliHashProgress.h"
#include "CliProgressPrinter.h"
#include "CliSession.h"

#include "session/CardCleaner.h"
#include "session/CardSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <unistd.h>

namespace {

const QString synopsis = QStringLiteral("clean --synced [--yes] [--json]");

// Asks on the terminal; anything but y or yes declines.
bool confirmed(const QString& question) {
    // The question goes to stderr so that stdout carries only the report, which --json readers
    // parse.
    cliErr(question + QStringLiteral(" [y/N] "));
    QTextStream input(stdin);
    // End of input reads as an empty line, which declines.
    const QString answer = input.readLine().trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes");
}

// Why a file stayed: the words of the text output, and the identifier of the JSON output.
QString reasonText(ContentCheck::Result reason) {
    // unreachable, inDrive and gone all end in the text after the switch, which has no default
    // case.
    switch (reason) {
    case ContentCheck::Result::notInDrive:
        return QStringLiteral("not in Drive");
    case ContentCheck::Result::differs:
        return QStringLiteral("Drive copy differs");
    case ContentCheck::Result::changedOnCard:
        return QStringLiteral("the file changed on the card");
    case ContentCheck::Result::unreadable:
        return QStringLiteral("the file could not be read");
    case ContentCheck::Result::cardRemoved:
        return QStringLiteral("the card was removed");
    case ContentCheck::Result::signInNeeded:
        return QStringLiteral("not signed in to Google Drive");
    case ContentCheck::Result::unreachable:
    case ContentCheck::Result::inDrive:
    case ContentCheck::Result::gone:
        break;
    }
    return QStringLiteral("Drive could not be reached");
}

// These identifiers are listed in the --json help below; the two must stay in step for scripts.
QString reasonId(ContentCheck::Result reason) {
    switch (reason) {
    case ContentCheck::Result::notInDrive:
        return QStringLiteral("notInDrive");
    case ContentCheck::Result::differs:
        return QStringLiteral("driveCopyDiffers");
    case ContentCheck::Result::changedOnCard:
        return QStringLiteral("changedOnCard");
    case ContentCheck::Result::unreadable:
        return QStringLiteral("unreadable");
    case ContentCheck::Result::cardRemoved:
        return QStringLiteral("cardRemoved");
    case ContentCheck::Result::signInNeeded:
        return QStringLiteral("signInNeeded");
    case ContentCheck::Result::unreachable:
    case ContentCheck::Result::inDrive:
    case ContentCheck::Result::gone:
        break;
    }
    return QStringLiteral("driveUnreachable");
}

// Example: one file kept as not in Drive, no failures, three deleted gives "kept: not in Drive:
// ID", then "deleted 3, kept 1, failed 0, freed N bytes (...); 1 synced file(s) remain on the
// card".
QString reportText(const CardCleaner::Report& report, int remaining) {
    QString text;
    for (const CardCleaner::Kept& kept : report.kept) {
        text += QStringLiteral("kept: %1: %2").arg(reasonText(kept.reason), kept.item.id());
        // In text the detail appears only for Drive or sign-in problems; reportJson carries every
        // non-empty detail.
        if (!kept.detail.isEmpty() &&
            (kept.reason == ContentCheck::Result::unreachable || kept.reason == ContentCheck::Result::signInNeeded))
            text += QStringLiteral(" (%1)").arg(kept.detail);
        text += QLatin1Char('\n');
    }
    for (const CardCleaner::Failure& failure : report.failed)
        text += QStringLiteral("failed: %1: %2\n").arg(failure.path, failure.error);
    text +=
        QStringLiteral("deleted %1, kept %2, failed %3, freed %4 bytes (%5); %6 synced file(s) remain on the card\n")
            .arg(report.removedCount)
            .arg(report.kept.size())
            .arg(report.failed.size())
            .arg(report.freedBytes)
            .arg(CliProgressPrinter::bytesText(report.freedBytes))
            .arg(remaining);
    return text;
}

// One compact object and a newline, so a whole report is one line. An empty report gives zero
// counts and empty arrays.
QString reportJson(const CardCleaner::Report& report, int remaining) {
    QJsonArray kept;
    for (const CardCleaner::Kept& item : report.kept) {
        QJsonObject object{{QStringLiteral("path"), item.item.id()}, {QStringLiteral("reason"), reasonId(item.reason)}};
        if (!item.detail.isEmpty())
            object.insert(QStringLiteral("detail"), item.detail);
        kept.append(object);
    }
    QJsonArray failed;
    for (const CardCleaner::Failure& failure : report.failed)
        failed.append(QJsonObject{{QStringLiteral("path"), failure.path}, {QStringLiteral("error"), failure.error}});
    const QJsonObject object{{QStringLiteral("deleted"), report.removedCount},
                             {QStringLiteral("freedBytes"), report.freedBytes},
                             {QStringLiteral("kept"), kept},
                             {QStringLiteral("failed"), failed},
                             {QStringLiteral("remaining"), remaining}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
}

// Checks go from cheap to costly: usage, then whether anyone can confirm, then sign-in, and only
// then the scan, so a bad call reaches neither Drive nor the volumes.
QCoro::Task<int> runClean(QStringList args) {
    const CliArguments arguments(QStringLiteral("clean"), args,
                                 {QStringLiteral("--synced"), QStringLiteral("--yes"), QStringLiteral("--json")});
    if (!arguments.isValid())
        co_return arguments.reportUsageError(synopsis);
    if (!arguments.operands().isEmpty())
        co_return arguments.reportUsageError(QStringLiteral("unexpected argument '%1'").arg(arguments.operands()[0]),
                                             synopsis);
    if (!arguments.has(QStringLiteral("--synced")))
        co_return arguments.reportUsageError(QStringLiteral("say what to delete: --synced"), synopsis);
    const bool json = arguments.has(QStringLiteral("--json"));
    const bool assumeYes = arguments.has(QStringLiteral("--yes"));
    // Without --yes, a piped or redirected stdin could never answer the question, so the run stops
    // with a usage error before asking.
    if (!assumeYes && ::isatty(STDIN_FILENO) != 1)
        co_return arguments.reportUsageError(
            QStringLiteral("stdin is not a terminal, so nobody can confirm: add --yes to delete"), synopsis);
    // Nothing goes unless Drive confirms it, and only a signed-in account can ask.
    if (const std::optional<int> notSignedIn = co_await CliSession::requireSignIn())
        co_return *notSignedIn;

    CardSession session;
    QCoro::Task<> scan = session.rescan();
    co_await scan;
    // Every synced item, as the panel's "clean all synced" takes them.
    const QList<ScannedMediaItem> items = session.ordered(session.syncedItems());
    // Nothing synced is success, not a failure.
    if (items.isEmpty()) {
        cliOut(json ? reportJson({}, 0) : QStringLiteral("Nothing to delete.\n"));
        co_return CliExit::ok;
    }
    if (!assumeYes) {
        const qint64 total = totalSizeBytes(items);
        if (!confirmed(QStringLiteral("Delete %1 synced file(s), %2, and their proxy and thumbnail files from the "
                                      "connected volumes, each once Drive confirms it holds the file?")
                           .arg(items.size())
                           .arg(CliProgressPrinter::bytesText(total)))) {
            cliErr(QStringLiteral("Nothing deleted.\n"));
            co_return CliExit::failed;
        }
    }

    // Progress is counted in footage bytes: checkProgress() is scaled by the total size, so 0.25
    // of 8 GB shows 2 GB hashed.
    CliHashProgress progress(QStringLiteral("checking in Drive"), CliProgressPrinter::stderrIsTerminal());
    progress.start({});
    const qint64 footageBytes = totalSizeBytes(items);
    CardCleaner& cleaner = session.cleaner();
    const QMetaObject::Connection connection =
        QObject::connect(&cleaner, &CardCleaner::checkProgressChanged, &cleaner, [&] {
            // Updates the bar only while the cleaner reports it is checking.
            if (cleaner.isChecking())
                progress.update(qint64(cleaner.checkProgress() * double(footageBytes)), footageBytes);
        });
    QCoro::Task<CardCleaner::Report> deletion = session.clean(items);
    const CardCleaner::Report report = co_await deletion;
    // The lambda captures locals by reference, so it is disconnected before those locals and the
    // printer finish.
    QObject::disconnect(connection);
    progress.finish();

    // The count left on the card is taken as the kept files plus the failed ones.
    const int remaining = int(report.kept.size() + report.failed.size());
    cliOut(json ? reportJson(report, remaining) : reportText(report, remaining));
    // The report is printed first, so a partial result is still shown; an expired sign-in then
    // outranks the plain failure exit.
    if (report.signInNeeded()) {
        cliErr(QStringLiteral("The sign-in is no longer valid: sign in again with 'tidemark-cli login'.\n"));
        co_return CliExit::notSignedIn;
    }
    // Exit 0 only when no file stayed for any reason.
    co_return report.kept.isEmpty() && report.failed.isEmpty() ? CliExit::ok : CliExit::failed;
}

// The exit codes and JSON keys in this help are what scripts rely on; keep them in step with the
// code above.
const CliRegistration registration({
    QStringLiteral("clean"),
    synopsis,
    QStringLiteral("Delete the media Google Drive holds from the connected DJI volumes."),
    QStringLiteral(
        "Deletes the synced files of every connected DJI volume together with the proxy (.LRF) and\n"
        "thumbnail (.THM) of each deleted video, as the panel's clean-up does. The ledger only says which\n"
        "files to look at: before a file goes, Drive is asked now, as verify asks, and the file is deleted\n"
        "only when Drive holds a non-trashed copy (the one the ledger names, or one carrying the file's\n"
        "fingerprint) whose size and MD5 equal the file's, read now. Every other file stays and is listed\n"
        "with its reason: 'kept: not in Drive', 'kept: Drive copy differs', 'kept: Drive could not be\n"
        "reached'. When Drive cannot be reached, nothing of it is deleted. Junk and new files stay. Progress\n"
        "(bytes hashed) goes to stderr; the last line says how many synced files remain on the card.\n\n"
        "  --synced  delete the synced files (required)\n"
        "  --yes     do not ask; without it the command asks on the terminal and refuses (exit 2)\n"
        "            when stdin is not one\n"
        "  --json    print {\"deleted\":N,\"freedBytes\":B,\"kept\":[{\"path\",\"reason\",\"detail\"}],\n"
        "            \"failed\":[{\"path\",\"error\"}],\"remaining\":N}; reason is notInDrive,\n"
        "            driveCopyDiffers, driveUnreachable, signInNeeded, changedOnCard, unreadable or\n"
        "            cardRemoved\n\n"
        "Exit 0 every synced file was deleted, 1 some stayed (kept or could not be deleted) or the\n"
        "question was declined, 2 bad usage, 3 not signed in or the sign-in expired."),
    runClean,
});

} // namespace
