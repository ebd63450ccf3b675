/*
 * Implements the watch command, a long-running loop that takes one pending volume at a time,
 * rescans until the volume's items show up, and uploads its preselection. After a run that went
 * through, the card is released: checked and ejected under --eject, and unmounted if this process
 * mounted it. After a failed run, it is reported and retried later with a growing wait. Detector,
 * sign-in, stop-signal and retry-timer callbacks only change the shared locals and fire the
 * WakeSignal; the loop does all uploads. Cancelling the session is the single way a callback cuts
 * a run short.
 */
#include "CliArguments.h"
#include "CliCommand.h"
#include "CliProgressPrinter.h"
#include "CliSession.h"

#include "account/AuthManager.h"
#include "media/DeviceDetector.h"
#include "platform/RemovableMounter.h"
#include "platform/StopSignalWatcher.h"
#include "platform/VolumeEjector.h"
#include "session/CardSession.h"
#include "upload/UploadError.h"
#include "upload/WakeSignal.h"

#include <QHash>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

// Shared by the registration and every usage error of this command.
const QString synopsis = QStringLiteral("watch [--mount] [--eject] [--retry-after SECONDS]");
// A card whose sync failed is tried again after this, doubling with each failure in a row up to the cap.
constexpr double defaultRetrySeconds = 60;
// 1800 seconds: both the cap of the doubling wait and the largest --retry-after accepted.
constexpr double maxRetrySeconds = 30 * 60;

// Each event is one line on stdout, so another program can follow it line by line.
void event(const QString& text) {
    cliOut(text + QLatin1Char('\n'));
}

// The same decision order as verify: a removed volume first, then a Drive error, then the counts.
QString verdictLine(const VolumeVerdict& verdict) {
    if (verdict.cardRemoved)
        return QStringLiteral("not checked: the volume went away");
    if (!verdict.error.isEmpty())
        return QStringLiteral("not checked: %1").arg(verdict.error);
    if (verdict.safeToFormat())
        return QStringLiteral("safe to format (%1 verified)").arg(verdict.verified.size());
    return QStringLiteral("not safe to format (%1 not in Drive, %2 not covered)")
        .arg(verdict.notInDriveCount())
        .arg(verdict.notCovered.size());
}

// Refused and none both fall through to UDisks2's own detail text.
QString ejectFailureLine(const VolumeEjector::Result& result) {
    switch (result.failure) {
    case VolumeEjector::Failure::busy:
        return QStringLiteral("a program still has files open on it");
    case VolumeEjector::Failure::notFound:
        return QStringLiteral("UDisks2 knows no file system mounted there");
    case VolumeEjector::Failure::unavailable:
        return QStringLiteral("UDisks2 is not running");
    case VolumeEjector::Failure::refused:
    case VolumeEjector::Failure::none:
        break;
    }
    return QStringLiteral("UDisks2 refused: %1").arg(result.detail);
}

