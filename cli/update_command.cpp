#include "cli_output.h"
#include "command_line.h"
#include "commands.h"
#include "image/image_summary.h"
#include "interrupt.h"
#include "link/com_ports.h"
#include "link/link.h"
#include "update_front.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <memory>
#include <sys/ioctl.h>
#include <unistd.h>

namespace rqv5::cli {

namespace {

// A PORT argument as the radio it names, or the reason it names none.
std::optional<RadioPort> radioPort(const QString& argument, QString& error) {
    static const QRegularExpression comPattern(QStringLiteral("^COM([0-9]+)$"),
                                               QRegularExpression::CaseInsensitiveOption);
    if (const auto match = comPattern.match(argument); match.hasMatch()) {
        const int number = match.captured(1).toInt();
        if (number < 1 || number > ComPortCount) {
            error = QStringLiteral("%1: the COM numbers are COM1..COM%2").arg(argument).arg(ComPortCount);
            return std::nullopt;
        }
        const auto resolved = resolveComPort(number);
        if (!resolved) {
            const PortOpenFailure failure{number, {}, PortOpenFailure::Reason::NoSuchDevice, {}};
            error = failure.summary() + QStringLiteral("; ") + failure.advice();
            return std::nullopt;
        }
        // Resolved once, here: every radio's thread then opens a device path, and
        // the device reported is the one updated.
        return RadioPort{argument.toUpper(), number, resolved->device};
    }
    if (!argument.startsWith(QLatin1Char('/'))) {
        error = QStringLiteral("%1: not a device path (/dev/ttyUSB0) or a COM port (COM1..COM%2)")
                    .arg(argument)
                    .arg(ComPortCount);
        return std::nullopt;
    }
    if (!QFileInfo::exists(argument)) {
        const PortOpenFailure failure{0, argument, PortOpenFailure::Reason::NoSuchDevice, {}};
        error = failure.summary() + QStringLiteral("; ") + failure.advice();
        return std::nullopt;
    }
    return RadioPort{argument, 0, argument};
}

// Live lines need a terminal tall enough to move back up to the first of them;
// on a shorter one the plain lines are used instead.
bool liveTerminal(std::FILE* stream, int radios) {
    const int fd = ::fileno(stream);
    winsize size{};
    if (::isatty(fd) != 1)
        return false;
    return ::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_row > radios;
}

QString canonical(const QString& device) {
    const QString path = QFileInfo(device).canonicalFilePath();
    return path.isEmpty() ? device : path;
}

QJsonObject resultJson(const UpdateFront::Radio& radio) {
    const RadioResult& r = radio.result;
    QJsonObject json{
        {QStringLiteral("port"), radio.port.name},
        {QStringLiteral("device"), radio.device},
        {QStringLiteral("outcome"), outcomeText(r)},
        {QStringLiteral("passed"), r.outcome.passed()},
        {QStringLiteral("interrupted"), r.interrupted},
        {QStringLiteral("failed_step"),
         r.outcome.passed() ? QJsonValue() : QJsonValue(updateStepName(r.outcome.step))},
        {QStringLiteral("seconds"), qRound(r.seconds * 1000) / 1000.0},
        {QStringLiteral("packets_sent"), r.packets.sent},
        {QStringLiteral("attempts_repeated"), r.packets.repeated},
    };
    if (r.openFailure)
        json.insert(QStringLiteral("port_error"),
                    QJsonObject{{QStringLiteral("reason"), reasonText(r.openFailure->reason)},
                                {QStringLiteral("summary"), r.openFailure->summary()},
                                {QStringLiteral("advice"), r.openFailure->advice()}});
    return json;
}

} // namespace

int updateCommand(const QStringList& arguments) {
    CommandParser command(
        QStringLiteral("update"),
        QStringLiteral(
            "[--image FILE] [--baud 9600|38400|57600] [--access-code CODE] [--json] [--all] PORT..."),
        QStringLiteral(
            "Update the radio on every PORT at the same time, as the window's Start button does: "
            "identify, connect, erase, write, end. PORT is a device path (/dev/ttyUSB0) or COM1..COM16 "
            "as the window numbers them. Exit status: 0 when every radio completed, 1 when any did "
            "not, 2 for a usage error or a refused image (no port is opened), 130 after Ctrl-C."));
    const QCommandLineOption image(QStringLiteral("image"),
                                   QStringLiteral("Write FILE instead of the built-in firmware."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption baud(QStringLiteral("baud"),
                                  QStringLiteral("Line rate: 9600, 38400 or 57600 (the default)."),
                                  QStringLiteral("RATE"), QStringLiteral("57600"));
    const QCommandLineOption accessCode(QStringLiteral("access-code"),
                                        QStringLiteral("Also erase and write the boot block when CODE is the "
                                                       "access code, as the window's pin-number box does."),
                                        QStringLiteral("CODE"));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("Print the results as one JSON document on standard output; "
                                                 "progress goes to standard error."));
    const QCommandLineOption all(QStringLiteral("all"),
                                 QStringLiteral("Update the radio on every USB and ACM "
                                                "serial port."));
    command.parser.addOptions({image, baud, accessCode, json, all});
    command.parser.addPositionalArgument(
        QStringLiteral("PORT"), QStringLiteral("A device path or COM1..COM16."), QStringLiteral("PORT..."));
    if (const int status = command.parse(arguments); status >= 0)
        return status;

    const auto rate = std::find_if(LineRates.begin(), LineRates.end(),
                                   [&](int r) { return QString::number(r) == command.parser.value(baud); });
    const int baudRate = rate == LineRates.end() ? 0 : *rate;
    if (baudRate == 0)
        return usageError(
            QStringLiteral("--baud %1: the rates are 9600, 38400 and 57600").arg(command.parser.value(baud)),
            command.command);
    if (command.parser.isSet(image) && command.parser.value(image).isEmpty())
        return usageError(QStringLiteral("--image needs a file name"), command.command);

    QStringList names = command.parser.positionalArguments();
    if (command.parser.isSet(all)) {
        for (const ComPort& port : systemSerialPorts())
            if (port.device.startsWith(QLatin1String("/dev/ttyUSB")) ||
                port.device.startsWith(QLatin1String("/dev/ttyACM")))
                names.append(port.device);
        if (names.isEmpty()) {
            printErr(QStringLiteral("rqv5flash: --all: no USB or ACM serial port found; check the cables\n"));
            return ExitUsage;
        }
    }
    if (names.isEmpty())
        return usageError(QStringLiteral("no PORT given (a device path or COM1..COM16, or --all)"),
                          command.command);

    QList<UpdateFront::Radio> radios;
    QStringList devices;
    for (const QString& name : names) {
        QString error;
        const auto port = radioPort(name, error);
        if (!port)
            return usageError(error, command.command);
        const QString device = port->device;
        if (devices.contains(canonical(device))) {
            if (command.parser.isSet(all) && port->com == 0 &&
                !command.parser.positionalArguments().contains(name))
                continue; // --all also found a port given by name
            return usageError(QStringLiteral("%1: %2 is named twice").arg(name, device), command.command);
        }
        devices.append(canonical(device));
        UpdateFront::Radio radio;
        radio.port = *port;
        radio.device = device;
        radios.append(radio);
    }

    // The image is checked before any port opens: a refused file touches no radio.
    const auto loaded = loadImageSource(command.parser.value(image));
    if (!loaded)
        return ExitUsage;
    const QString pinNumber = command.parser.value(accessCode);
    if (command.parser.isSet(accessCode) && pinNumber != Link::AccessCode)
        printErr(QStringLiteral("rqv5flash: --access-code is not the access code; the boot block is left as "
                                "it is\n"));

    const bool jsonOut = command.parser.isSet(json);
    std::FILE* progress = jsonOut ? stderr : stdout;
    UpdateFront front(radios, progress, liveTerminal(progress, int(radios.size())));
    InterruptNotifier interrupt;
    std::vector<std::unique_ptr<RadioUpdate>> updates;
    int running = 0;
    for (int i = 0; i < radios.size(); ++i) {
        updates.push_back(
            std::make_unique<RadioUpdate>(radios[i].port, loaded->image, UpdateOptions{baudRate, pinNumber}));
        front.watch(i, *updates.back());
        QObject::connect(updates.back().get(), &RadioUpdate::finished, &front, [&running] {
            if (--running == 0)
                QCoreApplication::quit();
        });
    }
    QObject::connect(&interrupt, &InterruptNotifier::interrupt, &front, [&updates] {
        printErr(QStringLiteral("rqv5flash: interrupted; stopping every radio at its next wait\n"));
        for (const auto& update : updates)
            update->stop();
    });
    for (const auto& update : updates) {
        ++running;
        update->start();
    }
    QCoreApplication::exec();
    for (const auto& update : updates)
        update->wait();

    front.printSummary(interrupt.interrupted());
    bool allPassed = true;
    QJsonArray results;
    for (const UpdateFront::Radio& radio : front.radios()) {
        allPassed = allPassed && radio.result.outcome.passed();
        results.append(resultJson(radio));
        if (const auto& failure = radio.result.openFailure)
            printErr(QStringLiteral("rqv5flash: %1: %2\n  %3\n")
                         .arg(radio.port.name, failure->summary(), failure->advice()));
    }
    if (jsonOut) {
        const ImageSummary summary = summarizeImage(loaded->image);
        printJson({{QStringLiteral("image"),
                    QJsonObject{{QStringLiteral("source"), loaded->source},
                                {QStringLiteral("crc32"),
                                 QString::number(summary.crc, 16).rightJustified(8, QLatin1Char('0'))}}},
                   {QStringLiteral("radios"), results},
                   {QStringLiteral("passed"), allPassed},
                   {QStringLiteral("interrupted"), interrupt.interrupted()}});
    }
    if (interrupt.interrupted())
        return ExitInterrupted;
    return allPassed ? ExitSuccess : ExitFailure;
}

} // namespace rqv5::cli
