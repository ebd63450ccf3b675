// Standalone Google OAuth + Drive v3 emulator for demos and script tests.
#include "DriveEmulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>

// Validates every option before anything starts, then runs the emulator until SIGINT or SIGTERM
// arrives. Exit status is 2 for bad options, 1 when the server cannot listen and 0 after a
// signalled stop.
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
    const QCommandLineOption bandwidth(
        QStringLiteral("bandwidth-mbps"),
        QStringLiteral("Cap on upload bodies, one link they share, megabits per second (0 = none)."),
        QStringLiteral("B"), QStringLiteral("0"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Keep uploaded content in this folder."),
                                  QStringLiteral("DIR"));
    const QCommandLineOption clientId(QStringLiteral("client-id"), QStringLiteral("OAuth client id to accept."),
                                      QStringLiteral("ID"));
    const QCommandLineOption clientSecret(QStringLiteral("client-secret"), QStringLiteral("Secret of that client."),
                                          QStringLiteral("SECRET"));
    const QCommandLineOption storageLimit(QStringLiteral("storage-limit"),
                                          QStringLiteral("Storage quota of the default account, bytes (-1 = none)."),
                                          QStringLiteral("BYTES"), QStringLiteral("-1"));
    const QCommandLineOption refreshLifetime(
        QStringLiteral("refresh-token-lifetime"),
        QStringLiteral("Refresh tokens expire this many seconds after issue, as with a consent screen in Testing "
                       "(604800); 0 = never."),
        QStringLiteral("S"), QStringLiteral("0"));
    const QCommandLineOption sessionLifetime(QStringLiteral("session-lifetime"),
                                             QStringLiteral("Upload sessions expire after this many seconds."),
                                             QStringLiteral("S"), QStringLiteral("604800"));
    const QCommandLineOption visibility(
        QStringLiteral("drive-file-visibility"),
        QStringLiteral("Files seeded through the admin calls stay hidden from the app unless opened with it."));
    parser.addOptions({port, expiresIn, latency, bandwidth, data, clientId, clientSecret, storageLimit, refreshLifetime,
                       sessionLifetime, visibility});
    parser.process(app);

    bool ok = true;
    // Each numeric option is read as a double. A parse failure or a negative value clears the
    // shared ok flag, but the value is still returned, so every field gets assigned and one check
    // below rejects them all, e.g. "abc" or "-5".
    const auto number = [&](const QCommandLineOption& option) {
        bool good = false;
        const double value = parser.value(option).toDouble(&good);
        ok = ok && good && value >= 0;
        return value;
    };
    DriveEmulator::Options options;
    // The quint16 cast wraps out-of-range ports, e.g. 70000 becomes 4464, so the raw text is
    // range-checked again below.
    options.port = quint16(number(port));
    // The int cast drops fractions, so "2.9" seconds becomes 2.
    options.expiresIn = int(number(expiresIn));
    options.latencyMs = int(number(latency));
    // Kept as a double, so fractional caps such as 0.5 are accepted; 0 means no cap.
    options.bandwidthMbps = number(bandwidth);
    options.dataDir = parser.value(data);
    options.clientId = parser.value(clientId);
    options.clientSecret = parser.value(clientSecret);
    options.refreshTokenLifetime = qint64(number(refreshLifetime));
    options.sessionLifetime = qint64(number(sessionLifetime));
    options.driveFileVisibility = parser.isSet(visibility);
    // Parsed separately as an integer because -1 (no quota) is valid here and the number lambda
    // would reject it.
    bool limitOk = false;
    options.storageLimit = parser.value(storageLimit).toLongLong(&limitOk);
    ok = ok && limitOk && options.storageLimit >= -1;
    if (!ok || parser.value(port).toUInt() > 65535) {
        std::fprintf(stderr, "tidemark-drive-emulator: numeric options must be non-negative numbers\n");
        return 2;
    }
    // Rejects a lone id or a lone secret; leaving both out is allowed.
    if (options.clientId.isEmpty() != options.clientSecret.isEmpty()) {
        std::fprintf(stderr, "tidemark-drive-emulator: give --client-id and --client-secret together\n");
        return 2;
    }

    // Block the stop signals before the server threads start so that only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads created after this call inherit the blocked mask, so the signals stay pending for
    // sigwait instead of running the default handler, which would end the process without
    // emulator.stop().
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    DriveEmulator emulator(options);
    if (!emulator.start()) {
        std::fprintf(stderr, "tidemark-drive-emulator: cannot listen on 127.0.0.1:%u\n", unsigned(options.port));
        return 1;
    }
    // Printed only after start(), so with --port 0 the URL carries the port actually bound. The
    // flush matters when stdout is a pipe: a script waiting for this line would otherwise not see
    // it until the buffer fills.
    std::printf("tidemark-drive-emulator listening on %s\n", qPrintable(emulator.baseUrl().toString()));
    std::fflush(stdout);
    int received = 0;
    // Blocks the main thread until SIGINT or SIGTERM. Which of the two arrived makes no
    // difference: both lead to stop() and exit status 0.
    sigwait(&stopSignals, &received);
    emulator.stop();
    return 0;
}
