/*
 * Implements the verify command: after the sign-in check and a rescan, each connected DJI volume
 * is checked against Drive by CardSession::verify, and one VolumeVerdict is collected per volume.
 * The verdicts are printed as text or as one compact JSON object, hints go to stderr, and the
 * verdicts are mapped to an exit code. The verifier's progress signal drives a CliHashProgress
 * that is started and finished around each volume. The --ignore flags are written onto each
 * verdict after it is checked. They change what safeToFormat() and the hints report, not what is
 * checked.
 */
#include "CliArguments.h"
#include "CliCommand.h"
#include "CliHashProgress.h"
#include "CliProgressPrinter.h"
#include "CliSession.h"

#include "account/AuthManager.h"
#include "media/DeviceDetector.h"
#include "session/CardSession.h"
#include "upload/MediaVerifier.h"
#include "upload/VolumeVerdict.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Shared by the registration and every usage error of this command.
const QString synopsis = QStringLiteral("verify [--json] [--ignore-unsupported] [--ignore-junk] [PATH...]");

// Builds one header line with the counts and the decision, then one indented line per problem
// file. Example: '/media/A: 10 verified, 1 missing, 0 mismatched, 0 junk, 0 corrupt: not safe to
// format' followed by '  missing: DCIM/X.MP4'.
QString verdictText(const VolumeVerdict& verdict) {
    QString text = QStringLiteral("%1: %2 verified, %3 missing, %4 mismatched, %5 junk, %6 corrupt")
                       .arg(verdict.path)
                       .arg(verdict.verified.size())
                       .arg(verdict.missing.size())
                       .arg(verdict.mismatched.size())
                       .arg(verdict.junk.size())
                       .arg(verdict.corrupt.size());
    // The not-covered count appears only when there is one; junk Drive lacks is listed below but
    // never counted in the header.
    if (!verdict.notCovered.isEmpty())
        text += QStringLiteral(", %1 not covered").arg(verdict.notCovered.size());
    text += QStringLiteral(": ");
    // A removed card wins over a Drive error, and both win over safeToFormat(); either one prints
    // 'not safe to format' whatever the lists hold.
    if (verdict.cardRemoved)
        text += QStringLiteral("not safe to format (the card was removed during verification)\n");
    else if (!verdict.error.isEmpty())
        text += QStringLiteral("not safe to format (Drive could not be asked: %1)\n").arg(verdict.error);
    else
        text += verdict.safeToFormat() ? QStringLiteral("safe to format\n") : QStringLiteral("not safe to format\n");
    for (const QString& name : verdict.missing)
        text += QStringLiteral("  missing: %1\n").arg(name);
    for (const QString& name : verdict.mismatched)
        text += QStringLiteral("  mismatched: %1\n").arg(name);
    for (const UncoveredFile& file : verdict.notCovered)
        text +=
            QStringLiteral("  not covered: %1 (%2)\n").arg(file.path, CliProgressPrinter::bytesText(file.sizeBytes));
    for (const UncoveredFile& file : verdict.unverifiedJunk)
        text += QStringLiteral("  junk not in Drive: %1 (%2)\n")
                    .arg(file.path, CliProgressPrinter::bytesText(file.sizeBytes));
    return text;
}

// The "name" key carries the file's path as the verdict holds it.
QJsonArray filesJson(const QList<UncoveredFile>& list) {
    QJsonArray files;
    for (const UncoveredFile& file : list)
        files.append(QJsonObject{{QStringLiteral("name"), file.path}, {QStringLiteral("size"), file.sizeBytes}});
    return files;
}

// The fixed keys are always present. notCovered, cardRemoved and error are added only when they
// carry something. safeToFormat() is read here, after the caller has set the accept flags.
QJsonObject verdictJson(const VolumeVerdict& verdict) {
    QJsonObject object{{QStringLiteral("path"), verdict.path},
                       {QStringLiteral("safeToFormat"), verdict.safeToFormat()},
                       {QStringLiteral("verified"), QJsonArray::fromStringList(verdict.verified)},
                       {QStringLiteral("missing"), QJsonArray::fromStringList(verdict.missing)},
                       {QStringLiteral("mismatched"), QJsonArray::fromStringList(verdict.mismatched)},
                       {QStringLiteral("junk"), QJsonArray::fromStringList(verdict.junk)},
                       {QStringLiteral("corrupt"), QJsonArray::fromStringList(verdict.corrupt)},
                       {QStringLiteral("unverifiedJunk"), filesJson(verdict.unverifiedJunk)}};
    if (!verdict.notCovered.isEmpty())
        object.insert(QStringLiteral("notCovered"), filesJson(verdict.notCovered));
    if (verdict.cardRemoved)
        object.insert(QStringLiteral("cardRemoved"), true);
    if (!verdict.error.isEmpty())
        object.insert(QStringLiteral("error"), verdict.error);
    return object;
}

