// Ours against a peer: Google's own Go client for Drive v3 (the library most Drive tools are built on) uploading the
// same file into the same emulator (a separate process) over the same links: the long link (100 MB/s, 150 ms), the
// good home line (50 MB/s, 20 ms) and loopback. The peer sends in its default 16 MiB chunks and in 64 MiB ones, as
// rclone users set them. Ours is the first sync of a fresh start (it also finds and creates the folder and learns the
// link), the peer one upload into the root: both start from nothing.
// Prints per link and peer chunk size: upload 256 MiB over L: ours X s, Go client (C MiB chunks) Y s, ratio Y/X
// (above 1: ours is ahead)

#include "BenchSupport.h"
#include "UploadRig.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr qint64 kSize = qint64(256) << 20;
constexpr int kRuns = 3;

struct Link {
    const char* name;
    double bytesPerSecond; // 0: no cap
    int latencyMs;
};
constexpr Link kLinks[] = {{"100 MB/s + 150 ms", 100e6, 150}, {"50 MB/s + 20 ms", 50e6, 20}, {"loopback", 0, 0}};
constexpr int kPeerChunksMiB[] = {16, 64};

QStringList emulatorOptions(const Link& link) {
    if (link.bytesPerSecond <= 0)
        return {};
    return {QStringLiteral("--bandwidth-mbps"), QString::number(link.bytesPerSecond * 8 / 1e6),
            QStringLiteral("--latency-ms"), QString::number(link.latencyMs)};
}

double oursSeconds(const QString& path, const Link& link) {
    Bench::ChildEmulator emulator;
    if (!emulator.start(emulatorOptions(link)))
        return -1;
    return UploadRig::timedUpload(emulator, path, kSize, "bench_upload_peer");
}

// The Go program prints the seconds of its upload: the file read while it is sent and hashed (MD5) on the way, the
// token refresh and session start included.
double peerSeconds(const QString& path, const Link& link, int chunkMiB) {
    Bench::ChildEmulator emulator;
    if (!emulator.start(emulatorOptions(link)))
        return -1;
    const auto [clientId, secret] = emulator.client();
    QProcess peer;
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tidemark-go-drive-client"),
               {QStringLiteral("-base"), emulator.baseUrl().toString(), QStringLiteral("-client-id"), clientId,
                QStringLiteral("-client-secret"), secret, QStringLiteral("-refresh-token"), emulator.mintRefreshToken(),
                QStringLiteral("-upload"), path, QStringLiteral("-chunk"), QString::number(qint64(chunkMiB) << 20)});
    if (!peer.waitForFinished(600000) || peer.exitCode() != 0) {
        std::fprintf(stderr, "bench_upload_peer: the Go client failed\n");
        return -1;
    }
    bool ok = false;
    const double seconds = peer.readAllStandardOutput().trimmed().toDouble(&ok);
    if (!ok || emulator.storedSize(QStringLiteral("clip.MP4")) != kSize)
        return -1;
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (!QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/tidemark-go-drive-client"))) {
        std::fprintf(stderr, "bench_upload_peer: tidemark-go-drive-client is not built (scripts/setup-deps installs "
                             "Go)\n");
        return 1;
    }
    QTemporaryDir dir(Bench::scratchParent() + QStringLiteral("/tidemark-bench-peer-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("clip.MP4"));
    if (!dir.isValid() || !Bench::writeContentFile(path, kSize)) {
        std::fprintf(stderr, "bench_upload_peer: cannot write the file\n");
        return 1;
    }
    for (const Link& link : kLinks) {
        std::vector<double> ours;
        std::vector<std::vector<double>> peers(std::size(kPeerChunksMiB));
        // Ours and the peers take turns, so a change of load falls on all of them.
        for (int run = 0; run < kRuns; ++run) {
            ours.push_back(oursSeconds(path, link));
            for (size_t i = 0; i < std::size(kPeerChunksMiB); ++i)
                peers[i].push_back(peerSeconds(path, link, kPeerChunksMiB[i]));
        }
        const double x = Bench::median(ours);
        for (size_t i = 0; i < std::size(kPeerChunksMiB); ++i) {
            const double y = Bench::median(peers[i]);
            if (x <= 0 || y <= 0 || *std::min_element(ours.begin(), ours.end()) < 0 ||
                *std::min_element(peers[i].begin(), peers[i].end()) < 0)
                return 1;
            Bench::printLine(QStringLiteral("upload 256 MiB over %1: ours %2 s, Go client (%3 MiB chunks) %4 s "
                                            "(medians of %5)")
                                 .arg(QLatin1String(link.name))
                                 .arg(x, 0, 'f', 2)
                                 .arg(kPeerChunksMiB[i])
                                 .arg(y, 0, 'f', 2)
                                 .arg(kRuns),
                             y / x);
        }
    }
    return 0;
}
