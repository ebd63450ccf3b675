// Times a scan of a 20,000-file DCIM tree against find(1) listing the same tree with sizes and dates.
#include "BenchSupport.h"
#include "media/MediaScanner.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int fileCount = 20000;
constexpr int filesPerFolder = 999; // a camera starts a new NNNMEDIA folder after 999 files
constexpr int runs = 7;

// Camera-like names and kinds: each clip with its proxy and subtitle, and photos in between.
void makeTree(const QString& dcim) {
    static const char* const suffixes[] = {"_D.MP4", "_D.LRF", "_D.SRT", ".JPG", ".DNG"};
    for (int i = 0; i < fileCount; ++i) {
        const QString folder = dcim + QStringLiteral("/%1MEDIA").arg(100 + i / filesPerFolder);
        if (i % filesPerFolder == 0)
            QDir().mkpath(folder);
        const QString name = QStringLiteral("DJI_202401%1%2_%3%4")
                                 .arg(10 + i % 20)
                                 .arg(QStringLiteral("%1").arg(i % 86400, 6, 10, QLatin1Char('0')))
                                 .arg(i, 4, 10, QLatin1Char('0'))
                                 .arg(QLatin1String(suffixes[i % 5]));
        QFile file(folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(1 + i % 4096))
            qFatal("cannot create %s", qPrintable(file.fileName()));
    }
}

double timeOurs(const QString& dcim) {
    const MediaScanner scanner;
    QElapsedTimer timer;
    timer.start();
    const ScanResult result = QCoro::waitFor(scanner.scan(QUrl::fromLocalFile(dcim), 10 * 1024 * 1024));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (result.items.size() + result.ignoredCount != fileCount)
        qFatal("scan saw %lld files", qlonglong(result.items.size() + result.ignoredCount));
    return ms;
}

double timeFind(const QString& root) {
    QProcess find;
    find.setWorkingDirectory(root);
    find.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    find.start(QStringLiteral("find"), {QStringLiteral("DCIM"), QStringLiteral("-type"), QStringLiteral("f"),
                                        QStringLiteral("-printf"), QStringLiteral("%s %T@\\n")});
    if (!find.waitForFinished(60000) || find.exitCode() != 0)
        qFatal("find failed");
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A memory file system, so that both sides measure the walk and not the disk.
    const QString base = Bench::scratchParent();
    QTemporaryDir dir(base + QStringLiteral("/bench_scan-XXXXXX"));
    if (!dir.isValid())
        qFatal("no temporary folder");
    const QString dcim = dir.filePath(QStringLiteral("DCIM"));
    makeTree(dcim);

    timeOurs(dcim); // warm both: the first walk fills the caches
    timeFind(dir.path());
    std::vector<double> ours;
    std::vector<double> find;
    for (int i = 0; i < runs; ++i) {
        ours.push_back(timeOurs(dcim));
        find.push_back(timeFind(dir.path()));
    }
    const double oursMs = Bench::median(ours);
    const double findMs = Bench::median(find);
    Bench::printLine(QStringLiteral("scan %1 files: ours %2 ms, find %3 ms, goal 0.5")
                         .arg(fileCount)
                         .arg(oursMs, 0, 'f', 0)
                         .arg(findMs, 0, 'f', 0),
                     findMs / oursMs);
    return 0;
}