QCoro::Task<int> runVerify(QStringList args) {
    // This command has no option that takes a value, so the list is parsed as given.
    const CliArguments arguments(
        QStringLiteral("verify"), args,
        {QStringLiteral("--json"), QStringLiteral("--ignore-unsupported"), QStringLiteral("--ignore-junk")});
    if (!arguments.isValid())
        co_return arguments.reportUsageError(synopsis);
    const bool json = arguments.has(QStringLiteral("--json"));
    const bool ignoreUnsupported = arguments.has(QStringLiteral("--ignore-unsupported"));
    const bool ignoreJunk = arguments.has(QStringLiteral("--ignore-junk"));

    // Checked before scanning, so a user who is not signed in is told at once and no volume is
    // read.
    if (const std::optional<int> notSignedIn = co_await CliSession::requireSignIn())
        co_return *notSignedIn;

    CardSession session;
    QCoro::Task<> scan = session.rescan();
    co_await scan;

    // Panel order, so the operands and the listed names follow the order the panel shows.
    QList<ScannedMediaItem> items = session.ordered(session.items());
    if (!arguments.operands().isEmpty()) {
        QString unknown;
        // Narrowed to the named items; the first operand that names none ends the command with a
        // usage error.
        items = CliSession::itemsNamed(items, arguments.operands(), &unknown);
        if (!unknown.isEmpty()) {
            cliErr(QStringLiteral("tidemark-cli verify: '%1' is not a media file of a connected DJI volume\n")
                       .arg(unknown));
            co_return CliExit::usage;
        }
    }
    // With no volume connected nothing can be declared safe, so the exit is 1 rather than 0.
    const QList<ConnectedDevice> devices = session.detector().connectedDevices();
    if (devices.isEmpty()) {
        cliErr(QStringLiteral("No DJI volume is connected: nothing can be declared safe to format.\n"));
        co_return CliExit::failed;
    }

    // Draws on stderr like the sync progress, labelled 'verifying'.
    CliHashProgress progress(QStringLiteral("verifying"), CliProgressPrinter::stderrIsTerminal());
    MediaVerifier& verifier = session.verifier();
    // The lambda captures `progress` by reference, so the connection is kept in order to be cut
    // once every volume is done.
    const QMetaObject::Connection connection =
        QObject::connect(&verifier, &MediaVerifier::progress, &verifier,
                         [&progress](qint64 hashed, qint64 total) { progress.update(hashed, total); });
    QList<VolumeVerdict> verdicts;
    for (const ConnectedDevice& device : devices) {
        // The trailing slash keeps '/media/CARD' from claiming the items of '/media/CARD2'.
        const QString root = device.id().endsWith(QLatin1Char('/')) ? device.id() : device.id() + QLatin1Char('/');
        QList<ScannedMediaItem> onCard = items;
        // Keeps only the items whose id lies under this volume's root.
        onCard.removeIf([&root](const ScannedMediaItem& item) { return !item.id().startsWith(root); });
        // Named operands check only their own cards.
        if (onCard.isEmpty() && !arguments.operands().isEmpty())
            continue;
        progress.start(device.id());
        // A whole card is checked for files no sync takes as well; named files only for themselves.
        const QString dcim = arguments.operands().isEmpty() ? device.dcimPath() : QString();
        // Volumes are checked one after the other; the progress bar restarts for each.
        QCoro::Task<VolumeVerdict> check = session.verify(device.id(), onCard, dcim);
        VolumeVerdict verdict = co_await check;
        // Set after the check so the verdict is computed the same way with or without the flags.
        verdict.notCoveredAccepted = ignoreUnsupported;
        verdict.junkAccepted = ignoreJunk;
        verdicts.append(std::move(verdict));
        progress.finish();
    }
    QObject::disconnect(connection);

    // These flags gather the verdicts for the exit code and for the hints, each of which is
    // printed once however many volumes call for it.
    bool allSafe = true;
    bool notInDrive = false;
    bool notCovered = false;
    bool junkLost = false;
    QJsonArray volumes;
    QString text;
    for (const VolumeVerdict& verdict : verdicts) {
        // A single unsafe volume makes the whole command exit 1.
        allSafe = allSafe && verdict.safeToFormat();
        notInDrive = notInDrive || verdict.notInDriveCount() > 0;
        // Not-covered files count toward the hint only when --ignore-unsupported did not accept
        // them; the same holds for junk below.
        notCovered = notCovered || (!verdict.notCovered.isEmpty() && !verdict.notCoveredAccepted);
        junkLost = junkLost || (!verdict.unverifiedJunk.isEmpty() && !verdict.junkAccepted);
        volumes.append(verdictJson(verdict));
        text += verdictText(verdict);
    }
    // One compact line on stdout, while the hints go to stderr, so the JSON can be parsed as it
    // stands.
    if (json)
        cliOut(QString::fromUtf8(
                   QJsonDocument(QJsonObject{{QStringLiteral("volumes"), volumes}}).toJson(QJsonDocument::Compact)) +
               QLatin1Char('\n'));
    else
        cliOut(text);
    if (notInDrive)
        cliErr(QStringLiteral("'tidemark-cli sync --recheck' uploads the files Drive lacks again.\n"));
    if (notCovered)
        cliErr(QStringLiteral("No sync takes the files listed as not covered: copy them elsewhere, or run "
                              "'tidemark-cli verify --ignore-unsupported' if they may be lost.\n"));
    if (junkLost)
        cliErr(QStringLiteral("Junk and empty files listed as not in Drive are lost when the card is formatted: "
                              "'tidemark-cli sync PATH' uploads them, or run 'tidemark-cli verify --ignore-junk' if "
                              "they may be lost.\n"));
    // Lookups Google refused for want of a sign-in say nothing about the card: the user has to sign in first.
    if (!allSafe && AuthManager::shared().needsSignIn()) {
        // The refused tokens leave the keyring before the process does.
        co_await AuthManager::shared().flushSecrets();
        // Exit 3 takes the place of exit 1 here: the lookups failed for want of a sign-in, not
        // because the card lacks files.
        cliErr(CliSession::signInExpiredText() + QLatin1Char('\n'));
        co_return CliExit::notSignedIn;
    }
    // All verdicts safe gives exit 0; any other case gives exit 1.
    co_return allSafe ? CliExit::ok : CliExit::failed;
}

