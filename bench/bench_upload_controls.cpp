// What a user sees and controls while an upload runs, against the emulator as a separate process:
// - progress on a 1 MB/s link: the longest gap between the engine's snapshots while the bytes flow, across a request
//   boundary (the link was measured by an earlier sync, as in the running app);
// - pause on a 1 MB/s link: from pause() to the emulator ending the request (no byte arrives after it), and the
//   bytes sent again after resume (what Drive did not keep of the broken request);
// - the speed limit at 20 MB/s on loopback: the average rate over the transfer after its first second, and the
//   busiest quarter second.
// Prints:
//   progress at 1 MB/s: longest gap X ms (median of 3), goal 250 ms, load L, ratio X/250
//   pause at 1 MB/s: bytes stop X ms after pause(), Y KiB sent again after resume (medians of 3), goals 1000 ms and
//     256 KiB, load L, ratio max(X/1000, Y/256)
//   speed limit 20 MB/s: average X MB/s, busiest 250 ms Y MB/s (medians of 3), goal within 5 % and bursts below
//     40 MB/s, load L, ratio X/20

#include "BenchSupport.h"
#include "UploadRig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRuns = 3;
const QStringList kOneMegabytePerSecond{QStringLiteral("--bandwidth-mbps"), QStringLiteral("8")};

struct Snapshot {
    double ms;
    qint64 bytes;
};

// Bytes of the PUT bodies the emulator read for the file of `size` bytes, whole or broken off; -1 when it cannot
// tell. `requests` counts those PUTs.
qint64 bodyBytesFor(Bench::ChildEmulator& emulator, qint64 size, int* requests = nullptr) {
    const QJsonObject state = emulator.state();
    if (state.isEmpty())
        return -1;
    const QString suffix = QStringLiteral("/%1").arg(size);
    qint64 bytes = 0;
    int count = 0;
    for (const QJsonValue& value : state.value(QStringLiteral("requests")).toArray()) {
        const QJsonObject request = value.toObject();
        const QString range =
            request.value(QStringLiteral("headers")).toObject().value(QStringLiteral("Content-Range")).toString();
        if (request.value(QStringLiteral("method")).toString() != QStringLiteral("PUT") || !range.endsWith(suffix) ||
            range.startsWith(QStringLiteral("bytes */")))
            continue;
        bytes += qint64(request.value(QStringLiteral("bodySize")).toDouble());
        ++count;
    }
    if (requests)
        *requests = count;
    return bytes;
}

// The longest gap between snapshots from the first one with bytes sent to the last one before the file is whole;
// -1 when the run failed or the file went in fewer than two requests.
double longestProgressGapMs(const QString& path, qint64 size, const QString& earlierPath) {
    Bench::ChildEmulator emulator;
    if (!emulator.start(kOneMegabytePerSecond))
        return -1;
    UploadRig rig(emulator.baseUrl(), emulator.mintAccessToken());
    if (const auto earlier = rig.upload({UploadRig::item(earlierPath)}); !earlier || earlier->uploadedCount != 1)
        return -1;
    QElapsedTimer clock;
    clock.start();
    std::vector<Snapshot> snapshots;
    const auto result = rig.upload({UploadRig::item(path)}, [&](const UploadProgressState& state) {
        snapshots.push_back({double(clock.nsecsElapsed()) / 1e6, state.totalUploadedBytes});
    });
    int requests = 0;
    if (!result || result->uploadedCount != 1 || bodyBytesFor(emulator, size, &requests) != size || requests < 2) {
        std::fprintf(stderr, "bench_upload_controls: the progress run did not upload in several requests\n");
        return -1;
    }
    double longest = 0;
    double previous = -1;
    for (const Snapshot& snapshot : snapshots) {
        if (snapshot.bytes <= 0)
            continue;
        if (previous >= 0)
            longest = std::max(longest, snapshot.ms - previous);
        previous = snapshot.ms;
        if (snapshot.bytes >= size)
            break;
    }
    return longest;
}

struct PauseFigures {
    double stopMs = -1;
    double resentKiB = -1;
};

// Pauses once 2 MB went out, watches the emulator until the broken request is recorded, resumes a moment later.
PauseFigures pauseAndResume(const QString& path, qint64 size) {
    Bench::ChildEmulator emulator;
    if (!emulator.start(kOneMegabytePerSecond))
        return {};
    UploadRig rig(emulator.baseUrl(), emulator.mintAccessToken());
    QElapsedTimer sincePause;
    PauseFigures figures;
    bool paused = false;
    std::function<void()> watch = [&] {
        int requests = 0;
        bodyBytesFor(emulator, size, &requests);
        if (requests > 0) {
            figures.stopMs = double(sincePause.nsecsElapsed()) / 1e6;
            QTimer::singleShot(500, &rig.engine(), [&] { rig.engine().resume(); });
            return;
        }
        if (sincePause.elapsed() > 10000) {
            rig.engine().resume(); // never stopped: the figure stays unknown
            return;
        }
        QTimer::singleShot(10, &rig.engine(), watch);
    };
    const auto result = rig.upload({UploadRig::item(path)}, [&](const UploadProgressState& state) {
        if (paused || state.totalUploadedBytes < 2000000)
            return;
        paused = true;
        sincePause.start();
        rig.engine().pause();
        watch();
    });
    const qint64 received = bodyBytesFor(emulator, size);
    if (!result || result->uploadedCount != 1 || received < size || figures.stopMs < 0) {
        std::fprintf(stderr, "bench_upload_controls: the paused run did not stop and finish\n");
        return {};
    }
    figures.resentKiB = double(received - size) / 1024.0;
    return figures;
}

