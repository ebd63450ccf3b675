#pragma once

#include "upload/UploadProgressState.h"

#include <QElapsedTimer>
#include <QString>

#include <optional>

// Shows a run's progress on stderr. On a terminal one bar is redrawn in place (file index, file name, percentage,
// speed, time left); elsewhere only one plain line per finished or skipped file, so logs stay readable.
class CliProgressPrinter {
public:
    explicit CliProgressPrinter(bool terminal);
    static bool stderrIsTerminal();

    void progress(const UploadProgressState& state);
    // The run's number of files, known before its first progress report (a file may finish before one comes).
    void setTotalFiles(int totalFiles) { m_totalFiles = totalFiles; }
    // The engine reports a file as done: sent, or skipped because Drive or the ledger already holds it.
    void fileCompleted(const QString& filename, qint64 sizeBytes, bool skipped);
    // A file whose source could not be read; the run goes on.
    void fileFailed(const QString& filename, const QString& reason);
    // A line of its own that the bar does not overwrite.
    void message(const QString& text);
    // Reports the last file and takes the bar away; the printer is then ready for another run.
    void finish();

    static QString bytesText(qint64 bytes);

private:
    enum class Outcome { uploaded, skipped, failed };
    struct Pending {
        QString filename;
        qint64 sizeBytes = 0;
        int index = 0;
        Outcome outcome = Outcome::uploaded;
        QString reason; // failed only
    };

    void finished(Pending file);
    void reportPending();
    void report(const Pending& file);
    void drawBar();
    void clearBar();

    bool m_terminal;
    int m_completedCount = 0;
    int m_totalFiles = 0;
    // A file reported done before the run's first snapshot: its line waits for the number of files.
    std::optional<Pending> m_pending;
    std::optional<UploadProgressState> m_lastState;
    bool m_barShown = false;
    QElapsedTimer m_sinceDraw;
};
