// The ledger at 50,000 records: loading it (the UI thread must stay free), recording 2,000 and 4,000 uploads (every
// record on disk at the end), and marking 2,000 scanned items by name and size. Prints three lines, each ending in a
// ratio.

#include "BenchSupport.h"
#include "StallMonitor.h"
#include "ledger/Ledger.h"
#include "ledger/LedgerFile.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kStored = 50'000;
constexpr int kRuns = 3;
constexpr double kUiGoalMs = 50.0;

QString fingerprint(int i) {
    return QString::fromLatin1(QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha256).toHex());
}

QString fileName(int i) {
    return QStringLiteral("DJI_%1_D.MP4").arg(i, 6, 10, QLatin1Char('0'));
}

qint64 fileSize(int i) {
    return 200'000'000LL + i * 4099LL;
}

QMap<QString, LedgerEntry> storedEntries() {
    QMap<QString, LedgerEntry> entries;
    const QDateTime at = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < kStored; ++i) {
        const QString fp = fingerprint(i);
        entries.insert(fp,
                       LedgerEntry{fp, fileName(i), fileSize(i), QStringLiteral("1a2B3c4D5e6F7g8H9i0JkLmNoPqRsTuVw"),
                                   QStringLiteral("DJI_Media/2024-05-01/") + fileName(i), at,
                                   QStringLiteral("9e107d9d372bb6826bd81d3542a419d6"), std::nullopt, std::nullopt,
                                   std::nullopt});
    }
    return entries;
}

double msSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// Records `count` uploads the way an upload run does, with the event loop turning between them, then flushes.
double recordMs(const QString& baseline, const QString& path, int count) {
    QFile::remove(path);
    QFile::copy(baseline, path);
    Ledger ledger(path);
    QCoro::waitFor(ledger.waitUntilLoaded());
    QStringList fingerprints;
    QStringList names;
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
        if (i % 50 == 0)
            QCoreApplication::processEvents();
    }
    QCoro::waitFor(ledger.flush());
    const double elapsed = msSince(timer);

    if (LedgerFile::load(path).entries.size() != kStored + count) {
        std::fprintf(stderr, "bench_ledger: records missing on disk after recording %d\n", count);
        std::exit(1);
    }
    return elapsed;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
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
    return 0;
}