QCoro::Task<int> runWatch(QStringList args) {
    // Taken out of the list before CliArguments parses the flags, as sync does with --limit-mbps.
    const std::optional<QString> retryText = CliArguments::takeValueOption(args, QStringLiteral("--retry-after"));
    const CliArguments arguments(QStringLiteral("watch"), args, {QStringLiteral("--mount"), QStringLiteral("--eject")});
    if (!arguments.isValid())
        co_return arguments.reportUsageError(synopsis);
    // The volumes to watch come from the detector, so any operand is refused.
    if (!arguments.operands().isEmpty())
        co_return arguments.reportUsageError(QStringLiteral("unexpected argument '%1'").arg(arguments.operands()[0]),
                                             synopsis);
    double firstRetrySeconds = defaultRetrySeconds;
    if (retryText) {
        bool ok = false;
        firstRetrySeconds = retryText->toDouble(&ok);
        // The negated range test also refuses NaN, since it fails both comparisons. Example: '0.5'
        // and '1801' are refused, while '1' and '1800' are taken.
        if (!ok || !(firstRetrySeconds >= 1 && firstRetrySeconds <= maxRetrySeconds))
            co_return arguments.reportUsageError(
                QStringLiteral("--retry-after takes seconds from 1 to %1").arg(maxRetrySeconds), synopsis);
    }
    const bool mountCards = arguments.has(QStringLiteral("--mount"));
    const bool ejectCards = arguments.has(QStringLiteral("--eject"));
    // Both options talk to UDisks2, so without it the command refuses them at start, not at the
    // first card.
    if ((mountCards || ejectCards) && !VolumeEjector::isAvailable()) {
        cliErr(QStringLiteral("tidemark-cli watch: %1 needs the disk service UDisks2 (org.freedesktop.UDisks2 on the "
                              "system bus), which is not running here. Install and start udisks2, or watch without "
                              "it and let another program mount the cards.\n")
                   .arg(mountCards ? QStringLiteral("--mount") : QStringLiteral("--eject")));
        co_return CliExit::usage;
    }
    AuthManager& account = AuthManager::shared();
    // The account must be ready before needsSignIn() is read.
    co_await account.ready();
    // A sign-in Google refused is waited for: a new one (from 'tidemark-cli login' or the app) resumes the work.
    if (!account.needsSignIn()) {
        if (const std::optional<int> notSignedIn = co_await CliSession::requireSignIn())
            co_return *notSignedIn;
    }

    CliProgressPrinter printer(CliProgressPrinter::stderrIsTerminal());
    CardSession session;
    DeviceDetector& detector = session.detector();
    WakeSignal wake;
    QStringList known;              // mount paths of the volumes seen and still connected
    QList<ConnectedDevice> pending; // seen, not synced yet
    // The volume being uploaded; update() cancels the session only when this volume leaves.
    std::optional<QString> syncingVolume;
    // Set when the syncing volume leaves, so the loop reports the run as a missing file whatever
    // outcome came back.
    bool volumeGone = false;
    bool stopped = false;
    // Keeps the sign-in message to one line until a new sign-in resets it.
    bool toldSignIn = false;
    QHash<QString, double> retryDelays; // per volume: the wait before its next retry
    // Per volume waiting for a retry: the context of its timer (deleting it drops the retry).
    QHash<QString, QObject*> retryTimers;
    // `take` removes the entry; deleting the context object cancels its pending single-shot timer.
    const auto dropRetry = [&retryTimers](const QString& id) {
        if (QObject* context = retryTimers.take(id))
            context->deleteLater();
    };

    // Compares the detector's volumes with `known`. New ones are queued. A gone one loses its
    // retry, its backoff and its queue entry, and the run is cancelled if it is the volume being
    // synced. The wake fires every time so the loop rechecks its state.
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
        // Iterates a copy because `known` is changed inside the loop.
        for (const QString& id : QStringList(known)) {
            if (connected.contains(id))
                continue;
            known.removeAll(id);
            dropRetry(id);
            retryDelays.remove(id);
            pending.removeIf([&id](const ConnectedDevice& device) { return device.id() == id; });
            event(QStringLiteral("volume removed: %1").arg(id));
            if (syncingVolume == id) {
                // Reads from a card that is gone may still succeed from the page cache; the run must not.
                volumeGone = true;
                session.cancel();
            }
        }
        wake.fire();
    };
    // `wake` is the context object, so these handlers are dropped together with it.
    QObject::connect(&detector, &DeviceDetector::connectedDevicesChanged, &wake, update);
    // Only the change to signed in matters: it resets the once-only message and wakes the loop to
    // sync the volumes still pending.
    QObject::connect(&account, &AuthManager::isAuthenticatedChanged, &wake, [&] {
        if (!account.isAuthenticated())
            return;
        if (toldSignIn)
            event(QStringLiteral("signed in: syncing the connected volumes"));
        toldSignIn = false;
        wake.fire();
    });

    StopSignalWatcher stops;
    // A first stop cancels any run and wakes the loop so it leaves its wait; a second stop exits
    // at once without unwinding.
    QObject::connect(&stops, &StopSignalWatcher::stopRequested, &wake, [&](int count) {
        if (count > 1)
            std::_Exit(CliExit::interrupted);
        stopped = true;
        if (syncingVolume)
            printer.message(QStringLiteral("Stopping the upload in flight; the next sync resumes the file."));
        session.cancel();
        wake.fire();
    });

    // Constructed even without --mount, since releaseCard asks it whether a card was mounted here.
    RemovableMounter mounter;
    if (mountCards) {
        QObject::connect(&mounter, &RemovableMounter::mounted, &wake, [](const QString& path, const QString& device) {
            event(QStringLiteral("mounted: %1 (%2)").arg(path, device));
        });
        QObject::connect(&mounter, &RemovableMounter::ignored, &wake, [](const QString& device) {
            event(QStringLiteral("ignored: %1 (no DCIM folder)").arg(device));
        });
        QObject::connect(&mounter, &RemovableMounter::failed, &wake, [](const QString& device, const QString& why) {
            event(QStringLiteral("error: %1: cannot mount: %2").arg(device, why));
        });
        // A false result from start() means UDisks2 did not answer, and watch ends with a usage
        // error.
        QCoro::Task<bool> starting = mounter.start();
        if (!co_await starting) {
            cliErr(QStringLiteral("tidemark-cli watch: UDisks2 does not answer; --mount cannot work.\n"));
            co_return CliExit::usage;
        }
    }
    // After a run that went through: the card is checked and ejected when safe to format (--eject); a card this
    // process mounted is unmounted again in any case.
    const auto releaseCard = [&](QString path) -> QCoro::Task<> {
        // Tracks the eject so that an ejected card is not unmounted a second time below.
        bool ejected = false;
        // A card already gone from `known` is not checked, since nothing is left to read.
        if (ejectCards && known.contains(path)) {
            // This call checks the whole volume, as verify does without PATH.
            QCoro::Task<VolumeVerdict> check = session.verify(path);
            const VolumeVerdict verdict = co_await check;
            event(QStringLiteral("verdict: %1: %2").arg(path, verdictLine(verdict)));
            // No eject after a stop, so the process ends without powering drives off.
            if (verdict.safeToFormat() && !stopped) {
                QCoro::Task<VolumeEjector::Result> ejecting = VolumeEjector::eject(path);
                const VolumeEjector::Result result = co_await ejecting;
                ejected = result.ok();
                if (ejected) {
                    // The mounter is told to forget the path, so it no longer counts as mounted
                    // here.
                    mounter.forget(path);
                    event(QStringLiteral("ejected: %1").arg(path));
                } else {
                    event(QStringLiteral("error: %1: cannot eject: %2").arg(path, ejectFailureLine(result)));
                }
            }
        }
        // A card that stayed mounted, because it is unsafe, could not be ejected or --eject is
        // off, is unmounted only if this process mounted it.
        if (!ejected && mounter.mountedHere(path)) {
            QCoro::Task<VolumeEjector::Result> unmounting = mounter.unmount(path);
            const VolumeEjector::Result result = co_await unmounting;
            if (result.ok())
                event(QStringLiteral("unmounted: %1").arg(path));
            else
                event(QStringLiteral("error: %1: cannot unmount: %2").arg(path, ejectFailureLine(result)));
        }
    };

    cliErr(QStringLiteral("Watching for DJI volumes; Ctrl-C stops.\n"));
    // Prints the sign-in line once; the isAuthenticatedChanged handler clears the flag.
    const auto tellSignIn = [&] {
        if (toldSignIn)
            return;
        toldSignIn = true;
        event(QStringLiteral("sign-in needed: %1").arg(CliSession::signInExpiredText()));
    };
    // The first call picks up the volumes connected before the loop starts.
    update();
    while (!stopped) {
        // Pending volumes while signed out are the one case that calls for the sign-in message.
        if (!pending.isEmpty() && !account.isAuthenticated())
            tellSignIn();
        // Nothing to do, or no sign-in to do it with: the loop sleeps until a callback fires the
        // wake, and pending volumes stay queued.
        if (pending.isEmpty() || !account.isAuthenticated()) {
            QCoro::Task<> next = wake.wait();
            co_await next;
            continue;
        }
        // Volumes are taken first in, first out, apart from sign-in retries put back at the front.
        const ConnectedDevice device = pending.takeFirst();
        // The session also rescans by itself when volumes come and go, and a scan started before this volume
        // appeared may publish after ours: scan again until the results hold the volume.
        for (int attempt = 0; attempt < 5 && !stopped && known.contains(device.id()); ++attempt) {
            // At most five rescans; the tries stop early when a stop arrives or the volume leaves.
            QCoro::Task<> scan = session.rescan();
            co_await scan;
            if (session.scanResults().contains(device.id()))
                break;
        }
        if (stopped)
            break;
        // The volume left while it was being scanned; update() has already reported it.
        if (!known.contains(device.id()))
            continue;
        // The slash keeps one volume's prefix from matching a longer sibling's paths.
        const QString prefix = device.id() + QLatin1Char('/');
        // The preselection covers every volume; only this volume's items are kept.
        QList<ScannedMediaItem> items = session.selectedItems();
        items.removeIf([&prefix](const ScannedMediaItem& item) { return !item.id().startsWith(prefix); });
        const qint64 total = totalSizeBytes(items);
        event(QStringLiteral("sync started: %1, %2 file(s), %3 bytes").arg(device.id()).arg(items.size()).arg(total));

        // Set before the run so that update() can tell which volume's removal must cancel it.
        syncingVolume = device.id();
        volumeGone = false;
        UploadRunOutcome outcome;
        // An empty result lets a volume with nothing new count as a success and be released.
        outcome.result = UploadResult{};
        if (!items.isEmpty()) {
            QCoro::Task<UploadRunOutcome> run = CliSession::sync(session, items, printer);
            outcome = co_await run;
        }
        // Cleared before the outcome is judged, so a later removal no longer cancels anything.
        syncingVolume.reset();
        if (stopped)
            break;
        // A success resets the volume's backoff, so its next failure waits the first delay again.
        if (outcome.result) {
            retryDelays.remove(device.id());
            event(QStringLiteral("summary: %1: %2").arg(device.id(), CliSession::summaryText(*outcome.result)));
            QCoro::Task<> release = releaseCard(device.id());
            co_await release;
        } else if (volumeGone) {
            // The card left mid-run: its files can no longer be read, whatever the last request said.
            event(QStringLiteral("error: %1: %2").arg(device.id(), UploadError::fileNotFound().localizedDescription()));
        } else if (outcome.stop == UploadRunOutcome::Stop::needsSignIn && !account.isAuthenticated()) {
            // Synced again as soon as a new sign-in lands.
            event(QStringLiteral("summary: %1: %2").arg(device.id(), CliSession::summaryText(outcome)));
            // Put back at the front, so it is synced first once a new sign-in wakes the loop.
            pending.prepend(device);
            tellSignIn();
        } else {
            event(QStringLiteral("error: %1: %2").arg(device.id(), CliSession::stopText(outcome)));
            event(QStringLiteral("summary: %1: %2").arg(device.id(), CliSession::summaryText(outcome)));
            // Not waiting for the card to come back: tried again after a while, the waits growing.
            const double delay = retryDelays.value(device.id(), firstRetrySeconds);
            // The stored wait doubles up to the cap. Example with 60 s: the waits run 60, 120,
            // 240, 480, 960, then 1800 each time after.
            retryDelays.insert(device.id(), std::min(delay * 2, maxRetrySeconds));
            // Any earlier timer for this volume is dropped, so at most one retry is pending per
            // volume.
            dropRetry(device.id());
            // A child of `wake`, so the timer cannot outlive the loop's state.
            auto* context = new QObject(&wake);
            retryTimers.insert(device.id(), context);
            // When it fires, the volume is queued again only if it is still connected, still
            // known, and not already pending.
            QTimer::singleShot(std::chrono::milliseconds(qint64(delay * 1000)), context, [&, id = device.id()] {
                dropRetry(id);
                const QList<ConnectedDevice> devices = detector.connectedDevices();
                for (const ConnectedDevice& connected : devices) {
                    if (connected.id() == id && known.contains(id) &&
                        std::none_of(pending.cbegin(), pending.cend(),
                                     [&id](const ConnectedDevice& d) { return d.id() == id; })) {
                        event(QStringLiteral("retry: %1").arg(id));
                        pending.append(connected);
                        wake.fire();
                    }
                }
            });
            // The seconds are truncated for the message, so a 1.5 s wait prints as '1 s'.
            event(QStringLiteral("retry scheduled: %1 in %2 s").arg(device.id()).arg(qint64(delay)));
        }
    }
    // Only a stop ends the loop, so the command always exits with the interrupted code.
    co_return CliExit::interrupted;
}