struct LimitFigures {
    double averageMBps = -1;
    double busiestMBps = -1;
};

LimitFigures limitedRate(const QString& path, double limitMBps) {
    Bench::ChildEmulator emulator;
    if (!emulator.start())
        return {};
    UploadRig rig(emulator.baseUrl(), emulator.mintAccessToken());
    rig.engine().setSpeedLimitOverride(limitMBps);
    QElapsedTimer clock;
    clock.start();
    std::vector<Snapshot> snapshots;
    const ScannedMediaItem item = UploadRig::item(path);
    const auto result = rig.upload({item}, [&](const UploadProgressState& state) {
        if (state.totalUploadedBytes > 0 && state.totalUploadedBytes < item.sizeBytes)
            snapshots.push_back({double(clock.nsecsElapsed()) / 1e6, state.totalUploadedBytes});
    });
    if (!result || result->uploadedCount != 1 || snapshots.size() < 20) {
        std::fprintf(stderr, "bench_upload_controls: the limited run did not upload\n");
        return {};
    }
    // The first second is left out: the connection and its buffers start up there.
    const auto from = std::find_if(snapshots.begin(), snapshots.end(),
                                   [&](const Snapshot& s) { return s.ms >= snapshots.front().ms + 1000; });
    const Snapshot& last = snapshots.back();
    if (from == snapshots.end() || last.ms - from->ms < 5000)
        return {};
    LimitFigures figures;
    figures.averageMBps = double(last.bytes - from->bytes) / (last.ms - from->ms) / 1e3;
    figures.busiestMBps = 0;
    for (auto start = from; start != snapshots.end(); ++start) {
        auto end = std::find_if(start, snapshots.end(), [&](const Snapshot& s) { return s.ms >= start->ms + 250; });
        if (end == snapshots.end())
            break;
        figures.busiestMBps =
            std::max(figures.busiestMBps, double(end->bytes - start->bytes) / (end->ms - start->ms) / 1e3);
    }
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(Bench::scratchParent() + QStringLiteral("/tidemark-bench-controls-XXXXXX"));
    // At 1 MB/s the earlier sync sizes requests at about 8 MB, so 12 MB go in two.
    const qint64 progressSize = 12000000;
    const qint64 pauseSize = 6000000;
    const double limitMBps = 20;
    const qint64 limitSize = 240000000;
    const QString earlier = dir.filePath(QStringLiteral("earlier.MP4"));
    const QString progressPath = dir.filePath(QStringLiteral("progress.MP4"));
    const QString pausePath = dir.filePath(QStringLiteral("pause.MP4"));
    const QString limitPath = dir.filePath(QStringLiteral("limit.MP4"));
    if (!dir.isValid() || !Bench::writeContentFile(earlier, 1000000, 3) ||
        !Bench::writeContentFile(progressPath, progressSize, 4) || !Bench::writeContentFile(pausePath, pauseSize, 5) ||
        !Bench::writeContentFile(limitPath, limitSize, 6)) {
        std::fprintf(stderr, "bench_upload_controls: cannot write the files\n");
        return 1;
    }

    std::vector<double> gaps;
    std::vector<double> stops;
    std::vector<double> resent;
    std::vector<double> averages;
    std::vector<double> bursts;
    for (int run = 0; run < kRuns; ++run) {
        const double gap = longestProgressGapMs(progressPath, progressSize, earlier);
        const PauseFigures pause = pauseAndResume(pausePath, pauseSize);
        const LimitFigures limit = limitedRate(limitPath, limitMBps);
        if (gap < 0 || pause.stopMs < 0 || limit.averageMBps < 0)
            return 1;
        gaps.push_back(gap);
        stops.push_back(pause.stopMs);
        resent.push_back(pause.resentKiB);
        averages.push_back(limit.averageMBps);
        bursts.push_back(limit.busiestMBps);
    }

    const double gap = Bench::median(gaps);
    Bench::printLine(QStringLiteral("progress at 1 MB/s: longest gap %1 ms (median of %2), goal 250 ms")
                         .arg(gap, 0, 'f', 0)
                         .arg(kRuns),
                     gap / 250);
    const double stop = Bench::median(stops);
    const double again = Bench::median(resent);
    Bench::printLine(QStringLiteral("pause at 1 MB/s: bytes stop %1 ms after pause(), %2 KiB sent again after resume "
                                    "(medians of %3), goals 1000 ms and 256 KiB")
                         .arg(stop, 0, 'f', 0)
                         .arg(again, 0, 'f', 0)
                         .arg(kRuns),
                     std::max(stop / 1000, again / 256));
    const double average = Bench::median(averages);
    Bench::printLine(QStringLiteral("speed limit %1 MB/s: average %2 MB/s, busiest 250 ms %3 MB/s (medians of %4), "
                                    "goal within 5 % and bursts below %5 MB/s")
                         .arg(limitMBps)
                         .arg(average, 0, 'f', 2)
                         .arg(Bench::median(bursts), 0, 'f', 1)
                         .arg(kRuns)
                         .arg(2 * limitMBps),
                     average / limitMBps);
    return 0;
}
