// tidemark-cli sync of a card of 1,000 and of 10,000 small photos against the emulator in its own process, through
// the real binary as a user runs it: CPU seconds of the CLI process per file at each size (the cost of a file must
// not grow with the card), and the time from SIGINT to the end of the process deep into a 10,000-file run.
// Each run has a fresh emulator, application folder and card: a tmpfs mounted under a volume root of its own (the
// detector finds cards in the mount table), so the benchmark needs root.
// A run still going after the cap (TIDEMARK_BENCH_SYNC_CAP_S, default 600 s) is interrupted there; its CPU per file
// is then that of the files it finished, and its interrupt is the one measured; a process still there 60 s after
// SIGINT is killed and reported so.
// Prints:
//   cli sync 1000 small files: X ms CPU per file, wall W s, load L, ratio X/X (1.00, the reference)
//   cli sync 10000 small files: Y ms CPU per file, wall W s, goal within 1.3x of 1000, load L, ratio Y/X
//   cli sync SIGINT in a 10000-file run after S s: exit after Z ms with status 130, goal 1000 ms, load L, ratio Z/1000

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <sys/mount.h>
#include <sys/resource.h>

namespace {

constexpr int kSmall = 1000;
constexpr int kLarge = 10'000;
constexpr qint64 kFileBytes = 2000;
constexpr double kScalingGoal = 1.3;
constexpr double kInterruptGoalMs = 1000.0;
constexpr int kInterruptWaitMs = 60'000;
const QString kClientId = QStringLiteral("bench-client.apps.googleusercontent.com");
const QString kClientSecret = QStringLiteral("GOCSPX-bench-secret");

double capSeconds() {
    bool ok = false;
    const double value = qEnvironmentVariable("TIDEMARK_BENCH_SYNC_CAP_S").toDouble(&ok);
    return ok && value > 0 ? value : 600.0;
}

QString cliPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tidemark-cli");
}

double childCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct RunFigures {
    bool ok = false;
    int uploaded = 0;
    double cpuSeconds = 0;
    double wallSeconds = 0;
    bool interrupted = false;
    double interruptMs = 0; // from SIGINT to the end of the process
    bool killed = false;    // SIGINT did not end it within kInterruptWaitMs: SIGKILL
    int exitCode = -1;
};

// A signed-in station without a keyring, an emulator and a card of `count` photos.
class SyncRig {
public:
    ~SyncRig() {
        if (!m_card.isEmpty())
            umount2(QFile::encodeName(m_card).constData(), MNT_DETACH);
    }

    bool prepare(int count) {
        if (!m_dir.isValid() || !m_emulator.start({QStringLiteral("--client-id"), kClientId,
                                                   QStringLiteral("--client-secret"), kClientSecret}))
            return false;
        const QString home = m_dir.filePath(QStringLiteral("home"));
        QDir().mkpath(home + QStringLiteral("/data"));
        QDir().mkpath(home + QStringLiteral("/config"));
        m_environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"})
            m_environment.remove(QString::fromLatin1(name));
        m_environment.insert(QStringLiteral("HOME"), home);
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        m_environment.insert(QStringLiteral("TIDEMARK_GOOGLE_BASE_URL"), m_emulator.baseUrl().toString());
        m_environment.insert(QStringLiteral("TIDEMARK_VOLUME_ROOTS"), m_dir.filePath(QStringLiteral("roots")));
        m_environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        return signIn(home + QStringLiteral("/data")) && makeCard(count);
    }

