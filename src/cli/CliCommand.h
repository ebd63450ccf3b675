#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>

// Exit codes shared by every command.
namespace CliExit {
constexpr int ok = 0;
constexpr int failed = 1;
constexpr int usage = 2;
constexpr int notSignedIn = 3;
constexpr int interrupted = 130;
} // namespace CliExit

// One sub-command of tidemark-cli. Each command's file registers itself with a static CliRegistration.
struct CliCommand {
    QString name;
    QString synopsis; // e.g. "devices [--json]"
    QString summary;  // one line for the command list
    QString help;     // the text of "tidemark-cli NAME --help"
    std::function<QCoro::Task<int>(QStringList args)> run;
};

class CliRegistration {
public:
    explicit CliRegistration(CliCommand command);
};

const std::vector<CliCommand>& cliCommands();

// Writes to stdout / stderr (UTF-8), flushed at once so progress and results interleave correctly.
void cliOut(const QString& text);
void cliErr(const QString& text);
