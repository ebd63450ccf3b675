/*
 * Splits one command's arguments into known flags, operands and the first problem found, and
 * offers helpers for value options and speed limits. The constructor sorts each argument once, in
 * order, and reportUsageError prints the problem it kept or one the caller found later.
 * takeValueOption edits the caller's list in place, so a caller that takes value options out first
 * keeps them from the constructor, which reports any unlisted dash argument as unknown.
 */
#include "CliArguments.h"

#include "account/SyncSettings.h"

#include <cmath>

#include "CliCommand.h"

CliArguments::CliArguments(QString command, const QStringList& args, const QStringList& knownFlags, Operands kind)
    : m_command(std::move(command)) {
    bool optionsEnded = false;
    for (const QString& arg : args) {
        // A lone "-" and everything after "--" are operands; an empty text is one too, since it
        // does not start with a dash.
        if (optionsEnded || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            // Only the first problem is kept, and the empty operand is still appended so operand
            // counts stay as given.
            if (arg.isEmpty() && kind == Operands::paths && m_error.isEmpty())
                m_error = QStringLiteral("an empty PATH was given (is a shell variable unset?)");
            m_operands.append(arg);
        } else if (arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (knownFlags.contains(arg)) {
            // A repeated flag is stored once.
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

// Stops at "--", so a name after it stays an operand. Example: {"--limit","5","a"} gives "5" and
// leaves {"a"}; {"--limit"} alone gives an empty text and an empty list. Only the first match is
// taken.
std::optional<QString> CliArguments::takeValueOption(QStringList& args, const QString& name) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--"))
            break;
        if (args[i] == name) {
            const QString value = i + 1 < args.size() ? args[i + 1] : QString();
            args.remove(i, std::min<qsizetype>(2, args.size() - i));
            return value;
        }
        // "--limit=5" with name "--limit" gives mid(8), "5"; "--limitx" does not match because the
        // "=" is required.
        if (args[i].startsWith(name + QLatin1Char('='))) {
            const QString value = args[i].mid(name.size() + 1);
            args.removeAt(i);
            return value;
        }
    }
    return std::nullopt;
}

std::optional<double> CliArguments::speedLimit(const QString& option, const QString& text, QString* problem) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        *problem = QStringLiteral("%1 takes megabytes per second (0 = no limit), not '%2'").arg(option, text);
        return std::nullopt;
    }
    if (value < 0) {
        *problem = QStringLiteral("%1 cannot be negative (%2); use 0 for no limit").arg(option, text);
        return std::nullopt;
    }
    // Zero passes as no limit, but a positive value below the least is refused, not rounded up.
    if (value > 0 && value < SyncSettings::minUploadSpeedLimitMBps) {
        *problem = QStringLiteral("%1 of %2 MB/s is too small to limit by; the least is %3 (0 = no limit)")
                       .arg(option, text)
                       .arg(SyncSettings::minUploadSpeedLimitMBps);
        return std::nullopt;
    }
    if (value > SyncSettings::maxUploadSpeedLimitMBps) {
        *problem = QStringLiteral("%1 of %2 MB/s is beyond any link; the most is %3 (0 = no limit)")
                       .arg(option, text)
                       .arg(SyncSettings::maxUploadSpeedLimitMBps);
        return std::nullopt;
    }
    return value;
}
