#include "CliArguments.h"

#include "CliCommand.h"

CliArguments::CliArguments(QString command, const QStringList& args, const QStringList& knownFlags)
    : m_command(std::move(command)) {
    bool optionsEnded = false;
    for (const QString& arg : args) {
        if (optionsEnded || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            m_operands.append(arg);
        } else if (arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (knownFlags.contains(arg)) {
            if (!m_flags.contains(arg))
                m_flags.append(arg);
        } else if (m_error.isEmpty()) {
            m_error = QStringLiteral("unknown option '%1'").arg(arg);
        }
    }
}

int CliArguments::reportUsageError(const QString& synopsis) const {
    return reportUsageError(m_error, synopsis);
}

int CliArguments::reportUsageError(const QString& problem, const QString& synopsis) const {
    cliErr(QStringLiteral("tidemark-cli %1: %2\nUsage: tidemark-cli %3\n").arg(m_command, problem, synopsis));
    return CliExit::usage;
}
