/*
 * Entry point of the command-line tool. It sets up a Qt core application and its localization,
 * then looks up the first argument among cliCommands(). The matching command's run task is driven
 * to completion with QCoro::waitFor, and its result becomes the process exit code. Help requests,
 * both global and per command, are answered before any command runs.
 */
#include "CliCommand.h"

#include "texts/LocalizationManager.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <algorithm>

namespace {

QString usageText() {
    std::vector<CliCommand> commands = cliCommands();
    // Sorted by name so the usage listing is alphabetical whatever order cliCommands() returns.
    std::sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    QString text = QStringLiteral("Usage: tidemark-cli COMMAND [OPTIONS]\n\n"
                                  "Gets the media of DJI cameras and cards into Google Drive.\n\nCommands:\n");
    for (const auto& command : commands)
        text += QStringLiteral("  %1\n      %2\n").arg(command.synopsis, command.summary);
    text += QStringLiteral("\nRun 'tidemark-cli COMMAND --help' for a command's options.\n"
                           "Exit codes: 0 ok, 1 failed, 2 usage, 3 not signed in, 130 interrupted.\n");
    return text;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tidemark"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tidemark"));
    // Messages in the language chosen in the app's preferences, else in the one of LANG / LC_MESSAGES.
    LocalizationManager::shared();

    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h") ||
        args.first() == QLatin1String("help")) {
        cliOut(usageText());
        // A bare invocation prints the same text as an explicit help request but exits with the
        // usage code.
        return args.isEmpty() ? CliExit::usage : CliExit::ok;
    }
    const QString name = args.takeFirst();
    const auto& commands = cliCommands();
    const auto it = std::find_if(commands.begin(), commands.end(), [&](const auto& c) { return c.name == name; });
    if (it == commands.end()) {
        cliErr(QStringLiteral("tidemark-cli: unknown command '%1'\n\n").arg(name) + usageText());
        return CliExit::usage;
    }
    // A help flag anywhere after the command name wins over running it, e.g. "tidemark-cli sync x
    // --help" only prints the command's help.
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        cliOut(QStringLiteral("Usage: tidemark-cli %1\n\n%2\n").arg(it->synopsis, it->help));
        return CliExit::ok;
    }
    // waitFor runs an event loop until the command's task finishes, so asynchronous commands work
    // without app.exec().
    return QCoro::waitFor(it->run(args));
}
