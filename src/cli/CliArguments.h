#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The flags and operands of one command. Flags may stand anywhere; "--" ends them, so that an operand may start
// with a dash. Anything else that starts with a dash is an unknown option.
class CliArguments {
public:
    // Operands name files unless said otherwise: an empty one (an unset shell variable) is then a usage error,
    // never "no operand".
    enum class Operands { paths, values };
    CliArguments(QString command, const QStringList& args, const QStringList& knownFlags,
                 Operands kind = Operands::paths);

    // Takes "NAME VALUE" or "NAME=VALUE" out of args (before any "--"); nullopt when absent. A NAME without its
    // value leaves an empty text.
    static std::optional<QString> takeValueOption(QStringList& args, const QString& name);
    // A speed limit in megabytes per second: 0 (no limit) up to the most the account store keeps. nullopt, with the
    // problem in *problem, for anything else.
    static std::optional<double> speedLimit(const QString& option, const QString& text, QString* problem);

    bool isValid() const { return m_error.isEmpty(); }
    bool has(const QString& flag) const { return m_flags.contains(flag); }
    const QStringList& operands() const { return m_operands; }

    // Prints the problem and the synopsis on stderr; returns the usage exit code.
    int reportUsageError(const QString& synopsis) const;
    // The same for a problem found later (too many operands, a flag missing).
    int reportUsageError(const QString& problem, const QString& synopsis) const;

private:
    QString m_command;
    QStringList m_flags;
    QStringList m_operands;
    QString m_error;
};
