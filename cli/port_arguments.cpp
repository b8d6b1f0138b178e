#include "port_arguments.h"

#include "link/com_ports.h"
#include "link/port_open_failure.h"
#include "words/translate.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace rqv5::cli {

QString portArgumentHelp() {
    return translate("port_arguments", "A device path or COM1..COM16.");
}

namespace {

Said said(const char* source) {
    return {"port_arguments", source};
}

Said openFailureText(const PortOpenFailure& failure) {
    return Said::plain(QStringLiteral("%1; %2")).arg(failure.summary()).arg(failure.advice());
}

// A PORT argument as the radio it names, or the reason it names none.
std::optional<RadioPort> radioPort(const QString& argument, bool missingAllowed, Said& error) {
    static const QRegularExpression comPattern(QStringLiteral("^COM([0-9]+)$"),
                                               QRegularExpression::CaseInsensitiveOption);
    if (const auto match = comPattern.match(argument); match.hasMatch()) {
        const int number = match.captured(1).toInt();
        if (number < 1 || number > ComPortCount) {
            error = said(QT_TRANSLATE_NOOP("port_arguments", "%1: the COM numbers are COM1..COM%2"))
                        .arg(argument)
                        .arg(ComPortCount);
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
        error = said(QT_TRANSLATE_NOOP("port_arguments",
                                       "%1: not a device path (/dev/ttyUSB0) or a COM port (COM1..COM%2)"))
                    .arg(argument)
                    .arg(ComPortCount);
        return std::nullopt;
    }
    if (!missingAllowed && !QFileInfo::exists(argument)) {
        error = openFailureText({0, argument, PortOpenFailure::Reason::NoSuchDevice, {}});
        return std::nullopt;
    }
    return RadioPort{argument, 0, argument};
}

QString canonical(const QString& device) {
    const QString path = QFileInfo(device).canonicalFilePath();
    return path.isEmpty() ? device : path;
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

} // namespace

std::optional<Said> collectPorts(const QStringList& named, bool all, QList<RadioPort>& ports,
                                 bool missingAllowed) {
    QStringList names = named;
    if (all)
        for (const ComPort& port : systemSerialPorts())
            if (isAdapterPort(port.device))
                names.append(port.device);
    QStringList devices;
    for (const QString& name : names) {
        Said error;
        const auto port = radioPort(name, missingAllowed, error);
        if (!port)
            return error;
        if (devices.contains(canonical(port->device))) {
            if (all && port->com == 0 && !named.contains(name))
                continue; // --all also found a port given by name
            return said(QT_TRANSLATE_NOOP("port_arguments", "%1: %2 is named twice"))
                .arg(name)
                .arg(port->device);
        }
        devices.append(canonical(port->device));
        ports.append(*port);
    }
    return std::nullopt;
}

std::optional<Said> checkSerialDevices(const QList<RadioPort>& ports) {
    for (const RadioPort& port : ports) {
        if (isSerialDevice(port.device))
            continue;
        const QString where =
            port.com > 0 ? QStringLiteral("%1 (%2)").arg(port.name, port.device) : port.name;
        return said(QT_TRANSLATE_NOOP("port_arguments", "%1: not a serial device")).arg(where);
    }
    return std::nullopt;
}

} // namespace rqv5::cli
