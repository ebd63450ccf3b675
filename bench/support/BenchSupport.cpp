/*
 * Shared helpers for the benchmarks: they read /proc for load and memory, write content files that
 * defeat compression, run curl as a reference client, and run the emulator binary as a child
 * process. A ChildEmulator must be start()ed before any other call, because every call resolves
 * against the URL parsed from the child's first stdout line. Its destructor stops the child.
 */
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Bench {

QString scratchParent() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    // Writability is checked as well as existence, so that a /dev/shm we cannot write to falls
    // back to the temporary folder.
    return shm.isDir() && shm.isWritable() ? shm.absoluteFilePath() : QDir::tempPath();
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // This sorts the copy and takes index size/2: the middle of an odd count, or the upper of the
    // two middles of an even one, so {4,1,3,2} gives 3. An empty list gives 0.
    return values[values.size() / 2];
}

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    // Only the first field, the one-minute figure, is kept; the rest of the line and its newline
    // are dropped.
    return QString::fromLatin1(file.readLine().split(' ').value(0));
}

void printLine(const QString& text, double ratio) {
    // Small ratios keep a third digit so that they do not read as zero.
    std::printf(ratio < 0.1 ? "%s, load %s, ratio %.3f\n" : "%s, load %s, ratio %.2f\n", qPrintable(text),
                qPrintable(loadAverage()), ratio);
    // Flushing at once makes each result reach a pipe or log as soon as it is printed, rather than
    // waiting in stdout's buffer.
    std::fflush(stdout);
}

namespace {

// This finds one line of /proc/self/status by its prefix and turns its kB figure into bytes:
// "12345 kB" gives 12345 × 1024 = 12641280. It returns -1 when the file can't be opened, the field
// is missing or the number doesn't parse.
qint64 statusField(const char* name) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(name)) {
            // "VmHWM:	   12345 kB"
            const QByteArray kib = line.mid(int(qstrlen(name))).trimmed().split(' ').value(0);
            bool ok = false;
            const qint64 value = kib.toLongLong(&ok);
            return ok ? value * 1024 : -1;
        }
    }
    return -1;
}

} // namespace

qint64 residentBytes() {
    return statusField("VmRSS:");
}

qint64 peakResidentBytes() {
    return statusField("VmHWM:");
}

bool resetPeakResident() {
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    // This succeeds only if the file opens for writing and the single byte is written.
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
}

QByteArray pseudoRandomBytes(qint64 size, quint32 state) {
    QByteArray data(size, Qt::Uninitialized);
    // Each byte advances a 32-bit xorshift state (shifts 13, 17, 5) once and keeps its low 8 bits.
    // A zero state maps to zero, so the start state must be non-zero.
    for (char& byte : data) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = char(state);
    }
    return data;
}

bool writeContentFile(const QString& path, qint64 size, quint32 seed) {
    constexpr qint64 block = 16 * 1024 * 1024;
    // One 16 MiB buffer is generated once and reused for every block, so generation costs the same
    // whatever the file size.
    QByteArray data = pseudoRandomBytes(block, seed * 2654435761u + 1);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (qint64 done = 0, index = 0; done < size; ++index) {
        // Each block its own bytes, so no two stretches of the file hash alike.
        std::memcpy(data.data(), &index, sizeof index);
        // The last block is cut short: 20 MiB gives one full block and one of 4 MiB. A size of 0
        // leaves an empty file.
        const qint64 length = std::min(block, size - done);
        // A short write returns false and leaves a partial file behind.
        if (file.write(data.constData(), length) != length)
            return false;
        done += length;
    }
    return file.flush();
}

std::optional<QByteArray> curl(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("curl"), arguments);
    // With -1 there is no time limit. waitForFinished also returns false when curl never started,
    // so a missing binary fails the same way as a crash or a non-zero exit.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "curl failed: %s\n", process.readAllStandardError().constData());
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

QString startSessionWithCurl(const QUrl& baseUrl, const QString& accessToken, const QString& name, qint64 size) {
    const QJsonObject metadata{{QStringLiteral("name"), name}};
    // "-D -" sends the response headers to stdout and "-o /dev/null" drops the body, so the output
    // is the header block alone. "-d" makes the request a POST that carries the JSON metadata.
    const auto headers =
        curl({QStringLiteral("-s"), QStringLiteral("-D"), QStringLiteral("-"), QStringLiteral("-o"),
              QStringLiteral("/dev/null"), QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + accessToken,
              QStringLiteral("-H"), QStringLiteral("Content-Type: application/json; charset=UTF-8"),
              QStringLiteral("-H"), QStringLiteral("X-Upload-Content-Length: %1").arg(size), QStringLiteral("-d"),
              QString::fromUtf8(QJsonDocument(metadata).toJson(QJsonDocument::Compact)),
              baseUrl.toString() + QStringLiteral("/upload/drive/v3/files?uploadType=resumable")});
    // Header names match case-insensitively, and mid(9) skips the nine characters of "location:".
    // trimmed() removes the space and the trailing carriage return. A failed curl gives empty
    // output and so an empty URL.
    for (const QByteArray& line : headers.value_or(QByteArray()).split('\n')) {
        if (line.toLower().startsWith("location:"))
            return QString::fromLatin1(line.mid(9).trimmed());
    }
    return QString();
}

