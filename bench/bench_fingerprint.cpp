// Fingerprinting 200 camera files of 20 MiB, ours against a bare OpenSSL SHA-256 over the same 8 MiB windows.
// Prints: fingerprint 200 x 20 MiB: ours X ms, raw OpenSSL Y ms, goal 0.8, load L, ratio Y/X

#include "BenchSupport.h"
#include "ledger/Ledger.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <vector>

namespace {

// Times two ways of fingerprinting 200 files of 20 MiB and checks that they agree. createFiles
// writes each file's first and last 4 MiB window and leaves a hole between them. rawFingerprint
// hashes those two windows plus the file size with OpenSSL, and ours awaits
// Ledger::calculateFingerprint for each file in turn. main runs both kRuns times in alternation,
// compares the fingerprints from the last run, and prints the median raw time divided by the
// median of ours.
constexpr int kFiles = 200;
constexpr qint64 kFileSize = 20 * 1024 * 1024;
constexpr qint64 kWindow = 4 * 1024 * 1024;
constexpr int kRuns = 5;

bool createFiles(const QString& folder, QStringList& paths) {
    // Only the head and tail windows are ever read; the middle stays a hole so the set costs 1.6 GB, not 4 GB.
    QByteArray window = Bench::pseudoRandomBytes(kWindow);
    for (int i = 0; i < kFiles; ++i) {
        const QString path = folder + QStringLiteral("/DJI_%1.MP4").arg(i, 4, 10, QLatin1Char('0'));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // Overwrites the first sizeof(int) bytes with the index; the same altered window then goes
        // to both the head and the tail.
        std::memcpy(window.data(), &i, sizeof i); // every file its own content
        if (file.write(window) != kWindow || !file.resize(kFileSize) || !file.seek(kFileSize - kWindow) ||
            file.write(window) != kWindow)
            return false;
        paths << path;
    }
    return true;
}

QString rawFingerprint(const QString& path, std::vector<unsigned char>& buffer) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return {};
    // The head window is read from offset 0 and the tail window from kFileSize - kWindow, next to
    // it in the buffer.
    const ssize_t head = ::pread(fd, buffer.data(), kWindow, 0);
    const ssize_t tail = ::pread(fd, buffer.data() + kWindow, kWindow, kFileSize - kWindow);
    ::close(fd);
    if (head != kWindow || tail != kWindow)
        return {};
    // The size goes in as decimal text, 8 bytes for 20971520, which fits in the 32 spare bytes
    // that raw allots after the two windows.
    const QByteArray size = QByteArray::number(kFileSize);
    std::memcpy(buffer.data() + 2 * kWindow, size.constData(), size.size());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Hashes 2 * 4 MiB + 8 bytes in one call; main requires the hex result to equal the Ledger's
    // fingerprint for every file.
    EVP_Digest(buffer.data(), size_t(2 * kWindow + size.size()), digest, &length, EVP_sha256(), nullptr);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

// The upload run's pattern: one file after another, each hashed on the thread pool and awaited.
QCoro::Task<QStringList> ours(const QStringList& paths) {
    QStringList fingerprints;
    for (const QString& path : paths)
        fingerprints << (co_await Ledger::calculateFingerprint(path, kFileSize)).value_or(QString());
    co_return fingerprints;
}

QStringList raw(const QStringList& paths) {
    // One buffer is reused for every file: two windows plus room for the size text.
    std::vector<unsigned char> buffer(2 * kWindow + 32);
    QStringList fingerprints;
    for (const QString& path : paths)
        fingerprints << rawFingerprint(path, buffer);
    return fingerprints;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(Bench::scratchParent() + QStringLiteral("/tidemark-bench-fingerprint-XXXXXX"));
    QStringList paths;
    if (!dir.isValid() || !createFiles(dir.path(), paths)) {
        std::fprintf(stderr, "bench_fingerprint: cannot create the files in %s\n", qPrintable(Bench::scratchParent()));
        return 1;
    }

    std::vector<double> oursMs;
    std::vector<double> rawMs;
    QStringList oursResult;
    QStringList rawResult;
    QElapsedTimer timer;
    // The two methods alternate inside each run, so both see the same cache state.
    for (int run = 0; run < kRuns; ++run) {
        timer.start();
        oursResult = QCoro::waitFor(ours(paths));
        oursMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.start();
        rawResult = raw(paths);
        rawMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    // Only the last run's results are compared, and an empty entry means a read or hash failed.
    if (oursResult != rawResult || oursResult.contains(QString())) {
        std::fprintf(stderr, "bench_fingerprint: our fingerprints differ from the reference\n");
        return 1;
    }

    const double x = Bench::median(oursMs);
    const double y = Bench::median(rawMs);
    // The ratio is raw over ours: for example, ours 500 ms and raw 420 ms give 0.84, which meets
    // the 0.8 goal.
    Bench::printLine(QStringLiteral("fingerprint %1 x %2 MiB: ours %3 ms, raw OpenSSL %4 ms, goal 0.8")
                         .arg(kFiles)
                         .arg(kFileSize / (1024 * 1024))
                         .arg(x, 0, 'f', 0)
                         .arg(y, 0, 'f', 0),
                     y / x);
    return 0;
}
