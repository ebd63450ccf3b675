/*
 * Scans the DCIM folder of each connected volume and marks each item as uploaded or preselected.
 * Settings come from auth.json: the junk size threshold and the account whose ledger records
 * count. The ledger must finish loading before any lookup. Each item goes into a JSON object and a
 * text line in the same pass, and only one of the two forms is printed at the end.
 */
#include "CliCommand.h"

#include "account/AuthConfig.h"
#include "common/AppPaths.h"
#include "ledger/Ledger.h"
#include "media/DeviceDetector.h"
#include "media/MediaScanner.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace {

// The junk threshold when the settings hold none.
constexpr qint64 defaultMinVideoSizeMB = 10;

// A missing or unreadable auth.json gives no config, and the defaults apply.
std::optional<AuthConfig> storedConfig() {
    QFile file(AppPaths::fileInApplicationFolder(QStringLiteral("auth.json")));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return AuthConfig::fromJson(file.readAll());
}

qint64 minVideoSizeBytes(const std::optional<AuthConfig>& config) {
    // Megabytes are binary. The default of 10 gives 10485760 bytes; a setting of 25 gives
    // 26214400.
    const qint64 megabytes = config ? config->minVideoSizeMB.value_or(defaultMinVideoSizeMB) : defaultMinVideoSizeMB;
    return megabytes * 1024 * 1024;
}

QString isoUtc(const QDateTime& date) {
    // Dates are shown in UTC, so the output does not depend on the machine's time zone.
    return date.toUTC().toString(Qt::ISODate);
}

QCoro::Task<int> runScan(QStringList args) {
    const bool json = args.removeAll(QStringLiteral("--json")) > 0;
    if (!args.isEmpty()) {
        cliErr(QStringLiteral("tidemark-cli scan: unexpected argument '%1'\nUsage: tidemark-cli scan [--json]\n")
                   .arg(args.first()));
        co_return CliExit::usage;
    }

    // The config is read once and serves both the threshold and the account id. With no config,
    // the account id is the empty string.
    const std::optional<AuthConfig> config = storedConfig();
    const qint64 threshold = minVideoSizeBytes(config);
    const DeviceDetector detector;
    Ledger ledger;
    // The records of another Google account than the signed-in one do not make a file uploaded.
    ledger.setAccountId(config ? config->accountId.value_or(QString()) : QString());
    // Awaited before the first isUploaded call, so lookups see the records already stored.
    co_await ledger.waitUntilLoaded();
    const MediaScanner scanner;

    QJsonArray volumes;
    QString text;
    const QLocale c = QLocale::c();
    const QList<ConnectedDevice> devices = detector.connectedDevices();
    for (const ConnectedDevice& device : devices) {
        // Volumes are scanned one after another, each awaited in turn, in the order the detector
        // lists them.
        const ScanResult result = co_await scanner.scan(device.dcimURL, threshold);
        QJsonArray items;
        QString lines;
        int uploadedCount = 0;
        for (const ScannedMediaItem& item : result.items) {
            // An item counts as uploaded when the ledger holds a record matching its name, size
            // and modification date.
            const bool uploaded = ledger.isUploaded(item.filename, item.sizeBytes, item.modificationDate);
            // The panel preselects what is new and sound.
            const bool selected = !uploaded && !item.isJunk && !item.isCorrupt;
            uploadedCount += uploaded ? 1 : 0;
            items.append(QJsonObject{{QStringLiteral("path"), item.id()},
                                     {QStringLiteral("filename"), item.filename},
                                     {QStringLiteral("sizeBytes"), item.sizeBytes},
                                     {QStringLiteral("kind"), identifier(item.kind)},
                                     {QStringLiteral("creationDate"), isoUtc(item.creationDate)},
                                     {QStringLiteral("isJunk"), item.isJunk},
                                     {QStringLiteral("isCorrupt"), item.isCorrupt},
                                     {QStringLiteral("uploaded"), uploaded},
                                     {QStringLiteral("selected"), selected}});
            // In the text, "corrupt" takes precedence over "junk". The JSON keeps both flags
            // separately.
            QStringList flags;
            if (selected)
                flags << QStringLiteral("selected");
            if (uploaded)
                flags << QStringLiteral("uploaded");
            if (item.isCorrupt)
                flags << QStringLiteral("corrupt");
            else if (item.isJunk)
                flags << QStringLiteral("junk");
            // Columns: the UTC date; the size with C-locale digit grouping, right-aligned in 15;
            // the kind in 12; the flags in 17; then the name. A wider value is not cut and pushes
            // the later columns over.
            lines += QStringLiteral("  %1  %2  %3  %4  %5\n")
                         .arg(isoUtc(item.creationDate), c.toString(item.sizeBytes).rightJustified(15),
                              identifier(item.kind).leftJustified(12), flags.join(QLatin1Char(',')).leftJustified(17),
                              item.filename);
        }
        // Totals for junk and ignored files come from the scanner's result. Only the uploaded
        // count is worked out here.
        volumes.append(QJsonObject{{QStringLiteral("path"), device.id()},
                                   {QStringLiteral("items"), items},
                                   {QStringLiteral("totalSizeBytes"), result.totalSizeBytes},
                                   {QStringLiteral("ignoredCount"), result.ignoredCount},
                                   {QStringLiteral("ignoredSizeBytes"), result.ignoredSizeBytes},
                                   {QStringLiteral("junkCount"), result.junkCount},
                                   {QStringLiteral("junkSizeBytes"), result.junkSizeBytes}});
        // Each volume's header line and summary come before its item lines.
        text += QStringLiteral("%1  %2\n  %3 items, %4 bytes; %5 already uploaded; %6 junk (%7 bytes); "
                               "%8 ignored (%9 bytes)\n")
                    .arg(device.displayName(), device.id())
                    .arg(result.items.size())
                    .arg(c.toString(result.totalSizeBytes))
                    .arg(uploadedCount)
                    .arg(result.junkCount)
                    .arg(c.toString(result.junkSizeBytes))
                    .arg(result.ignoredCount)
                    .arg(c.toString(result.ignoredSizeBytes)) +
                lines;
    }

    // With no devices, JSON mode prints {"volumes": []} and text mode prints the no-volume line.
    // Both exit ok.
    if (json)
        cliOut(QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("volumes"), volumes}}).toJson(QJsonDocument::Indented)));
    else
        cliOut(volumes.isEmpty() ? QStringLiteral("No DJI volume is connected.\n") : text);
    co_return CliExit::ok;
}

const CliRegistration registration({
    QStringLiteral("scan"),
    QStringLiteral("scan [--json]"),
    QStringLiteral("Scan the media of every connected DJI volume and mark what is already uploaded."),
    QStringLiteral("Walks the DCIM folder of every connected DJI volume, classifies the media, flags junk and\n"
                   "damaged files and looks each file up in the ledger by name and size.\n\n"
                   "  --json   print {volumes: [{path, items: [...], totalSizeBytes, ignoredCount,\n"
                   "           ignoredSizeBytes, junkCount, junkSizeBytes}]}"),
    runScan,
});

} // namespace
