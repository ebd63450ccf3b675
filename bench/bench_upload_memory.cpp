// Peak resident memory growth of this process while the UploadEngine uploads a 2 GiB file from tmpfs. The emulator
// runs as a separate process, so only our side is counted; the peak is reset just before the upload starts.
// Prints: upload 2 GiB memory: peak growth X MiB, goal 32 MiB, load L, ratio X/32

#include "BenchSupport.h"
#include "UploadRig.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr qint64 kSize = qint64(2) << 30;
constexpr double kGoalMiB = 32;
constexpr int kRuns = 1; // the peak hardly varies; bench/run it again for a median

// MiB the peak grew above the resident size at the start of the upload; negative on failure.
double peakGrowthMiB(const QString& path) {
    Bench::ChildEmulator emulator;
    if (!emulator.start())
        return -1;
    UploadRig rig(emulator.baseUrl(), emulator.mintAccessToken());
    const ScannedMediaItem item = UploadRig::item(path);
    if (!Bench::resetPeakResident()) {
        std::fprintf(stderr, "bench_upload_memory: cannot reset the peak in /proc/self/clear_refs\n");
        return -1;
    }
    const qint64 before = Bench::residentBytes();
    const std::optional<UploadResult> result = rig.upload({item});
    const qint64 peak = Bench::peakResidentBytes();
    if (!result || result->uploadedCount != 1 || emulator.storedSize(item.filename) != kSize || before < 0 ||
        peak < 0) {
        std::fprintf(stderr, "bench_upload_memory: the upload did not store the file\n");
        return -1;
    }
    return double(peak - before) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(Bench::scratchParent() + QStringLiteral("/tidemark-bench-memory-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("clip.MP4"));
    if (!dir.isValid() || !Bench::writeContentFile(path, kSize)) {
        std::fprintf(stderr, "bench_upload_memory: cannot write the 2 GiB file\n");
        return 1;
    }
    std::vector<double> growth;
    for (int run = 0; run < kRuns; ++run) {
        const double mib = peakGrowthMiB(path);
        if (mib < 0)
            return 1;
        growth.push_back(mib);
    }
    const double x = Bench::median(growth);
    Bench::printLine(
        QStringLiteral("upload 2 GiB memory: peak growth %1 MiB, goal %2 MiB").arg(x, 0, 'f', 1).arg(kGoalMiB),
        x / kGoalMiB);
    return 0;
}
