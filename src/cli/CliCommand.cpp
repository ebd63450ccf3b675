/*
 * Keeps the list of sub-commands that static CliRegistration objects fill at start-up, and writes
 * UTF-8 text to stdout or stderr.
 */
#include "CliCommand.h"

#include <cstdio>

namespace {
std::vector<CliCommand>& registry() {
    // Built on first use, so registrations made by other files' static initialisers never meet an
    // unbuilt vector.
    static std::vector<CliCommand> commands;
    return commands;
}
} // namespace

CliRegistration::CliRegistration(CliCommand command) {
    registry().push_back(std::move(command));
}

const std::vector<CliCommand>& cliCommands() {
    return registry();
}

void cliOut(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void cliErr(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}
