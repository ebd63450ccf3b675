/*
 * Prints upload progress on stderr from three kinds of event: progress snapshots, finished files
 * and free-standing messages. The state it keeps is the completed-file count, the run's total, at
 * most one finished file waiting for that total, the last snapshot, and whether a bar is on
 * screen. File lines and messages first erase the bar so that they are not overwritten. finish
 * flushes what is waiting and resets the numbering for the next run.
 */
#include "CliProgressPrinter.h"

#include "CliCommand.h"
#include "texts/AppFormatters.h"

#include <QLocale>

#include <algorithm>

#include <cmath>
#include <unistd.h>

namespace {

constexpr int barWidth = 20;
constexpr int nameWidth = 32;
// A little under the engine's snapshot interval (100 ms): a snapshot that comes a millisecond early is drawn, not
// skipped, so the bar does not fall back to every other one.
constexpr qint64 redrawIntervalMs = 80;

// Names of up to 32 characters are padded to exactly 32. A longer name keeps its first 29
// characters plus "...", so the bar never shifts.
QString shortened(const QString& name) {
    if (name.size() <= nameWidth)
        return name.leftJustified(nameWidth);
    return name.left(nameWidth - 3) + QStringLiteral("...");
}

} // namespace

CliProgressPrinter::CliProgressPrinter(bool terminal) : m_terminal(terminal) {}

bool CliProgressPrinter::stderrIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

QString CliProgressPrinter::bytesText(qint64 bytes) {
    // Uses the C locale with SI units and one decimal. For example, 1500000 bytes gives "1.5 MB"
    // whatever the user's locale.
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

void CliProgressPrinter::progress(const UploadProgressState& state) {
    // The total is taken before the waiting file is reported, so that its line shows the real
    // count instead of "?".
    m_totalFiles = state.totalFiles;
    reportPending();
    m_lastState = state;
    if (!m_terminal)
        return;
    // Redraws are throttled to one per 80 ms. The exception is a snapshot showing the current file
    // complete, which is always drawn so the bar does not stop short of 100%.
    if (m_barShown && m_sinceDraw.isValid() && m_sinceDraw.elapsed() < redrawIntervalMs &&
        state.currentFileProgress < 1.0)
        return;
    drawBar();
}

void CliProgressPrinter::fileCompleted(const QString& filename, qint64 sizeBytes, bool skipped) {
    finished(Pending{filename, sizeBytes, 0, skipped ? Outcome::skipped : Outcome::uploaded, {}});
}

void CliProgressPrinter::fileFailed(const QString& filename, const QString& reason) {
    finished(Pending{filename, 0, 0, Outcome::failed, reason});
}

// Indexes follow completion order. While the total is unknown (zero), one file waits. If a second
// file finishes first, the waiting one is printed with "?" as its total.
void CliProgressPrinter::finished(Pending file) {
    reportPending();
    file.index = ++m_completedCount;
    if (m_totalFiles > 0)
        report(file);
    else
        m_pending = file;
}

void CliProgressPrinter::reportPending() {
    if (!m_pending)
        return;
    // Copied and cleared before printing, so a report cannot print the same file twice.
    const Pending file = *m_pending;
    m_pending.reset();
    report(file);
}

void CliProgressPrinter::message(const QString& text) {
    clearBar();
    cliErr(text + QLatin1Char('\n'));
    // The bar is redrawn after a message only on a terminal, and only once a snapshot exists to
    // draw from.
    if (m_terminal && m_lastState)
        drawBar();
}

void CliProgressPrinter::finish() {
    reportPending();
    clearBar();
    // The next run numbers its files from one again.
    m_lastState.reset();
    m_completedCount = 0;
    m_totalFiles = 0;
}

void CliProgressPrinter::report(const Pending& file) {
    const QString index = QString::number(file.index);
    const QString total = m_totalFiles > 0 ? QString::number(m_totalFiles) : QStringLiteral("?");
    QString line;
    switch (file.outcome) {
    case Outcome::uploaded:
        line = QStringLiteral("[%1/%2] uploaded %3 (%4)").arg(index, total, file.filename, bytesText(file.sizeBytes));
        break;
    case Outcome::skipped:
        line = QStringLiteral("[%1/%2] skipped %3 (already uploaded)").arg(index, total, file.filename);
        break;
    case Outcome::failed:
        line = QStringLiteral("[%1/%2] failed %3 (%4)").arg(index, total, file.filename, file.reason);
        break;
    }
    clearBar();
    cliErr(line + QLatin1Char('\n'));
}

void CliProgressPrinter::drawBar() {
    if (!m_lastState)
        return;
    const UploadProgressState& state = *m_lastState;
    const double fraction = std::clamp(state.currentFileProgress, 0.0, 1.0);
    // For example, a fraction of 0.43 gives lround(8.6) = 9 '#' and 11 '-', and the percentage is
    // floored to 43. Progress outside 0..1 is clamped first.
    const int filled = int(std::lround(fraction * barWidth));
    const QString bar = QString(filled, QLatin1Char('#')) + QString(barWidth - filled, QLatin1Char('-'));
    // While a file is read to compare it with a copy in Drive, nothing travels: no speed, no time left.
    const QString rate =
        state.isChecking ? QStringLiteral("checking against Drive")
                         : AppFormatters::formattedSpeed(state.speedBytesPerSec) + QStringLiteral("  ") +
                               AppFormatters::formattedETA(state.estimatedSecondsRemaining) + QStringLiteral(" left");
    const QString line = QStringLiteral("\r[%1/%2] %3 [%4] %5%  %6\x1b[K")
                             .arg(QString::number(state.currentFileIndex), QString::number(state.totalFiles),
                                  shortened(state.currentFilename), bar,
                                  QString::number(int(std::floor(fraction * 100))).rightJustified(3), rate);
    cliErr(line);
    m_barShown = true;
    m_sinceDraw.start();
}

void CliProgressPrinter::clearBar() {
    // Off a terminal the bar is never drawn, so clearing it does nothing there.
    if (!m_barShown)
        return;
    cliErr(QStringLiteral("\r\x1b[K"));
    m_barShown = false;
}