// A static registration of the command with its help text and runVerify.
const CliRegistration registration({
    QStringLiteral("verify"),
    synopsis,
    QStringLiteral("Check by content that the media of the connected DJI volumes are in Google Drive."),
    QStringLiteral(
        "For every media file of every connected DJI volume (or the given PATHs), asks Drive for the copy\n"
        "the ledger names, or else for a file carrying the file's fingerprint, and compares its size and\n"
        "MD5 with the local file's, hashed now. A file is verified only when Drive holds a non-trashed\n"
        "copy with the same content. One line per volume ends 'safe to format' when every file is\n"
        "verified, else 'not safe to format', followed by the files that are missing or mismatched and\n"
        "the junk or empty files Drive lacks ('junk not in Drive'). Without PATH, the files under DCIM that no sync "
        "takes (hidden\n"
        "names, names not valid in the system's encoding, unknown extensions, folders a scan does\n"
        "not enter) are listed as 'not covered' with their size, and the card is not safe to format\n"
        "while any is there. Progress (bytes hashed) goes to stderr.\n\n"
        "  --json                print {\"volumes\":[{\"path\",\"safeToFormat\",\"verified\":[names],\n"
        "                        \"missing\":[...],\"mismatched\":[...],\"junk\":[...],\"corrupt\":[...],\n"
        "                        \"unverifiedJunk\":[{\"name\",\"size\"}],\"notCovered\":[{\"name\",\"size\"}]}]};\n"
        "                        names are relative to the volume\n"
        "  --ignore-unsupported  files listed as not covered may be lost: they do not keep a card\n"
        "                        from being safe to format\n"
        "  --ignore-junk         junk and empty files Drive lacks may be lost: they do not keep a card\n"
        "                        from being safe to format\n\n"
        "A file that changes while it is hashed counts as mismatched; a volume removed during the check,\n"
        "or a Drive lookup that keeps failing, is never safe to format.\n"
        "Exit 0 every volume is safe to format, 1 one is not (or none is connected), 2 bad option,\n"
        "empty or unknown PATH, 3 not signed in (also when Google refused the saved sign-in during the\n"
        "check)."),
    runVerify,
});

} // namespace
