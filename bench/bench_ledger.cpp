// The ledger at 50,000 records: loading it (the UI thread must stay free), recording 2,000 and 4,000 uploads (every
// record on disk at the end), and marking 2,000 scanned items by name and size. Then a ledger of 500,000 records (a
// time-lapse camera's years): loaded by a fresh process, as every tidemark-cli command does, its time and peak memory.
// Prints five lines, each ending in a ratio.

#include "BenchSupport.h"
#include "StallMonitor.h"
#include "ledger/Ledger.h"
#include "ledger/LedgerFile.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Measures the Ledger on records built from the index i. It loads 50,000 records while a
// StallMonitor watches the UI thread, and it records 2,000 and then 4,000 uploads into a fresh
// copy of the baseline file, counting the final flush and checking the records on disk. It then
// marks 2,000 names, of which 1,000 are stored. Last, it writes 500,000 records and loads them in
// child runs of this same binary, started with --load, which report their time and peak memory on
// standard output.
constexpr int kStored = 50'000;
constexpr int kRuns = 3;
constexpr double kUiGoalMs = 50.0;
constexpr int kLarge = 500'000;
constexpr double kLargeLoadGoalMs = 2000.0;
constexpr double kLargePeakGoalMiB = 300.0;

// SHA-256 in hex of the decimal index, so the same i always gives the same key. recordMs uses
// indices from kStored upward, so new uploads never reuse a stored key.
QString fingerprint(int i) {
    return QString::fromLatin1(QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha256).toHex());
}

// Zero-padded to 6 digits; for example, 42 gives DJI_000042_D.MP4.
QString fileName(int i) {
    return QStringLiteral("DJI_%1_D.MP4").arg(i, 6, 10, QLatin1Char('0'));
}

// Each index gets its own size; for example, i = 1 gives 200,004,099 bytes, which the
// name-and-size lookup relies on.
qint64 fileSize(int i) {
    return 200'000'000LL + i * 4099LL;
}

QMap<QString, LedgerEntry> storedEntries() {
    QMap<QString, LedgerEntry> entries;
    const QDateTime at = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < kStored; ++i) {
        const QString fp = fingerprint(i);
        // Records are keyed by fingerprint, and the last three optional fields are left empty.
        entries.insert(fp,
                       LedgerEntry{fp, fileName(i), fileSize(i), QStringLiteral("1a2B3c4D5e6F7g8H9i0JkLmNoPqRsTuVw"),
                                   QStringLiteral("DJI_Media/2024-05-01/") + fileName(i), at,
                                   QStringLiteral("9e107d9d372bb6826bd81d3542a419d6"), std::nullopt, std::nullopt,
                                   std::nullopt});
    }
    return entries;
}

// Records as the current version writes them: with checksum, source time and account.
bool writeLargeLedger(const QString& path) {
    QMap<QString, LedgerEntry> entries;
    const QDateTime at = QDateTime::currentDateTimeUtc();
    const QDateTime taken = at.addDays(-400);
    for (int i = 0; i < kLarge; ++i) {
        const QString fp = fingerprint(i);
        // The index is padded to 8 digits. The upload times are 1 ms apart and the capture times 1
        // s apart, starting 400 days before the upload time.
        const QString name = QStringLiteral("DJI_20240501%1_D.JPG").arg(i, 8, 10, QLatin1Char('0'));
        entries.insert(fp, LedgerEntry{fp, name, 6'000'000LL + i, QStringLiteral("1a2B3c4D5e6F7g8H9i0JkLmNoPqRsTuVw"),
                                       QStringLiteral("DJI_Media/2024-05-01/") + name, at.addMSecs(i),
                                       QStringLiteral("9e107d9d372bb6826bd81d3542a419d6"), taken.addSecs(i),
                                       QStringLiteral("01234567890123456789"), std::nullopt});
    }
    return LedgerFile::write(path, entries);
}

double msSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// Records `count` uploads the way an upload run does, with the event loop turning between them, then flushes.
double recordMs(const QString& baseline, const QString& path, int count) {
    // Each call restarts from a fresh copy of the 50,000-record baseline, so the 2,000 and 4,000
    // runs start alike.
    QFile::remove(path);
    QFile::copy(baseline, path);
    Ledger ledger(path);
    // The load is awaited before the timer starts, so only the recording and the flush are
    // measured.
    QCoro::waitFor(ledger.waitUntilLoaded());
    QStringList fingerprints;
    QStringList names;
    // Keys and names are hashed and formatted before the timer starts, so the hashing is not
    // counted.
    for (int i = 0; i < count; ++i) {
        fingerprints << fingerprint(kStored + i);
        names << fileName(kStored + i);
    }

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        ledger.recordUpload(
            fingerprints[i], names[i], fileSize(kStored + i), QStringLiteral("1a2B3c4D5e6F7g8H9i0JkLmNoPqRs"),
            QStringLiteral("DJI_Media/2024-05-02/") + names[i], QStringLiteral("9e107d9d372bb6826bd81d3542a419d6"));
        // Turns the event loop on every 50th record, 40 times for 2,000 records.
        if (i % 50 == 0)
            QCoreApplication::processEvents();
    }
    // The flush is inside the timing, so writing the file out counts.
    QCoro::waitFor(ledger.flush());
    const double elapsed = msSince(timer);

    // Rereads the file and exits the whole process unless it holds exactly kStored + count
    // records.
    if (LedgerFile::load(path).entries.size() != kStored + count) {
        std::fprintf(stderr, "bench_ledger: records missing on disk after recording %d\n", count);
        std::exit(1);
    }
    return elapsed;
}

} // namespace

// The child process: loads the ledger at argv[2], answers one lookup and prints "<ms> <peak resident bytes>".
int loadInChild(const QString& path) {
    // The timing covers construction, the load and one lookup. Index 250,000 is inside the 500,000
    // records written. measureLargeLoad parses the printed line as two fields separated by a
    // space.
    QElapsedTimer timer;
    timer.start();
    Ledger ledger(path);
    QCoro::waitFor(ledger.waitUntilLoaded());
    const bool found = ledger.isUploaded(fingerprint(kLarge / 2));
    const double ms = msSince(timer);
    if (!found || ledger.count() != kLarge) {
        std::fprintf(stderr, "bench_ledger: the large ledger holds %d records\n", ledger.count());
        return 1;
    }
    std::printf("%.1f %lld\n", ms, static_cast<long long>(Bench::peakResidentBytes()));
    return 0;
}

