#include "CliArguments.h"
#include "CliCommand.h"
#include "CliProgressPrinter.h"
#include "HeadlessPanel.h"

#include "media/DeviceDetector.h"
#include "panel/MenuBarViewModel.h"
#include "platform/StopSignalWatcher.h"
#include "upload/UploadError.h"
#include "upload/WakeSignal.h"

#include <cstdlib>

namespace {

const QString synopsis = QStringLiteral("watch");

void event(const QString& text) {
    cliOut(text + QLatin1Char('\n'));
}

QCoro::Task<int> runWatch(QStringList args) {
    const CliArguments arguments(QStringLiteral("watch"), args, {});
    if (!arguments.isValid())
        co_return arguments.reportUsageError(synopsis);
    if (!arguments.operands().isEmpty())
        co_return arguments.reportUsageError(QStringLiteral("unexpected argument '%1'").arg(arguments.operands()[0]),
                                             synopsis);
    if (const std::optional<int> notSignedIn = co_await HeadlessPanel::requireSignIn())
        co_return *notSignedIn;

    CliProgressPrinter printer(CliProgressPrinter::stderrIsTerminal());
    HeadlessPanel headless;
    MenuBarViewModel& panel = headless.panel();
    DeviceDetector& detector = panel.detector();
    WakeSignal wake;
    QStringList known;              // mount paths of the volumes seen and still connected
    QList<ConnectedDevice> pending; // seen, not synced yet
    std::optional<QString> syncingVolume;
    bool volumeGone = false;
    bool stopped = false;

    const auto update = [&] {
        const QList<ConnectedDevice> devices = detector.connectedDevices();
        QStringList connected;
        for (const ConnectedDevice& device : devices) {
            connected.append(device.id());
            if (known.contains(device.id()))
                continue;
            known.append(device.id());
            pending.append(device);
            event(QStringLiteral("volume seen: %1 (%2, %3)")
                      .arg(device.id(), device.volumeName, rawValue(device.deviceType)));
        }
        for (const QString& id : QStringList(known)) {
            if (connected.contains(id))
                continue;
            known.removeAll(id);
            pending.removeIf([&id](const ConnectedDevice& device) { return device.id() == id; });
            event(QStringLiteral("volume removed: %1").arg(id));
            if (syncingVolume == id) {
                // Reads from a card that is gone may still succeed from the page cache; the run must not.
                volumeGone = true;
                headless.cancel();
            }
        }
        wake.fire();
    };
    QObject::connect(&detector, &DeviceDetector::connectedDevicesChanged, &wake, update);

    StopSignalWatcher stops;
    QObject::connect(&stops, &StopSignalWatcher::stopRequested, &wake, [&](int count) {
        if (count > 1)
            std::_Exit(CliExit::interrupted);
        stopped = true;
        if (syncingVolume)
            printer.message(QStringLiteral("Stopping the upload in flight; the next sync resumes the file."));
        headless.cancel();
        wake.fire();
    });

    cliErr(QStringLiteral("Watching for DJI volumes; Ctrl-C stops.\n"));
    update();
    while (!stopped) {
        if (pending.isEmpty()) {
            QCoro::Task<> next = wake.wait();
            co_await next;
            continue;
        }
        const ConnectedDevice device = pending.takeFirst();
        // The panel also rescans by itself when volumes come and go, and a scan started before this volume
        // appeared may publish after ours: scan again until the results hold the volume.
        for (int attempt = 0; attempt < 5 && !stopped && known.contains(device.id()); ++attempt) {
            QCoro::Task<> scan = panel.scanAllConnectedVolumes();
            co_await scan;
            if (panel.volumeScanResults().contains(device.id()))
                break;
        }
        if (stopped)
            break;
        if (!known.contains(device.id()))
            continue;
        const QString prefix = device.id() + QLatin1Char('/');
        QList<ScannedMediaItem> items = panel.selectedItems();
        items.removeIf([&prefix](const ScannedMediaItem& item) { return !item.id().startsWith(prefix); });
        const qint64 total = totalSizeBytes(items);
        event(QStringLiteral("sync started: %1, %2 file(s), %3 bytes").arg(device.id()).arg(items.size()).arg(total));

        syncingVolume = device.id();
        volumeGone = false;
        UploadRunOutcome outcome{UploadResult{}, false, {}};
        if (!items.isEmpty()) {
            QCoro::Task<UploadRunOutcome> run = headless.sync(items, printer);
            outcome = co_await run;
        }
        syncingVolume.reset();
        if (stopped)
            break;
        if (outcome.result) {
            event(QStringLiteral("summary: %1: %2").arg(device.id(), HeadlessPanel::summaryText(*outcome.result)));
        } else {
            // The card left mid-run: its files can no longer be read, whatever the last request said.
            const QString error = volumeGone ? UploadError::fileNotFound().localizedDescription() : outcome.error;
            event(QStringLiteral("error: %1: %2").arg(device.id(), error));
        }
    }
    co_return CliExit::interrupted;
}

const CliRegistration registration({
    QStringLiteral("watch"),
    synopsis,
    QStringLiteral("Sync every DJI volume as it is mounted, until stopped."),
    QStringLiteral("Syncs the preselection of every connected DJI volume at start, then of each DJI volume mounted\n"
                   "later, one volume at a time, as 'tidemark-cli sync' does. One line per event on stdout:\n"
                   "  volume seen: PATH (NAME, DEVICE)\n"
                   "  sync started: PATH, N file(s), B bytes\n"
                   "  summary: PATH: uploaded N, skipped M, bytes B\n"
                   "  error: PATH: DESCRIPTION\n"
                   "  volume removed: PATH\n"
                   "A volume unmounted during its sync ends that sync with an error; watching goes on.\n"
                   "Runs until SIGINT or SIGTERM (exit 130; a sync in progress stops at once, keeping its session).\n"
                   "Exit 3 at start when not signed in."),
    runWatch,
});

} // namespace
