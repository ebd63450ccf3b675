// How fast the Drive emulator takes in one 1 GiB resumable PUT sent by curl, against curl sending the same request to a
// bare loopback sink that only counts bytes. A ratio near 1 means the emulator is not what limits an upload.
// Prints: emulator ingest 1 GiB PUT with curl: X MB/s, bare loopback sink Y MB/s, load L, ratio X/Y

#include "BenchSupport.h"
#include "DriveEmulator.h"

#include <QCoreApplication>
#include <QTemporaryFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr qint64 kSize = qint64(1) << 30;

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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A sparse file: reading it costs no disk, so only curl, loopback and the receiver are measured.
    QTemporaryFile file(Bench::scratchParent() + QStringLiteral("/tidemark-ingest-XXXXXX"));
    if (!file.open() || !file.resize(kSize)) {
        std::fprintf(stderr, "cannot create the 1 GiB file\n");
        return 1;
    }
    file.close();

    DriveEmulator emulator;
    if (!emulator.start())
        return 1;
    const QString token = emulator.mintTokens().accessToken;
    const QString session = Bench::startSessionWithCurl(emulator.baseUrl(), emulator.mintTokens().accessToken,
                                                        QStringLiteral("ingest.bin"), kSize);
    if (session.isEmpty()) {
        std::fprintf(stderr, "no session\n");
        return 1;
    }
    const double emulatorSeconds = Bench::timedCurlPut(session, file.fileName(), kSize, "200");
    if (emulatorSeconds < 0 || emulator.files().isEmpty() || emulator.files().first().size != kSize)
        return 1;

    double sinkSeconds = 0;
    {
        Sink sink;
        sinkSeconds = Bench::timedCurlPut(QStringLiteral("http://127.0.0.1:%1/upload").arg(sink.port()),
                                          file.fileName(), kSize, "200");
    }
    if (sinkSeconds < 0)
        return 1;
    const double emulatorRate = double(kSize) / emulatorSeconds / 1e6;
    const double sinkRate = double(kSize) / sinkSeconds / 1e6;
    Bench::printLine(QStringLiteral("emulator ingest 1 GiB PUT with curl: %1 MB/s, bare loopback sink %2 MB/s")
                         .arg(emulatorRate, 0, 'f', 0)
                         .arg(sinkRate, 0, 'f', 0),
                     emulatorRate / sinkRate);
    return 0;
}
