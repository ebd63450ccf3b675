// Uploading over a long link: the emulator (a separate process) takes bodies at 100 MB/s and answers every request
// 150 ms late. The ideal time is size / bandwidth; the ratio says how much of the link an upload of 512 MiB uses.
// Prints: upload 512 MiB over 100 MB/s + 150 ms: ideal X s, ours Y s, load L, ratio X/Y

#include "BenchSupport.h"
#include "UploadRig.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr qint64 kSize = qint64(512) << 20;
constexpr double kBytesPerSecond = 100e6;
constexpr int kLatencyMs = 150;
constexpr int kRuns = 3;

double oursSeconds(const QString& path) {
    Bench::ChildEmulator emulator;
    if (!emulator.start({QStringLiteral("--bandwidth-mbps"), QString::number(kBytesPerSecond * 8 / 1e6),
                         QStringLiteral("--latency-ms"), QString::number(kLatencyMs)}))
        return -1;
    return UploadRig::timedUpload(emulator, path, kSize, "bench_upload_long_link");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(Bench::scratchParent() + QStringLiteral("/tidemark-bench-link-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("clip.MP4"));
    if (!dir.isValid() || !Bench::writeContentFile(path, kSize)) {
        std::fprintf(stderr, "bench_upload_long_link: cannot write the file\n");
        return 1;
    }
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
        const double seconds = oursSeconds(path);
        if (seconds < 0)
            return 1;
        runs.push_back(seconds);
    }
    const double ideal = double(kSize) / kBytesPerSecond;
    const double ours = Bench::median(runs);
    Bench::printLine(QStringLiteral("upload 512 MiB over 100 MB/s + %1 ms: ideal %2 s, ours %3 s, no goal")
                         .arg(kLatencyMs)
                         .arg(ideal, 0, 'f', 1)
                         .arg(ours, 0, 'f', 1),
                     ideal / ours);
    return 0;
}
