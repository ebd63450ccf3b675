// Uploading over real links: the emulator (a separate process) takes bodies at the link's rate (one link: bodies that
// overlap share it) and answers every request late by its delay: a long link (100 MB/s, 150 ms) and a good home line
// (50 MB/s, 20 ms). The ideal time is size / bandwidth; the ratio says how much of the link an upload of 512 MiB uses
// in a sync after an earlier one on the same link (the app running: its folder known, the link measured). The first
// sync of a fresh start, which also finds and creates the folder and learns the link, is printed beside it.
// Prints per link: upload 512 MiB over B MB/s + D ms: ideal X s, a later sync Y s, the first sync Z s, goal >= G,
// ratio X/Y
// Then the first sync of a card of 8 clips of 64 MiB on the long link, where every clip's Drive lookups, session and
// final answer would come between the bodies, by an app that synced before on this link (its ratio) and at a fresh
// start:
// first sync of 8 x 64 MiB over 100 MB/s + 150 ms: ideal X s, ours Y s, at a fresh start Z s, goal >= 0.9, ratio X/Y

#include "BenchSupport.h"
#include "UploadRig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr qint64 kSize = qint64(512) << 20;
constexpr qint64 kEarlierSize = qint64(64) << 20;
constexpr int kRuns = 3;
constexpr int kClips = 8;
constexpr qint64 kClipSize = qint64(64) << 20;

struct Link {
    double bytesPerSecond;
    int latencyMs;
    double goal;
};
constexpr Link kLinks[] = {{100e6, 150, 0.9}, {50e6, 20, 0.95}};

// Each run has an emulator of its own: the file must not be in Drive yet.
double oursSeconds(const QString& path, const Link& link, const QString& earlierPath) {
    Bench::ChildEmulator emulator;
    if (!emulator.start({QStringLiteral("--bandwidth-mbps"), QString::number(link.bytesPerSecond * 8 / 1e6),
                         QStringLiteral("--latency-ms"), QString::number(link.latencyMs)}))
        return -1;
    return UploadRig::timedUpload(emulator, path, kSize, "bench_upload_long_link", earlierPath);
}

// A fresh emulator and rig: nothing of the card is in Drive. With `earlierPath` the rig syncs that file first, untimed.
double cardSeconds(const QList<ScannedMediaItem>& clips, const Link& link, const QString& earlierPath) {
    Bench::ChildEmulator emulator;
    if (!emulator.start({QStringLiteral("--bandwidth-mbps"), QString::number(link.bytesPerSecond * 8 / 1e6),
                         QStringLiteral("--latency-ms"), QString::number(link.latencyMs)}))
        return -1;
    UploadRig rig(emulator.baseUrl(), emulator.mintAccessToken());
    if (!earlierPath.isEmpty() && !rig.upload({UploadRig::item(earlierPath)}))
        return -1;
    QElapsedTimer timer;
    timer.start();
    const std::optional<UploadResult> result = rig.upload(clips);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!result || result->uploadedCount != clips.size()) {
        std::fprintf(stderr, "bench_upload_long_link: the card's first sync did not upload every clip\n");
        return -1;
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(Bench::scratchParent() + QStringLiteral("/tidemark-bench-link-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("clip.MP4"));
    const QString earlierPath = dir.filePath(QStringLiteral("earlier.MP4"));
    if (!dir.isValid() || !Bench::writeContentFile(path, kSize) ||
        !Bench::writeContentFile(earlierPath, kEarlierSize, 7)) {
        std::fprintf(stderr, "bench_upload_long_link: cannot write the files\n");
        return 1;
    }
    // "card" runs the card's line alone.
    const bool cardOnly = app.arguments().contains(QStringLiteral("card"));
    for (const Link& link : kLinks) {
        if (cardOnly)
            break;
        std::vector<double> later;
        std::vector<double> first;
        for (int run = 0; run < kRuns; ++run) {
            const double warm = oursSeconds(path, link, earlierPath);
            const double cold = oursSeconds(path, link, QString());
            if (warm < 0 || cold < 0)
                return 1;
            later.push_back(warm);
            first.push_back(cold);
        }
        const double ideal = double(kSize) / link.bytesPerSecond;
        const double ours = Bench::median(later);
        Bench::printLine(QStringLiteral("upload 512 MiB over %1 MB/s + %2 ms: ideal %3 s, a later sync %4 s, the first "
                                        "sync %5 s (medians of %6), goal >= %7")
                             .arg(link.bytesPerSecond / 1e6, 0, 'f', 0)
                             .arg(link.latencyMs)
                             .arg(ideal, 0, 'f', 2)
                             .arg(ours, 0, 'f', 2)
                             .arg(Bench::median(first), 0, 'f', 2)
                             .arg(kRuns)
                             .arg(link.goal),
                         ideal / ours);
    }

    QList<ScannedMediaItem> clips;
    for (int i = 0; i < kClips; ++i) {
        const QString clip = dir.filePath(QStringLiteral("DJI_%1.MP4").arg(i + 1, 4, 10, QLatin1Char('0')));
        if (!Bench::writeContentFile(clip, kClipSize, 100 + i)) {
            std::fprintf(stderr, "bench_upload_long_link: cannot write the clips\n");
            return 1;
        }
        clips.append(UploadRig::item(clip));
    }
    const Link& longLink = kLinks[0];
    std::vector<double> card;
    std::vector<double> cardFresh;
    for (int run = 0; run < kRuns; ++run) {
        const double seconds = cardSeconds(clips, longLink, earlierPath);
        const double fresh = cardSeconds(clips, longLink, QString());
        if (seconds < 0 || fresh < 0)
            return 1;
        card.push_back(seconds);
        cardFresh.push_back(fresh);
    }
    const double cardIdeal = double(kClips * kClipSize) / longLink.bytesPerSecond;
    const double cardOurs = Bench::median(card);
    Bench::printLine(
        QStringLiteral("first sync of %1 x 64 MiB over %2 MB/s + %3 ms: ideal %4 s, ours %5 s, at a fresh start "
                       "%6 s (medians of %7), goal >= %8")
            .arg(kClips)
            .arg(longLink.bytesPerSecond / 1e6, 0, 'f', 0)
            .arg(longLink.latencyMs)
            .arg(cardIdeal, 0, 'f', 2)
            .arg(cardOurs, 0, 'f', 2)
            .arg(Bench::median(cardFresh), 0, 'f', 2)
            .arg(kRuns)
            .arg(longLink.goal),
        cardIdeal / cardOurs);
    return 0;
}
