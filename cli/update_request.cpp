#include "update_request.h"

#include "link/link_options.h"

#include <algorithm>

#include "cli_output.h"
#include "link/com_ports.h"
#include "link/link.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace rqv5::cli {

namespace {

// update's options, as its help lists them.
struct UpdateParser {
    UpdateParser();

    CommandParser command;
    const QCommandLineOption image{QStringLiteral("image"),
                                   QStringLiteral("Write FILE instead of the built-in firmware."),
                                   QStringLiteral("FILE")};
    const QCommandLineOption baud{QStringLiteral("baud"),
                                  QStringLiteral("Line rate: 9600, 38400 or 57600 (the default)."),
                                  QStringLiteral("RATE"), QStringLiteral("57600")};
    const QCommandLineOption accessCode{QStringLiteral("access-code"),
                                        QStringLiteral("Also erase and write the boot block when CODE is the "
                                                       "access code, as the window's pin-number box does."),
                                        QStringLiteral("CODE")};
    const QCommandLineOption json{QStringLiteral("json"),
                                  QStringLiteral("Print the results as one JSON document on standard output; "
                                                 "progress goes to standard error.")};
    const QCommandLineOption log{QStringLiteral("log"),
                                 QStringLiteral("Append a start and an end record of every radio's update "
                                                "to FILE, as JSON Lines."),
                                 QStringLiteral("FILE")};
    const QCommandLineOption all{QStringLiteral("all"),
                                 QStringLiteral("Update the radio on every USB and ACM "
                                                "serial port.")};
};

UpdateParser::UpdateParser()
    : command(
          QStringLiteral("update"),
          QStringLiteral(
              "[--image FILE] [--baud 9600|38400|57600] [--access-code CODE] [--json] [--log FILE] [--all] "
              "PORT..."),
          QStringLiteral("Update the radio on every PORT at the same time, as the window's Start button "
                         "does: identify, connect, erase, write, end. PORT is a device path (/dev/ttyUSB0) "
                         "or COM1..COM16 as the window numbers them. Exit status: 0 when every radio "
                         "completed, 1 when any did not or a log record could not be written, 2 for a usage "
                         "error, a refused image or a log that cannot be opened (no port is opened), 130 "
                         "after Ctrl-C.")) {
    command.parser.addOptions({image, baud, accessCode, json, log, all});
    command.parser.addPositionalArgument(
        QStringLiteral("PORT"), QStringLiteral("A device path or COM1..COM16."), QStringLiteral("PORT..."));
}

UpdateArguments refused(const QString& text, bool json, bool pointToHelp = true) {
    UpdateArguments arguments;
    arguments.kind = UpdateArguments::Kind::Refused;
    arguments.text = text;
    arguments.request.json = json;
    arguments.pointToHelp = pointToHelp;
    return arguments;
}

QString openFailureText(const PortOpenFailure& failure) {
    return failure.summary() + QStringLiteral("; ") + failure.advice();
}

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
            error = openFailureText({number, {}, PortOpenFailure::Reason::NoSuchDevice, {}});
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
        error = openFailureText({0, argument, PortOpenFailure::Reason::NoSuchDevice, {}});
        return std::nullopt;
    }
    return RadioPort{argument, 0, argument};
}

QString canonical(const QString& device) {
    const QString path = QFileInfo(device).canonicalFilePath();
    return path.isEmpty() ? device : path;
}

// The ports named, then (with --all) every adapter's; each device once.
std::optional<QString> collectPorts(const QStringList& named, bool all, QList<RadioPort>& ports) {
    QStringList names = named;
    if (all)
        for (const ComPort& port : systemSerialPorts())
            if (isAdapterPort(port.device))
                names.append(port.device);
    QStringList devices;
    for (const QString& name : names) {
        QString error;
        const auto port = radioPort(name, error);
        if (!port)
            return error;
        if (devices.contains(canonical(port->device))) {
            if (all && port->com == 0 && !named.contains(name))
                continue; // --all also found a port given by name
            return QStringLiteral("%1: %2 is named twice").arg(name, port->device);
        }
        devices.append(canonical(port->device));
        ports.append(*port);
    }
    return std::nullopt;
}

// Whether `device` can be a serial line, that is a terminal device. Where sysfs
// knows the device, its class says so without opening it; otherwise (a
// pseudo-terminal) it is opened without waiting for a carrier and without
// becoming our controlling terminal. A device that cannot be opened passes:
// the radio's update then says why it cannot be opened.
bool isSerialDevice(const QString& device) {
    const QByteArray path = QFile::encodeName(device);
    struct stat status {};
    if (::stat(path.constData(), &status) != 0)
        return true;
    if (!S_ISCHR(status.st_mode))
        return false;
    const QString deviceClass = QFileInfo(QStringLiteral("/sys/dev/char/%1:%2/subsystem")
                                              .arg(major(status.st_rdev))
                                              .arg(minor(status.st_rdev)))
                                    .canonicalFilePath();
    if (!deviceClass.isEmpty())
        return deviceClass.endsWith(QLatin1String("/tty"));
    const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    return terminal;
}

// Every port must be a serial device before any of them is opened: a
// directory or /dev/null would only end as "Error" after the others started.
std::optional<QString> checkSerialDevices(const QList<RadioPort>& ports) {
    for (const RadioPort& port : ports) {
        if (isSerialDevice(port.device))
            continue;
        const QString where =
            port.com > 0 ? QStringLiteral("%1 (%2)").arg(port.name, port.device) : port.name;
        return QStringLiteral("%1: not a serial device").arg(where);
    }
    return std::nullopt;
}

} // namespace

bool UpdateRequest::bootBlock() const {
    return options.pinNumber == Link::AccessCode;
}

UpdateArguments readUpdateArguments(const QStringList& arguments) {
    UpdateParser p;
    QCommandLineParser& parser = p.command.parser;
    const auto parseError = p.command.read(arguments);
    const bool json = parser.isSet(p.json);
    if (parseError)
        return refused(*parseError, json);
    if (p.command.helpRequested())
        return {UpdateArguments::Kind::Help, {}, p.command.helpText(), false};

    UpdateRequest request;
    request.json = json;
    const auto rate = std::find_if(LineRates.begin(), LineRates.end(),
                                   [&](int r) { return QString::number(r) == parser.value(p.baud); });
    if (rate == LineRates.end())
        return refused(
            QStringLiteral("--baud %1: the rates are 9600, 38400 and 57600").arg(parser.value(p.baud)), json);
    request.options.baud = *rate;
    if (parser.isSet(p.image) && parser.value(p.image).isEmpty())
        return refused(QStringLiteral("--image needs a file name"), json);
    request.imagePath = parser.value(p.image);
    if (parser.isSet(p.log) && parser.value(p.log).isEmpty())
        return refused(QStringLiteral("--log needs a file name"), json);
    request.logPath = parser.value(p.log);
    request.options.pinNumber = parser.value(p.accessCode);
    request.wrongAccessCode = parser.isSet(p.accessCode) && !request.bootBlock();

    const bool all = parser.isSet(p.all);
    if (const auto error = collectPorts(parser.positionalArguments(), all, request.ports))
        return refused(*error, json);
    if (const auto error = checkSerialDevices(request.ports))
        return refused(*error, json);
    if (request.ports.isEmpty() && all)
        return refused(QStringLiteral("--all: no USB or ACM serial port found; check the cables"), json,
                       false);
    if (request.ports.isEmpty())
        return refused(QStringLiteral("no PORT given (a device path or COM1..COM16, or --all)"), json);
    return {UpdateArguments::Kind::Run, request, {}, false};
}

} // namespace rqv5::cli
