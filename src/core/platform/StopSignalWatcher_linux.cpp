#include "platform/StopSignalWatcher.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write end of the pipe the handler writes to; -1 when no watcher lives.
volatile std::sig_atomic_t g_writeFd = -1;

void onStopSignal(int signalNumber) {
    const int fd = g_writeFd;
    if (fd < 0)
        return;
    const char byte = char(signalNumber);
    // Only async-signal-safe calls here; a full pipe already holds a pending request.
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
}

constexpr int stopSignals[] = {SIGINT, SIGTERM};

} // namespace

struct StopSignalWatcher::Platform {
    int fds[2] = {-1, -1};
    struct sigaction previous[2] = {};
    std::unique_ptr<QSocketNotifier> notifier;
};

StopSignalWatcher::StopSignalWatcher(QObject* parent) : QObject(parent), m_platform(std::make_unique<Platform>()) {
    Platform& p = *m_platform;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, p.fds) != 0) {
        p.fds[0] = p.fds[1] = -1;
        return;
    }
    g_writeFd = p.fds[1];
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i)
        ::sigaction(stopSignals[i], &action, &p.previous[i]);

    p.notifier = std::make_unique<QSocketNotifier>(p.fds[0], QSocketNotifier::Read);
    connect(p.notifier.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        const ssize_t count = ::read(m_platform->fds[0], bytes, sizeof bytes);
        for (ssize_t i = 0; i < count; ++i)
            Q_EMIT stopRequested(++m_requestCount);
    });
}

StopSignalWatcher::~StopSignalWatcher() {
    Platform& p = *m_platform;
    if (p.fds[0] < 0)
        return;
    // Once a stop was asked for the process is on its way out, and a late copy of the signal must not kill it
    // and lose its exit status: timeout(1), for one, sends the signal to the process and again to its group.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int i = 0; i < 2; ++i)
        ::sigaction(stopSignals[i], m_requestCount > 0 ? &ignore : &p.previous[i], nullptr);
    g_writeFd = -1;
    p.notifier.reset();
    ::close(p.fds[0]);
    ::close(p.fds[1]);
}
