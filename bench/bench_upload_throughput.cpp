// A 1 GiB file from tmpfs through the UploadEngine into the emulator (a separate process) over loopback, against curl
// sending the same bytes in one PUT to a session of the same emulator.
// Prints: upload 1 GiB: ours X MB/s, curl one PUT Y MB/s, goal 0.95, load L, ratio X/Y

#include "BenchSupport.h"
#include "UploadRig.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr qint64 kSize = qint64(1) << 30;
constexpr int kRuns = 3; // ours and curl take turns; the medians are compared

// Seconds for one run of the engine over the file, into an emulator of its own; -1 on failure.
double oursSeconds(const QString& path) {
    Bench::ChildEmulator emulator;
    if (!emulator.start())
        return -1;
    return UploadRig::timedUpload(emulator, path, kSize, "bench_upload_throughput");
}

double curlSeconds(const QString& path) {
    Bench::ChildEmulator emulator;
    if (!emulator.start())
        return -1;
    const QString session =
        Bench::startSessionWithCurl(emulator.baseUrl(), emulator.mintAccessToken(), QStringLiteral("clip.MP4"), kSize);
    if (session.isEmpty())
        return -1;
    const double seconds = Bench::timedCurlPut(session, path, kSize, "200");
    if (seconds > 0 && emulator.storedSize(QStringLiteral("clip.MP4")) != kSize)
        return -1;
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(Bench::scratchParent() + QStringLiteral("/tidemark-bench-upload-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("clip.MP4"));
    if (!dir.isValid() || !Bench::writeContentFile(path, kSize)) {
        std::fprintf(stderr, "bench_upload_throughput: cannot write the 1 GiB file\n");
        return 1;
    }

    std::vector<double> ours;
    std::vector<double> reference;
    for (int run = 0; run < kRuns; ++run) {
        const double x = oursSeconds(path);
        const double y = curlSeconds(path);
        if (x < 0 || y < 0)
            return 1;
        ours.push_back(x);
        reference.push_back(y);
    }
    const double oursRate = double(kSize) / Bench::median(ours) / 1e6;
    const double curlRate = double(kSize) / Bench::median(reference) / 1e6;
    Bench::printLine(QStringLiteral("upload 1 GiB: ours %1 MB/s, curl one PUT %2 MB/s, goal 0.95")
                         .arg(oursRate, 0, 'f', 0)
                         .arg(curlRate, 0, 'f', 0),
                     oursRate / curlRate);
    return 0;
}
