// Standalone Google OAuth + Drive v3 emulator for demos and script tests.
#include "DriveEmulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tidemark-drive-emulator"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves Google's OAuth endpoints and the Drive v3 calls Tidemark makes on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on (0 picks one)."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption expiresIn(QStringLiteral("expires-in"), QStringLiteral("Access token lifetime, seconds."),
                                       QStringLiteral("S"), QStringLiteral("3600"));
    const QCommandLineOption latency(QStringLiteral("latency-ms"), QStringLiteral("Delay added to every response."),
                                     QStringLiteral("L"), QStringLiteral("0"));
    const QCommandLineOption bandwidth(QStringLiteral("bandwidth-mbps"),
                                       QStringLiteral("Cap on upload bodies, megabits per second (0 = none)."),
                                       QStringLiteral("B"), QStringLiteral("0"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Keep uploaded content in this folder."),
                                  QStringLiteral("DIR"));
    const QCommandLineOption clientId(QStringLiteral("client-id"), QStringLiteral("OAuth client id to accept."),
                                      QStringLiteral("ID"));
    const QCommandLineOption clientSecret(QStringLiteral("client-secret"), QStringLiteral("Secret of that client."),
                                          QStringLiteral("SECRET"));
    parser.addOptions({port, expiresIn, latency, bandwidth, data, clientId, clientSecret});
    parser.process(app);

    bool ok = true;
    const auto number = [&](const QCommandLineOption& option) {
        bool good = false;
        const double value = parser.value(option).toDouble(&good);
        ok = ok && good && value >= 0;
        return value;
    };
    DriveEmulator::Options options;
    options.port = quint16(number(port));
    options.expiresIn = int(number(expiresIn));
    options.latencyMs = int(number(latency));
    options.bandwidthMbps = number(bandwidth);
    options.dataDir = parser.value(data);
    options.clientId = parser.value(clientId);
    options.clientSecret = parser.value(clientSecret);
    if (!ok || parser.value(port).toUInt() > 65535) {
        std::fprintf(stderr, "tidemark-drive-emulator: numeric options must be non-negative numbers\n");
        return 2;
    }
    if (options.clientId.isEmpty() != options.clientSecret.isEmpty()) {
        std::fprintf(stderr, "tidemark-drive-emulator: give --client-id and --client-secret together\n");
        return 2;
    }

    // Block the stop signals before the server threads start so that only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    DriveEmulator emulator(options);
    if (!emulator.start()) {
        std::fprintf(stderr, "tidemark-drive-emulator: cannot listen on 127.0.0.1:%u\n", unsigned(options.port));
        return 1;
    }
    std::printf("tidemark-drive-emulator listening on %s\n", qPrintable(emulator.baseUrl().toString()));
    std::fflush(stdout);
    int received = 0;
    sigwait(&stopSignals, &received);
    emulator.stop();
    return 0;
}