double timedCurlPut(const QString& url, const QString& path, qint64 size, const QByteArray& expectedStatus) {
    QElapsedTimer timer;
    // The timer starts before curl is launched, so process start-up counts in the time.
    timer.start();
    // "-w %{http_code}" makes the status code curl's only output, and "-T" sends the file as a
    // PUT. Content-Range declares the whole file: 1 GiB gives "bytes 0-1073741823/1073741824".
    const auto status =
        curl({QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
              QStringLiteral("%{http_code}"), QStringLiteral("-H"),
              QStringLiteral("Content-Range: bytes 0-%1/%2").arg(size - 1).arg(size), QStringLiteral("-T"), path, url});
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!status || *status != expectedStatus) {
        std::fprintf(stderr, "PUT to %s answered %s\n", qPrintable(url), status ? status->constData() : "nothing");
        return -1;
    }
    return seconds;
}

ChildEmulator::~ChildEmulator() {
    // The destructor asks the child to stop and allows 5 s. It then kills the child and waits
    // again, so the process has ended before m_process is destroyed.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool ChildEmulator::start(const QStringList& options) {
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/tidemark-drive-emulator");
    // The child's stderr goes to ours, and its stdout is kept for the listening line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, options);
    if (!m_process.waitForStarted(10000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
        return false;
    }
    // "tidemark-drive-emulator listening on http://127.0.0.1:PORT"
    while (!m_process.canReadLine()) {
        // Each wait allows 10 s for more output, and the loop ends only once a whole line is
        // buffered.
        if (!m_process.waitForReadyRead(10000)) {
            std::fprintf(stderr, "%s did not say where it listens\n", qPrintable(program));
            return false;
        }
    }
    const QByteArray line = m_process.readLine().trimmed();
    m_baseUrl = QUrl(QString::fromLatin1(line.mid(line.lastIndexOf(' ') + 1)));
    return m_baseUrl.isValid() && m_baseUrl.port() > 0;
}

// This blocks in a nested event loop until the reply finishes. Any method other than GET is sent
// as a POST with the compact JSON body. A network or HTTP error, or a body that isn't a JSON
// object, gives an empty object.
QJsonObject ChildEmulator::call(const QByteArray& method, const QString& path, const QJsonObject& body) {
    QNetworkAccessManager manager;
    QNetworkRequest request(m_baseUrl.resolved(QUrl(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply* reply = method == "GET" ? manager.get(request)
                                           : manager.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished will not emit finished again, so exec is skipped.
    if (!reply->isFinished())
        loop.exec();
    const QJsonObject answer =
        reply->error() == QNetworkReply::NoError ? QJsonDocument::fromJson(reply->readAll()).object() : QJsonObject();
    reply->deleteLater();
    return answer;
}

QString ChildEmulator::mintAccessToken() {
    // Each call POSTs for a new token pair and keeps one field; the result is empty when the call
    // failed.
    return call("POST", QStringLiteral("/_emulator/tokens")).value(QStringLiteral("access_token")).toString();
}

QString ChildEmulator::mintRefreshToken() {
    // This mints a separate pair, so its refresh token does not belong to any access token handed
    // out earlier.
    return call("POST", QStringLiteral("/_emulator/tokens")).value(QStringLiteral("refresh_token")).toString();
}

std::pair<QString, QString> ChildEmulator::client() {
    const QJsonObject answer = call("GET", QStringLiteral("/_emulator/client"));
    return {answer.value(QStringLiteral("client_id")).toString(),
            answer.value(QStringLiteral("client_secret")).toString()};
}

QJsonObject ChildEmulator::state() {
    return call("GET", QStringLiteral("/_emulator/state"));
}

// The first file with a matching name wins. Its size comes as a JSON string and is parsed. The
// result is -1 when no file matches or the state call failed.
qint64 ChildEmulator::storedSize(const QString& name) {
    const QJsonArray files = state().value(QStringLiteral("files")).toArray();
    for (const QJsonValue& value : files) {
        const QJsonObject file = value.toObject();
        if (file.value(QStringLiteral("name")).toString() == name)
            return file.value(QStringLiteral("size")).toString().toLongLong();
    }
    return -1;
}

} // namespace Bench
