#pragma once

#include <QString>

// The progress of a content check on stderr: on a terminal one line redrawn in place; elsewhere a line at each
// quarter, so logs stay short.
class CliHashProgress {
public:
    // `what` starts the line, e.g. "verifying" or "checking in Drive".
    CliHashProgress(QString what, bool terminal) : m_what(std::move(what)), m_terminal(terminal) {}

    // The volume named in the line; none when empty.
    void start(const QString& volume);
    void update(qint64 hashed, qint64 total);
    void finish();

private:
    QString m_what;
    bool m_terminal;
    QString m_volume;
    int m_lastQuarter = -1;
};
