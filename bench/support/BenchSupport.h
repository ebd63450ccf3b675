#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

// Helpers every benchmark shares: a scratch folder in memory, medians, memory readings, the Drive emulator as a
// separate process and the one-line output format.
namespace Bench {

// /dev/shm when it is writable (tmpfs keeps the disk out of the measurement), else the temporary folder.
QString scratchParent();

double median(std::vector<double> values);

// The load average over the last minute, as /proc/loadavg gives it: the figures are read next to it.
QString loadAverage();

// Prints "<text>, load L, ratio R" on one line: every benchmark line ends in its ratio.
void printLine(const QString& text, double ratio);

// Resident set size of this process now and its peak (VmRSS, VmHWM), in bytes; -1 when unreadable.
qint64 residentBytes();
qint64 peakResidentBytes();
// Starts a new peak at the current resident size; false where the kernel does not allow it.
bool resetPeakResident();

// `size` bytes of xorshift output from the given non-zero start state: content no compressor or cache shortcut helps.
QByteArray pseudoRandomBytes(qint64 size, quint32 state = 2463534242u);
// Writes `size` bytes of pseudo-random content (16 MiB blocks that differ from one another). False on failure.
bool writeContentFile(const QString& path, qint64 size, quint32 seed = 1);

// Runs curl with these arguments; its standard output, or none (and its complaint on stderr) when it failed.
std::optional<QByteArray> curl(const QStringList& arguments);
// Starts a resumable session for `size` bytes at the Drive upload URL under `baseUrl`; empty when none was given.
QString startSessionWithCurl(const QUrl& baseUrl, const QString& accessToken, const QString& name, qint64 size);
// Seconds curl takes to send the whole file in one PUT to `url`, or -1 when the answer is not `expectedStatus`.
double timedCurlPut(const QString& url, const QString& path, qint64 size, const QByteArray& expectedStatus);

// The standalone emulator binary (built next to the benchmarks) in a child process, so that the process being
// measured holds only our side of the transfer.
class ChildEmulator {
public:
    ChildEmulator() = default;
    ~ChildEmulator();
    ChildEmulator(const ChildEmulator&) = delete;
    ChildEmulator& operator=(const ChildEmulator&) = delete;

    // Extra command-line options, such as {"--latency-ms", "150"}.
    bool start(const QStringList& options = {});
    QUrl baseUrl() const { return m_baseUrl; }
    QString mintAccessToken();
    QString mintRefreshToken();
    // The client id and secret the emulator accepts.
    std::pair<QString, QString> client();
    // What /_emulator/state answers; empty when the call failed.
    QJsonObject state();
    // Bytes of the body of every finished file, by name (folders left out).
    qint64 storedSize(const QString& name);

private:
    QJsonObject call(const QByteArray& method, const QString& path, const QJsonObject& body = {});

    QProcess m_process;
    QUrl m_baseUrl;
};

} // namespace Bench
