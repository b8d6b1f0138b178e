/*
 * Lists the serial ports for the `ports` command. Each number COM1..COM16 that resolveComPort maps
 * to a device becomes a numbered row, and every other port of the system follows without a number.
 * The rows are built once and then printed either as JSON or as aligned text columns.
 */
#include "cli_output.h"
#include "commands.h"
#include "link/com_ports.h"
#include "words/translate.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

namespace rqv5::cli {

int portsCommand(const QStringList& arguments) {
    CommandParser command(QStringLiteral("ports"), QStringLiteral("[--json]"),
                          translate("ports",
                                    "List the serial ports as the window's COM menu numbers them: USB and "
                                    "ACM adapters first, then built-in ports; RQV5_COM<n> names the device "
                                    "of COMn. Ports past COM16 are listed without a number: give their "
                                    "device path to update."));
    const QCommandLineOption json = jsonOption();
    command.parser.addOption(json);
    // A status of zero or more ends the command with that status; only a negative one goes on to
    // the listing.
    if (const int status = command.parse(arguments); status >= 0)
        return status;
    if (!command.parser.positionalArguments().isEmpty())
        return usageError(translate("ports", "ports takes no arguments: '%1'")
                              .arg(command.parser.positionalArguments().first()),
                          command.command);

    struct Row {
        QString com;
        ComPort port;
    };
    QList<Row> rows;
    // One snapshot feeds both the numbering and the unnumbered rows, so both read the same set of
    // ports.
    const QList<ComPort> system = systemSerialPorts();
    for (int n = 1; n <= 16; ++n)
        if (const auto port = resolveComPort(n, system))
            rows.append({QStringLiteral("COM%1").arg(n), *port});
    // Ports are matched by device path: a device already shown as, say, COM1 is not listed again
    // with "-".
    for (const ComPort& port : system)
        if (std::none_of(rows.cbegin(), rows.cend(),
                         [&](const Row& r) { return r.port.device == port.device; }))
            rows.append({QString(), port});

    if (command.parser.isSet(json)) {
        QJsonArray list;
        for (const Row& row : rows)
            list.append(QJsonObject{{QStringLiteral("com"), row.com.isEmpty() ? QJsonValue() : row.com},
                                    {QStringLiteral("device"), row.port.device},
                                    {QStringLiteral("description"), row.port.description}});
        printJson({{QStringLiteral("ports"), list}});
        return 0;
    }
    // Finding no port is not a failure: the status is 0, with the hint on the standard error. Only
    // the text form says this; JSON prints an empty list.
    if (rows.isEmpty()) {
        printErr(translate("ports",
                           "rqv5flash: no serial ports found; plug in the adapter, or set RQV5_COM1 to a "
                           "device\n"));
        return 0;
    }
    // The device column is as wide as the longest device path, and at least 6 characters: paths of
    // 12 and 16 characters give 16.
    int width = 6;
    for (const Row& row : rows)
        width = std::max<int>(width, int(row.port.device.size()));
    QString text;
    for (const Row& row : rows)
        text += QStringLiteral("%1  %2  %3\n")
                    .arg(row.com.isEmpty() ? QStringLiteral("-") : row.com, -5)
                    .arg(row.port.device, -width)
                    .arg(row.port.description);
    printOut(text);
    return 0;
}

} // namespace rqv5::cli