// A static registration of the command with its help text and runWatch.
const CliRegistration registration({
    QStringLiteral("watch"),
    synopsis,
    QStringLiteral("Sync every DJI volume as it is mounted, until stopped."),
    QStringLiteral(
        "Syncs the preselection of every connected DJI volume at start, then of each DJI volume mounted\n"
        "later, one volume at a time, as 'tidemark-cli sync' does. One line per event on stdout:\n"
        "  volume seen: PATH (NAME, DEVICE)\n"
        "  sync started: PATH, N file(s), B bytes\n"
        "  summary: PATH: uploaded N, skipped M, bytes B\n"
        "  error: PATH: DESCRIPTION\n"
        "  retry scheduled: PATH in N s / retry: PATH\n"
        "  sign-in needed: WHAT TO DO / signed in: syncing the connected volumes\n"
        "  volume removed: PATH\n"
        "  mounted: PATH (DEVICE) / ignored: DEVICE (no DCIM folder) / unmounted: PATH   (--mount)\n"
        "  verdict: PATH: safe to format (N verified) / not safe to format (...) / ejected: PATH   (--eject)\n"
        "A volume unmounted during its sync ends that sync with an error; watching goes on. A sync that\n"
        "fails otherwise is tried again while the volume stays mounted, after --retry-after seconds\n"
        "(default 60), doubling with each failure up to 30 minutes. When Google no longer accepts the\n"
        "sign-in, watch says so once and keeps running; a new sign-in ('tidemark-cli login' or the app)\n"
        "syncs the volumes still mounted.\n"
        "--mount asks UDisks2 to mount each removable file system attached (at start and later) that is\n"
        "not mounted, keeps those with a DCIM folder, and unmounts each again after its run; a headless\n"
        "user service needs a polkit rule for that (see tidemark-cli(1)). --eject checks each card by\n"
        "content after its run (as verify does) and, when it is safe to format, unmounts it and powers\n"
        "the drive off. Both need UDisks2 on the system bus and are refused (exit 2) without it.\n"
        "Runs until SIGINT or SIGTERM (exit 130; a sync in progress stops at once, keeping its session).\n"
        "Exit 3 at start when never signed in."),
    runWatch,
});

} // namespace
