/*
 * Lists the connected volumes that the device detector reports, for the 'devices' command. The
 * list is either a JSON array with each device's path, volume name, raw device type and display
 * name, or a two-column table of display name and path. In the table, the name column is padded to
 * the widest name, measured in terminal columns so that wide characters line up. The command
 * accepts only the --json option.
 */
#include "CliCommand.h"

#include "media/DeviceDetector.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Columns of a terminal: East Asian wide characters take two.
qsizetype displayWidth(const QString& text) {
    // Counts terminal columns per UTF-16 unit: a unit inside one of the listed ranges counts two,
    // and every other unit counts one.
    qsizetype width = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                          (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                          (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6);
        width += wide ? 2 : 1;
    }
    return width;
}

// Pads the text with spaces up to the given width in columns. For example, "DEVICE" at width 10
// gets 4 spaces. Text already as wide as the width or wider is returned unchanged and is never
// cut.
QString padded(const QString& text, qsizetype width) {
    return text + QString(std::max<qsizetype>(0, width - displayWidth(text)), QLatin1Char(' '));
}

QCoro::Task<int> runDevices(QStringList args) {
    // Removes every copy of --json wherever it stands, so repeating the option is harmless. Any
    // word left over is a usage error, and the error names only the first leftover word.
    const bool json = args.removeAll(QStringLiteral("--json")) > 0;
    if (!args.isEmpty()) {
        cliErr(QStringLiteral("tidemark-cli devices: unexpected argument '%1'\nUsage: tidemark-cli devices [--json]\n")
                   .arg(args.first()));
        co_return CliExit::usage;
    }

    const DeviceDetector detector;
    const QList<ConnectedDevice> devices = detector.connectedDevices();
    // JSON mode never takes the empty-list branch below: with no devices it prints "[]" and still
    // exits ok.
    if (json) {
        QJsonArray array;
        for (const ConnectedDevice& device : devices) {
            array.append(QJsonObject{{QStringLiteral("path"), device.id()},
                                     {QStringLiteral("volumeName"), device.volumeName},
                                     {QStringLiteral("deviceType"), rawValue(device.deviceType)},
                                     {QStringLiteral("displayName"), device.displayName()}});
        }
        cliOut(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented)));
        co_return CliExit::ok;
    }

    if (devices.isEmpty()) {
        cliOut(QStringLiteral("No DJI volume is connected.\n"));
        co_return CliExit::ok;
    }
    // The name column is as wide as the widest display name. The header and every row are padded
    // to it, and two spaces separate the name column from the path.
    qsizetype nameWidth = 0;
    for (const ConnectedDevice& device : devices)
        nameWidth = std::max(nameWidth, displayWidth(device.displayName()));
    QString text = padded(QStringLiteral("DEVICE"), nameWidth) + QStringLiteral("  PATH\n");
    for (const ConnectedDevice& device : devices)
        text += padded(device.displayName(), nameWidth) + QStringLiteral("  ") + device.id() + QLatin1Char('\n');
    cliOut(text);
    co_return CliExit::ok;
}

// Built during static initialisation, this pairs the command word 'devices' and its synopsis and
// help texts with runDevices.
const CliRegistration registration({
    QStringLiteral("devices"),
    QStringLiteral("devices [--json]"),
    QStringLiteral("List the connected DJI cameras and cards, the active one first."),
    QStringLiteral("Lists the mounted volumes that hold a DCIM folder, in the order the panel shows them.\n\n"
                   "  --json   print an array of {path, volumeName, deviceType, displayName}"),
    runDevices,
});

} // namespace
