/*
 * Reports how far a content check has got, as a percentage with byte counts. The caller calls
 * start once per volume, then update any number of times, then finish.
 */
#include "CliHashProgress.h"

#include "CliCommand.h"
#include "CliProgressPrinter.h"

#include <algorithm>

void CliHashProgress::start(const QString& volume) {
    m_volume = volume;
    m_lastQuarter = -1;
}

void CliHashProgress::update(qint64 hashed, qint64 total) {
    // An example: hashed 30 of 120 bytes gives 25%. The result is capped at 100, and a total of
    // zero or less reads as 100%.
    const int percent = total > 0 ? int(std::min<qint64>(100, hashed * 100 / total)) : 100;
    const QString line = (m_volume.isEmpty() ? m_what : m_what + QLatin1Char(' ') + m_volume) +
                         QStringLiteral(": %1% (%2 of %3 hashed)")
                             .arg(percent)
                             .arg(CliProgressPrinter::bytesText(hashed), CliProgressPrinter::bytesText(total));
    if (m_terminal) {
        cliErr(QStringLiteral("\r") + line + QStringLiteral("\x1b[K"));
        return;
    }
    // Off a terminal, a line is printed only when percent/25 changes. Because start resets the
    // last quarter to -1, the first update always prints, and there are at most five lines (0, 25,
    // 50, 75, 100%).
    if (percent / 25 != m_lastQuarter) {
        m_lastQuarter = percent / 25;
        cliErr(line + QLatin1Char('\n'));
    }
}

void CliHashProgress::finish() {
    // Only a terminal has a redrawn line to erase. Off a terminal, every line already ends with a
    // newline.
    if (m_terminal)
        cliErr(QStringLiteral("\r\x1b[K"));
}