// Median load time and peak memory of three fresh processes loading the large ledger; false when one failed.
bool measureLargeLoad(const QString& path, double* ms, double* peakMiB) {
    // Each child is a new process, so its peak resident size reflects this one load only. A child
    // may take up to 120 s.
    std::vector<double> times;
    std::vector<double> peaks;
    for (int run = 0; run < kRuns; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--load"), path});
        if (!child.waitForFinished(120'000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            return false;
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 2)
            return false;
        times.push_back(figures[0].toDouble());
        // Converts bytes to MiB; for example, 314,572,800 bytes gives 300.
        peaks.push_back(figures[1].toDouble() / (1024.0 * 1024.0));
    }
    *ms = Bench::median(times);
    *peakMiB = Bench::median(peaks);
    return true;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The child mode is checked first, so a child only loads and reports.
    if (argc == 3 && qstrcmp(argv[1], "--load") == 0)
        return loadInChild(QString::fromLocal8Bit(argv[2]));
    // The ledger lives on the ordinary disk, so the measurement does too.
    QTemporaryDir dir;
    const QString baseline = dir.filePath(QStringLiteral("baseline.json"));
    const QString path = dir.filePath(QStringLiteral("ledger.json"));
    if (!dir.isValid() || !LedgerFile::write(baseline, storedEntries())) {
        std::fprintf(stderr, "bench_ledger: cannot write the ledger\n");
        return 1;
    }

    // Loading: the file is read on the thread pool; the UI thread must stay free.
    QFile::copy(baseline, path);
    double loadMs = 0;
    // busyMs is the longest block of the UI thread; the printed ratio is that block divided by the
    // 50 ms goal.
    StallMonitor monitor;
    monitor.start();
    {
        QElapsedTimer timer;
        timer.start();
        Ledger ledger(path);
        QCoro::waitFor(ledger.waitUntilLoaded());
        loadMs = msSince(timer);
    }
    const StallMonitor::Stall loadStall = monitor.stop();
    Bench::printLine(QStringLiteral("ledger load %1 records: %2 ms, longest UI-thread block %3 ms (wall gap %4 ms), "
                                    "goal %5 ms")
                         .arg(kStored)
                         .arg(loadMs, 0, 'f', 0)
                         .arg(loadStall.busyMs, 0, 'f', 1)
                         .arg(loadStall.gapMs, 0, 'f', 1)
                         .arg(kUiGoalMs),
                     loadStall.busyMs / kUiGoalMs);

    std::vector<double> t2000;
    std::vector<double> t4000;
    // The 2,000 and 4,000 runs alternate. Twice the records at a constant cost per record would
    // give a ratio of 2.0, against the goal of 2.5.
    for (int run = 0; run < kRuns; ++run) {
        t2000.push_back(recordMs(baseline, path, 2000));
        t4000.push_back(recordMs(baseline, path, 4000));
    }
    const double x = Bench::median(t2000);
    const double y = Bench::median(t4000);
    Bench::printLine(
        QStringLiteral("ledger record 2000 and 4000 uploads into %1: %2 ms and %3 ms, all on disk, goal 2.5")
            .arg(kStored)
            .arg(x, 0, 'f', 0)
            .arg(y, 0, 'f', 0),
        y / x);

    // Marking a scan: one lookup by name and size per item, half of them known.
    Ledger ledger(baseline);
    QCoro::waitFor(ledger.waitUntilLoaded());
    QStringList names;
    for (int i = 0; i < 2000; ++i)
        names << fileName(kStored - 1000 + i);
    std::vector<double> markMs;
    int known = 0;
    for (int run = 0; run < 5; ++run) {
        // The count is reset on each run, and only the last run's count is checked.
        known = 0;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 2000; ++i) {
            known += ledger.isUploaded(names[i], fileSize(kStored - 1000 + i)) ? 1 : 0;
        }
        markMs.push_back(msSince(timer));
    }
    if (known != 1000) {
        std::fprintf(stderr, "bench_ledger: %d of 1000 stored items found\n", known);
        return 1;
    }
    const double mark = Bench::median(markMs);
    Bench::printLine(QStringLiteral("ledger mark 2000 scanned items against %1 records: %2 ms, goal %3 ms")
                         .arg(kStored)
                         .arg(mark, 0, 'f', 2)
                         .arg(kUiGoalMs),
                     mark / kUiGoalMs);

    const QString large = dir.filePath(QStringLiteral("large.json"));
    double largeMs = 0;
    double largePeakMiB = 0;
    if (!writeLargeLedger(large) || !measureLargeLoad(large, &largeMs, &largePeakMiB)) {
        std::fprintf(stderr, "bench_ledger: the large ledger could not be written or loaded\n");
        return 1;
    }
    // The file size is used only in the printed line.
    const double largeMiB = double(QFileInfo(large).size()) / (1024.0 * 1024.0);
    Bench::printLine(
        QStringLiteral("ledger load %1 records (%2 MiB) in a fresh process: %3 ms (median of %4), goal %5 ms")
            .arg(kLarge)
            .arg(largeMiB, 0, 'f', 0)
            .arg(largeMs, 0, 'f', 0)
            .arg(kRuns)
            .arg(kLargeLoadGoalMs, 0, 'f', 0),
        largeMs / kLargeLoadGoalMs);
    Bench::printLine(QStringLiteral("ledger load %1 records: peak resident %2 MiB (median of %3), goal %4 MiB")
                         .arg(kLarge)
                         .arg(largePeakMiB, 0, 'f', 0)
                         .arg(kRuns)
                         .arg(kLargePeakGoalMiB, 0, 'f', 0),
                     largePeakMiB / kLargePeakGoalMiB);
    return 0;
}
