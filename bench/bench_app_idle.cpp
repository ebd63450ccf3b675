// The tray application as a user starts it, on an X server of its own (Xvfb) with no tray host and no card: the time
// from the start of the process to its first window (the Control Center), and its resident memory after 10 s idle,
// with Qt Quick's scene backend as the app chooses it on this machine and with Mesa's GL for comparison.
// Prints:
//   app start-up to the first window: X s (median of 3), goal <= 0.6 s, ratio X/0.6
//   app idle with no card (backend chosen here: B): R MiB resident after 10 s, goal <= 100 MiB, ratio R/100
//   app idle with no card (GL through Mesa): R MiB resident after 10 s, goal <= 100 MiB, ratio R/100

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <vector>

namespace {

constexpr double kStartGoalSeconds = 0.6;
constexpr double kMemoryGoalMiB = 100;
constexpr int kStarts = 3;
constexpr int kIdleMs = 10'000;
// Xvfb picks a free display and names it on its standard output.
QString kDisplay;

bool hasWindow() {
    QProcess info;
    info.start(QStringLiteral("xwininfo"),
               {QStringLiteral("-display"), kDisplay, QStringLiteral("-root"), QStringLiteral("-tree")});
    info.waitForFinished(5000);
    return info.readAllStandardOutput().contains("\"Tidemark Control Center\"");
}

qint64 residentKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

struct Started {
    double seconds = -1;
    qint64 residentKiB = -1;
};

// One start in folders of its own; the memory is read only when `idle` is set.
Started startOnce(const QString& app, const QProcessEnvironment& base, bool idle) {
    QTemporaryDir home(Bench::scratchParent() + QStringLiteral("/tidemark-bench-idle-XXXXXX"));
    for (const char* folder : {"runtime", "data", "config", "roots"})
        QDir(home.path()).mkpath(QLatin1String(folder));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = base;
    env.insert(QStringLiteral("DISPLAY"), kDisplay);
    env.insert(QStringLiteral("TIDEMARK_VOLUME_ROOTS"), home.filePath(QStringLiteral("roots")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(app, {});
    process.waitForStarted(10'000);
    Started result;
    while (timer.elapsed() < 60'000 && process.state() == QProcess::Running) {
        if (hasWindow()) {
            result.seconds = double(timer.nsecsElapsed()) / 1e9;
            break;
        }
        QThread::msleep(10);
    }
    if (idle && result.seconds >= 0) {
        QThread::msleep(kIdleMs);
        result.residentKiB = residentKiB(process.processId());
    }
    process.terminate();
    if (!process.waitForFinished(10'000))
        process.kill();
    process.waitForFinished(5000);
    return result;
}

double residentMiB(const QString& app, const QProcessEnvironment& env) {
    const Started started = startOnce(app, env, true);
    return started.residentKiB < 0 ? -1 : double(started.residentKiB) / 1024;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString tidemark = QCoreApplication::applicationDirPath() + QStringLiteral("/tidemark");
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (!QFile::exists(tidemark) || xvfb.isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty()) {
        std::fprintf(stderr, "bench_app_idle: needs the tidemark binary, Xvfb and xwininfo\n");
        return 1;
    }
    QProcess server;
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(xvfb,
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    while (server.waitForReadyRead(10'000) && !server.peek(64).contains('\n')) {
    }
    const QByteArray number = server.readLine().trimmed();
    if (number.isEmpty()) {
        std::fprintf(stderr, "bench_app_idle: Xvfb did not start\n");
        return 1;
    }
    kDisplay = QLatin1Char(':') + QString::fromLatin1(number);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QUICK_BACKEND"));
    env.remove(QStringLiteral("QSG_RHI_BACKEND"));

    int status = 0;
    std::vector<double> starts;
    for (int i = 0; i < kStarts; ++i) {
        const double seconds = startOnce(tidemark, env, false).seconds;
        if (seconds < 0) {
            std::fprintf(stderr, "bench_app_idle: no window within 60 s\n");
            status = 1;
            break;
        }
        starts.push_back(seconds);
    }
    if (!starts.empty()) {
        const double start = Bench::median(starts);
        Bench::printLine(QStringLiteral("app start-up to the first window: %1 s (median of %2), goal <= %3 s")
                             .arg(start, 0, 'f', 2)
                             .arg(starts.size())
                             .arg(kStartGoalSeconds),
                         start / kStartGoalSeconds);
    }

    const bool gpu = !QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty();
    QProcessEnvironment gl = env;
    gl.insert(QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl"));
    const std::pair<QString, QProcessEnvironment> backends[] = {
        {gpu ? QStringLiteral("backend chosen here: GL, a GPU render node is present")
             : QStringLiteral("backend chosen here: software, no GPU render node"),
         env},
        {QStringLiteral("GL through Mesa"), gl}};
    for (const auto& [name, backendEnv] : backends) {
        const double mib = residentMiB(tidemark, backendEnv);
        if (mib < 0) {
            std::fprintf(stderr, "bench_app_idle: no reading for %s\n", qPrintable(name));
            status = 1;
            continue;
        }
        Bench::printLine(QStringLiteral("app idle with no card (%1): %2 MiB resident after %3 s, goal <= %4 MiB")
                             .arg(name)
                             .arg(mib, 0, 'f', 1)
                             .arg(kIdleMs / 1000)
                             .arg(kMemoryGoalMiB),
                         mib / kMemoryGoalMiB);
    }
    server.terminate();
    server.waitForFinished(5000);
    return status;
}
