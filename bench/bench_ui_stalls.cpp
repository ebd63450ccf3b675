// How long the main thread stops answering while the UploadEngine syncs 200 files from tmpfs (fingerprints, Drive
// queries, requests, ledger records) into the emulator, which runs as a separate process: a 10 ms timer ticks on it,
// and the longest gap between ticks less those 10 ms is the longest a window would have waited (one frame is 16 ms).
// Prints: sync 200 files UI-thread stall: longest X ms (gap between ticks G ms, own work Y ms), goal 16 ms, load L,
// ratio X/16

#include "BenchSupport.h"
#include "StallMonitor.h"
#include "UploadRig.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kFiles = 200;
constexpr double kGoalMs = 16;
constexpr int kRuns = 3;

// A card's mix: a clip after every nine photos; clips pass the two fingerprint windows.
bool isClip(int i) {
    return i % 10 == 9;
}

qint64 sizeOf(int i) {
    return isClip(i) ? 9 * 1024 * 1024 + i * 4099 : 256 * 1024 + i * 4099;
}

bool writeCard(const QString& folder, QList<ScannedMediaItem>& items) {
    QByteArray content = Bench::pseudoRandomBytes(sizeOf(kFiles - 1));
    for (int i = 0; i < kFiles; ++i) {
        const bool clip = isClip(i);
        const QString path =
            folder + QStringLiteral("/DJI_%1%2").arg(i, 4, 10, QLatin1Char('0')).arg(clip ? ".MP4" : ".JPG");
        std::memcpy(content.data(), &i, sizeof i); // every file its own fingerprint
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content.constData(), sizeOf(i)) != sizeOf(i))
            return false;
        file.close();
        items << UploadRig::item(path);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(Bench::scratchParent() + QStringLiteral("/tidemark-bench-stalls-XXXXXX"));
    QList<ScannedMediaItem> items;
    if (!dir.isValid() || !writeCard(dir.path(), items)) {
        std::fprintf(stderr, "bench_ui_stalls: cannot write the files\n");
        return 1;
    }

    std::vector<double> gaps;
    std::vector<double> busy;
    for (int run = 0; run < kRuns; ++run) {
        Bench::ChildEmulator emulator;
        if (!emulator.start())
            return 1;
        UploadRig rig(emulator.baseUrl(), emulator.mintAccessToken());
        StallMonitor monitor;
        monitor.start();
        const std::optional<UploadResult> result = rig.upload(items);
        const StallMonitor::Stall stall = monitor.stop();
        if (!result || result->uploadedCount != kFiles || rig.ledger().count() != kFiles) {
            std::fprintf(stderr, "bench_ui_stalls: the sync did not upload and record every file\n");
            return 1;
        }
        gaps.push_back(stall.gapMs);
        busy.push_back(stall.busyMs);
    }
    const double gap = Bench::median(gaps);
    const double stall = std::max(gap - StallMonitor::tickMs, 0.0);
    Bench::printLine(QStringLiteral("sync %1 files UI-thread stall: longest %2 ms (gap between ticks %3 ms, own work "
                                    "%4 ms, medians of %5), goal %6 ms")
                         .arg(kFiles)
                         .arg(stall, 0, 'f', 1)
                         .arg(gap, 0, 'f', 1)
                         .arg(Bench::median(busy), 0, 'f', 1)
                         .arg(kRuns)
                         .arg(kGoalMs),
                     stall / kGoalMs);
    return 0;
}
