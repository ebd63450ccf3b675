// How fast the Drive emulator takes in one 1 GiB resumable PUT sent by curl, against curl sending the same request to a
// bare loopback sink that only counts bytes. A ratio near 1 means the emulator is not what limits an upload.
// Prints: emulator ingest 1 GiB PUT with curl: X MB/s, bare loopback sink Y MB/s, ratio X/Y

#include "DriveEmulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr qint64 kSize = qint64(1) << 30;

QString scratchFolder() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.absoluteFilePath() : QDir::tempPath();
}

// Runs curl; returns its standard output, or nothing when it failed.
std::optional<QByteArray> curl(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("curl"), arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "curl failed: %s\n", process.readAllStandardError().constData());
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

// One connection, one request: reads the headers and Content-Length bytes, answers 200.
class Sink {
public:
    Sink() {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), length);
        listen(m_listener, 1);
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~Sink() {
        m_thread.join();
        close(m_listener);
    }
    int port() const { return m_port; }

private:
    void serve() {
        const int connection = accept(m_listener, nullptr, nullptr);
        std::string head;
        std::vector<char> buffer(1 << 20);
        qint64 body = 0;
        for (;;) {
            const ssize_t n = read(connection, buffer.data(), buffer.size());
            if (n <= 0)
                break;
            head.append(buffer.data(), size_t(n));
            const auto end = head.find("\r\n\r\n");
            if (end == std::string::npos)
                continue;
            body = qint64(head.size() - end - 4);
            head.resize(end);
            break;
        }
        if (head.find("100-continue") != std::string::npos) {
            const char continueLine[] = "HTTP/1.1 100 Continue\r\n\r\n";
            (void)!write(connection, continueLine, sizeof continueLine - 1);
        }
        while (body < kSize) {
            const ssize_t n = read(connection, buffer.data(), buffer.size());
            if (n <= 0)
                break;
            body += n;
        }
        const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        (void)!write(connection, answer, sizeof answer - 1);
        close(connection);
    }

    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};

// Seconds for one PUT of the whole file, or a negative value when it did not answer the expected status.
double timedPut(const QString& url, const QString& path, const QString& expectedStatus) {
    QElapsedTimer timer;
    timer.start();
    const auto status = curl({QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                              QStringLiteral("-w"), QStringLiteral("%{http_code}"), QStringLiteral("-H"),
                              QStringLiteral("Content-Range: bytes 0-%1/%2").arg(kSize - 1).arg(kSize),
                              QStringLiteral("-T"), path, url});
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!status || *status != expectedStatus.toLatin1()) {
        std::fprintf(stderr, "PUT to %s answered %s\n", qPrintable(url), status ? status->constData() : "nothing");
        return -1;
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A sparse file: reading it costs no disk, so only curl, loopback and the receiver are measured.
    QTemporaryFile file(scratchFolder() + QStringLiteral("/tidemark-ingest-XXXXXX"));
    if (!file.open() || !file.resize(kSize)) {
        std::fprintf(stderr, "cannot create the 1 GiB file\n");
        return 1;
    }
    file.close();

    DriveEmulator emulator;
    if (!emulator.start())
        return 1;
    const QString token = emulator.mintTokens().accessToken;
    const auto headers =
        curl({QStringLiteral("-s"), QStringLiteral("-D"), QStringLiteral("-"), QStringLiteral("-o"),
              QStringLiteral("/dev/null"), QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + token,
              QStringLiteral("-H"), QStringLiteral("Content-Type: application/json; charset=UTF-8"),
              QStringLiteral("-H"), QStringLiteral("X-Upload-Content-Length: %1").arg(kSize), QStringLiteral("-d"),
              QStringLiteral("{\"name\":\"ingest.bin\"}"),
              emulator.baseUrl().toString() + QStringLiteral("/upload/drive/v3/files?uploadType=resumable")});
    QString session;
    for (const QByteArray& line : headers.value_or(QByteArray()).split('\n')) {
        if (line.toLower().startsWith("location:"))
            session = QString::fromLatin1(line.mid(9).trimmed());
    }
    if (session.isEmpty()) {
        std::fprintf(stderr, "no session\n");
        return 1;
    }
    const double emulatorSeconds = timedPut(session, file.fileName(), QStringLiteral("200"));
    if (emulatorSeconds < 0 || emulator.files().isEmpty() || emulator.files().first().size != kSize)
        return 1;

    double sinkSeconds = 0;
    {
        Sink sink;
        sinkSeconds = timedPut(QStringLiteral("http://127.0.0.1:%1/upload").arg(sink.port()), file.fileName(),
                               QStringLiteral("200"));
    }
    if (sinkSeconds < 0)
        return 1;
    const double emulatorRate = double(kSize) / emulatorSeconds / 1e6;
    const double sinkRate = double(kSize) / sinkSeconds / 1e6;
    std::printf("emulator ingest 1 GiB PUT with curl: %.0f MB/s, bare loopback sink %.0f MB/s, ratio %.2f\n",
                emulatorRate, sinkRate, emulatorRate / sinkRate);
    return 0;
}