    // Runs `tidemark-cli sync`; interrupts it after `interruptAfter` seconds when it is still going.
    RunFigures sync(double interruptAfter) {
        RunFigures figures;
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(m_dir.filePath(QStringLiteral("sync.out")));
        process.setStandardErrorFile(m_dir.filePath(QStringLiteral("sync.err")));
        const double cpuBefore = childCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        process.start(cliPath(), {QStringLiteral("sync")});
        if (!process.waitForStarted(10'000))
            return figures;
        if (!process.waitForFinished(int(interruptAfter * 1000))) {
            QElapsedTimer sinceInterrupt;
            sinceInterrupt.start();
            ::kill(pid_t(process.processId()), SIGINT);
            figures.interrupted = true;
            if (!process.waitForFinished(kInterruptWaitMs)) {
                process.kill();
                process.waitForFinished();
                figures.killed = true;
            }
            figures.interruptMs = double(sinceInterrupt.nsecsElapsed()) / 1e6;
        }
        figures.wallSeconds = double(wall.nsecsElapsed()) / 1e9;
        figures.cpuSeconds = childCpuSeconds() - cpuBefore;
        figures.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        // "uploaded N, skipped M, bytes B", also after an interrupt; a killed run has only its progress lines
        // ("[k/N] uploaded NAME (size)").
        QFile out(m_dir.filePath(QStringLiteral("sync.out")));
        const QString summary = out.open(QIODevice::ReadOnly) ? QString::fromUtf8(out.readAll()) : QString();
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("uploaded (\\d+)")).match(summary);
        if (match.hasMatch()) {
            figures.uploaded = match.captured(1).toInt();
        } else {
            QFile err(m_dir.filePath(QStringLiteral("sync.err")));
            figures.uploaded = err.open(QIODevice::ReadOnly) ? int(err.readAll().count("] uploaded ")) : 0;
        }
        figures.ok = figures.killed || (figures.interrupted ? figures.exitCode == 130 : figures.exitCode == 0);
        if (!figures.ok) {
            QFile err(m_dir.filePath(QStringLiteral("sync.err")));
            err.open(QIODevice::ReadOnly);
            std::fprintf(stderr, "bench_cli_sync: sync exited %d: %s %s\n", figures.exitCode, qPrintable(summary),
                         err.readAll().right(2000).constData());
        }
        return figures;
    }

private:
    bool cli(const QStringList& arguments, const QByteArray& input = {}) {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.start(cliPath(), arguments);
        process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(30'000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            std::fprintf(stderr, "bench_cli_sync: tidemark-cli %s failed: %s\n", qPrintable(arguments.join(' ')),
                         process.readAllStandardError().constData());
            return false;
        }
        return true;
    }

    // The client through the CLI, the secrets in the owner-only file, and a refresh token the emulator minted in
    // it: what 'login' leaves behind, without the browser's redirect to the shared port 8085.
    bool signIn(const QString& dataHome) {
        if (!cli({QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("client-id"), kClientId}) ||
            !cli({QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("--insecure-storage"),
                  QStringLiteral("client-secret"), QStringLiteral("-")},
                 kClientSecret.toUtf8()))
            return false;
        QDirIterator found(dataHome, {QStringLiteral("secrets.json")}, QDir::Files, QDirIterator::Subdirectories);
        if (!found.hasNext())
            return false;
        QFile file(found.next());
        if (!file.open(QIODevice::ReadWrite))
            return false;
        QJsonObject secrets = QJsonDocument::fromJson(file.readAll()).object();
        const QString refreshToken = m_emulator.mintRefreshToken();
        if (refreshToken.isEmpty())
            return false;
        secrets.insert(QStringLiteral("refresh_token"), refreshToken);
        file.resize(0);
        return file.write(QJsonDocument(secrets).toJson(QJsonDocument::Compact)) > 0;
    }

