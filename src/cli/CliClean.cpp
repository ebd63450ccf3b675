#include "CliArguments.h"
#include "CliCommand.h"
#include "CliProgressPrinter.h"
#include "HeadlessPanel.h"

#include "panel/MenuBarViewModel.h"
#include "shell/MediaDeletionHelper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <unistd.h>

namespace {

const QString synopsis = QStringLiteral("clean --synced [--yes] [--json]");

// Asks on the terminal; anything but y or yes declines.
bool confirmed(const QString& question) {
    cliErr(question + QStringLiteral(" [y/N] "));
    QTextStream input(stdin);
    const QString answer = input.readLine().trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes");
}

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
    if (!assumeYes && ::isatty(STDIN_FILENO) != 1)
        co_return arguments.reportUsageError(
            QStringLiteral("stdin is not a terminal, so nobody can confirm: add --yes to delete"), synopsis);

    HeadlessPanel headless;
    MenuBarViewModel& panel = headless.panel();
    QCoro::Task<> scan = panel.scanAllConnectedVolumes();
    co_await scan;
    // The panel's "clean all synced": every synced item, which it only offers while nothing is selected.
    panel.deselectAllItems();
    panel.requestCleanAllSynced();
    MediaDeletionHelper& helper = panel.deletionHelper();
    const QList<ScannedMediaItem> items = helper.itemsToBatchDelete();
    helper.setShowBatchDeleteConfirm(false);

    int deleted = 0;
    qint64 freedBytes = 0;
    if (!items.isEmpty()) {
        if (!assumeYes) {
            const qint64 total = totalSizeBytes(items);
            if (!confirmed(QStringLiteral("Delete %1 synced file(s), %2, and their proxy and thumbnail files from the "
                                          "connected volumes?")
                               .arg(items.size())
                               .arg(CliProgressPrinter::bytesText(total)))) {
                cliErr(QStringLiteral("Nothing deleted.\n"));
                co_return CliExit::failed;
            }
        }
        const std::function<void(int, qint64)> onDone = [&](int removedCount, qint64 freed) {
            deleted = removedCount;
            freedBytes = freed;
        };
        QCoro::Task<> deletion = helper.executeBatchDelete(items, onDone);
        co_await deletion;
    }
    const QList<MediaDeletionHelper::Failure> failures =
        items.isEmpty() ? QList<MediaDeletionHelper::Failure>{} : helper.lastBatchFailures();
    const QList<ScannedMediaItem> refused = items.isEmpty() ? QList<ScannedMediaItem>{} : helper.lastRefusedItems();

    if (json) {
        QJsonArray failed;
        for (const MediaDeletionHelper::Failure& failure : failures)
            failed.append(
                QJsonObject{{QStringLiteral("path"), failure.path}, {QStringLiteral("error"), failure.error}});
        QJsonArray kept;
        for (const ScannedMediaItem& item : refused)
            kept.append(item.id());
        const QJsonObject object{{QStringLiteral("deleted"), deleted},
                                 {QStringLiteral("freedBytes"), freedBytes},
                                 {QStringLiteral("failed"), failed},
                                 {QStringLiteral("notInDrive"), kept}};
        cliOut(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
    } else if (items.isEmpty()) {
        cliOut(QStringLiteral("Nothing to delete.\n"));
    } else {
        QString text = QStringLiteral("deleted %1, freed %2 bytes (%3)\n")
                           .arg(deleted)
                           .arg(freedBytes)
                           .arg(CliProgressPrinter::bytesText(freedBytes));
        for (const MediaDeletionHelper::Failure& failure : failures)
            text += QStringLiteral("failed: %1: %2\n").arg(failure.path, failure.error);
        for (const ScannedMediaItem& item : refused)
            text += QStringLiteral("not deleted: not confirmed in Drive: %1\n").arg(item.id());
        cliOut(text);
    }
    co_return failures.isEmpty() && refused.isEmpty() ? CliExit::ok : CliExit::failed;
}

const CliRegistration registration({
    QStringLiteral("clean"),
    synopsis,
    QStringLiteral("Delete the media already in Google Drive from the connected DJI volumes."),
    QStringLiteral("Deletes every synced file of every connected DJI volume together with its proxy (.LRF) and\n"
                   "thumbnail (.THM), as the panel's clean-up does. A file goes only when its content fingerprint,\n"
                   "computed now, is in the ledger; a file that merely shares the name and size of an upload stays\n"
                   "and is listed as 'not deleted: not confirmed in Drive'. Junk and new files stay.\n\n"
                   "  --synced  delete the synced files (required)\n"
                   "  --yes     do not ask; without it the command asks on the terminal and refuses (exit 2)\n"
                   "            when stdin is not one\n"
                   "  --json    print {\"deleted\":N,\"freedBytes\":B,\"failed\":[{\"path\":...,\"error\":...}],\n"
                   "            \"notInDrive\":[paths]}\n\n"
                   "Exit 0 ok, 1 some files could not be deleted, were not confirmed in Drive or the question was\n"
                   "declined, 2 bad usage."),
    runClean,
});

} // namespace
