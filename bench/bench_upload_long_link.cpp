// Uploading over real links: the emulator (a separate process) takes bodies at the link's rate and answers every
// request late by its delay: a long link (100 MB/s, 150 ms) and a good home line (50 MB/s, 20 ms). The ideal time is
// size / bandwidth; the ratio says how much of the link an upload of 512 MiB uses.
// Prints per link: upload 512 MiB over B MB/s + D ms: ideal X s, ours Y s, goal >= G, ratio X/Y

#include "BenchSupport.h"
#include "UploadRig.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr qint64 kSize = qint64(512) << 20;
constexpr int kRuns = 3;

struct Link {
    double bytesPerSecond;
    int latencyMs;
    double goal;
};
constexpr Link kLinks[] = {{100e6, 150, 0.9}, {50e6, 20, 0.95}};

double oursSeconds(const QString& path, const Link& link) {
    Bench::ChildEmulator emulator;
    if (!emulator.start({QStringLiteral("--bandwidth-mbps"), QString::number(link.bytesPerSecond * 8 / 1e6),
                         QStringLiteral("--latency-ms"), QString::number(link.latencyMs)}))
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
    for (const Link& link : kLinks) {
        std::vector<double> runs;
        for (int run = 0; run < kRuns; ++run) {
            const double seconds = oursSeconds(path, link);
            if (seconds < 0)
                return 1;
            runs.push_back(seconds);
        }
        const double ideal = double(kSize) / link.bytesPerSecond;
        const double ours = Bench::median(runs);
        Bench::printLine(QStringLiteral("upload 512 MiB over %1 MB/s + %2 ms: ideal %3 s, ours %4 s (median of %5), "
                                        "goal >= %6")
                             .arg(link.bytesPerSecond / 1e6, 0, 'f', 0)
                             .arg(link.latencyMs)
                             .arg(ideal, 0, 'f', 1)
                             .arg(ours, 0, 'f', 1)
                             .arg(kRuns)
                             .arg(link.goal),
                         ideal / ours);
    }
    return 0;
}