    bool makeCard(int count) {
        const QString card = m_dir.filePath(QStringLiteral("roots/BENCH_CARD"));
        QDir().mkpath(card);
        // Room for the files and their inodes.
        const QByteArray options = "size=" + QByteArray::number(qint64(count) * 8192 + (16 << 20)) + ",mode=0755";
        if (::mount("tmpfs", QFile::encodeName(card).constData(), "tmpfs", 0, options.constData()) != 0) {
            std::fprintf(stderr, "bench_cli_sync: cannot mount a tmpfs card (needs root): %s\n", strerror(errno));
            return false;
        }
        m_card = card;
        const QString folder = card + QStringLiteral("/DCIM/100MEDIA");
        QDir().mkpath(folder);
        for (int i = 0; i < count; ++i) {
            QFile file(folder + QStringLiteral("/DJI_20240501%1_%2_D.JPG")
                                    .arg(i / 60 * 100 + i % 60, 6, 10, QLatin1Char('0'))
                                    .arg(i % 10'000, 4, 10, QLatin1Char('0')));
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(Bench::pseudoRandomBytes(kFileBytes, quint32(i) * 2654435761u + 1)) != kFileBytes)
                return false;
        }
        return true;
    }

    QTemporaryDir m_dir{Bench::scratchParent() + QStringLiteral("/bench_cli_sync-XXXXXX")};
    Bench::ChildEmulator m_emulator;
    QProcessEnvironment m_environment;
    QString m_card;
};

std::optional<RunFigures> fullRun(int count, double cap) {
    SyncRig rig;
    if (!rig.prepare(count))
        return std::nullopt;
    const RunFigures figures = rig.sync(cap);
    if (!figures.ok || figures.uploaded == 0 || (!figures.interrupted && figures.uploaded != count))
        return std::nullopt;
    return figures;
}

QString runText(const RunFigures& figures, int count) {
    QString text = QStringLiteral("%1 ms CPU per file, wall %2 s")
                       .arg(figures.cpuSeconds * 1000.0 / figures.uploaded, 0, 'f', 2)
                       .arg(figures.wallSeconds, 0, 'f', 1);
    if (figures.interrupted)
        text += QStringLiteral(" (capped: %1 of %2 files done)").arg(figures.uploaded).arg(count);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double cap = capSeconds();

    const auto small = fullRun(kSmall, cap);
    if (!small)
        return 1;
    const double smallPerFile = small->cpuSeconds / small->uploaded;
    Bench::printLine(QStringLiteral("cli sync %1 small files: %2").arg(kSmall).arg(runText(*small, kSmall)), 1.0);

    const auto large = fullRun(kLarge, cap);
    if (!large)
        return 1;
    const double largePerFile = large->cpuSeconds / large->uploaded;
    Bench::printLine(QStringLiteral("cli sync %1 small files: %2, goal within %3x of %4")
                         .arg(kLarge)
                         .arg(runText(*large, kLarge))
                         .arg(kScalingGoal)
                         .arg(kSmall),
                     largePerFile / smallPerFile);

    // The interrupt: the capped run's own, or one halfway through another run of the large card.
    RunFigures interrupted = *large;
    double interruptAt = cap;
    if (!large->interrupted) {
        interruptAt = std::max(2.0, large->wallSeconds / 2);
        SyncRig rig;
        if (!rig.prepare(kLarge))
            return 1;
        interrupted = rig.sync(interruptAt);
        if (!interrupted.ok || !interrupted.interrupted) {
            std::fprintf(stderr, "bench_cli_sync: the run to interrupt was not interrupted\n");
            return 1;
        }
    }
    const QString ending = interrupted.killed ? QStringLiteral("no exit within %1 ms (killed)").arg(kInterruptWaitMs)
                                              : QStringLiteral("exit after %1 ms with status %2")
                                                    .arg(interrupted.interruptMs, 0, 'f', 0)
                                                    .arg(interrupted.exitCode);
    Bench::printLine(QStringLiteral("cli sync SIGINT in a %1-file run after %2 s: %3, goal %4 ms")
                         .arg(kLarge)
                         .arg(interruptAt, 0, 'f', 0)
                         .arg(ending)
                         .arg(kInterruptGoalMs, 0, 'f', 0),
                     interrupted.interruptMs / kInterruptGoalMs);
    return 0;
}
