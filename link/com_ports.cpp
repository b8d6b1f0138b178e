/*
 * Lists the machine's serial ports through QSerialPortInfo, sorts them into COM order and maps a
 * COM number to a device, with an RQV5_COM<number> environment variable taking precedence over the
 * list. Sorting puts ttyUSB and ttyACM devices first, then compares the last path component with
 * digit runs taken by value. Adapter details come from the same QSerialPortInfo entry as the port,
 * or from a fresh lookup by canonical path.
 */
#include "com_ports.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <QtGlobal>
#include <algorithm>

namespace rqv5 {

namespace {

QStringView deviceName(QStringView device) {
    // lastIndexOf gives -1 when there is no slash, so the slice starts at 0: "ttyS0" stays whole,
    // "/dev/ttyUSB1" becomes "ttyUSB1".
    return device.sliced(device.lastIndexOf(QLatin1Char('/')) + 1);
}

// Digit runs compare by their value, everything else character by character.
// QCollator's numeric mode would do this, but not in the C locale, where it
// falls back to plain order and puts ttyUSB10 before ttyUSB2.
bool naturalLess(QStringView a, QStringView b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const qsizetype startA = i, startB = j;
            while (i < a.size() && a[i].isDigit())
                ++i;
            while (j < b.size() && b[j].isDigit())
                ++j;
            QStringView numberA = a.sliced(startA, i - startA);
            QStringView numberB = b.sliced(startB, j - startB);
            // Leading zeros go but one digit stays, so "007" and "7" compare equal and "0" remains
            // "0"; then more digits means a larger number.
            while (numberA.size() > 1 && numberA.front() == QLatin1Char('0'))
                numberA = numberA.sliced(1);
            while (numberB.size() > 1 && numberB.front() == QLatin1Char('0'))
                numberB = numberB.sliced(1);
            if (numberA.size() != numberB.size())
                return numberA.size() < numberB.size();
            if (const int c = numberA.compare(numberB); c != 0)
                return c < 0;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // When one name runs out first, the one with fewer characters left sorts first: "ttyUSB"
    // before "ttyUSB0".
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    return a < b; // equal by value, as ttyS01 and ttyS1: still a fixed order
}

} // namespace

bool isAdapterPort(const QString& device) {
    const QStringView name = deviceName(device);
    return name.startsWith(QLatin1String("ttyUSB")) || name.startsWith(QLatin1String("ttyACM"));
}

QList<ComPort> orderComPorts(QList<ComPort> ports) {
    // Equal entries keep their input order; any adapter sorts before any other port, so
    // /dev/ttyUSB10 comes before /dev/ttyS0.
    std::stable_sort(ports.begin(), ports.end(), [](const ComPort& a, const ComPort& b) {
        if (isAdapterPort(a.device) != isAdapterPort(b.device))
            return isAdapterPort(a.device);
        return naturalLess(deviceName(a.device), deviceName(b.device));
    });
    return ports;
}

QString comPortToolTip(const std::optional<ComPort>& port) {
    if (!port)
        return QStringLiteral("no serial port");
    if (port->description.trimmed().isEmpty())
        return port->device;
    return QStringLiteral("%1 — %2").arg(port->device, port->description);
}

namespace {

std::optional<SerialAdapter> adapterOf(const QSerialPortInfo& info) {
    // Without a vendor or a serial number the port is no USB device: a
    // built-in UART has no adapter to name.
    if (!info.hasVendorIdentifier() && info.serialNumber().isEmpty())
        return std::nullopt;
    SerialAdapter adapter{{}, info.serialNumber().trimmed(), info.description().trimmed()};
    // Four zero-padded hex digits each, only when both identifiers are known; otherwise vidPid
    // stays empty.
    if (info.hasVendorIdentifier() && info.hasProductIdentifier())
        adapter.vidPid = QStringLiteral("%1:%2")
                             .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                             .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'));
    return adapter;
}

} // namespace

QList<ComPort> systemSerialPorts() {
    QList<ComPort> ports;
    for (const auto& info : QSerialPortInfo::availablePorts()) {
        QString description = info.description();
        // The manufacturer is put in front unless the description already contains it, so it is
        // never named twice.
        if (!info.manufacturer().isEmpty() && !description.contains(info.manufacturer()))
            description = info.manufacturer() + QLatin1Char(' ') + description;
        ports.append({info.systemLocation(), description.trimmed(), adapterOf(info)});
    }
    return orderComPorts(ports);
}

std::optional<SerialAdapter> serialAdapter(const QString& device) {
    const auto canonical = [](const QString& path) {
        // canonicalFilePath resolves links such as /dev/serial/by-id entries and is empty for a
        // path that does not exist; then the path is compared as given.
        const QString target = QFileInfo(path).canonicalFilePath();
        return target.isEmpty() ? path : target;
    };
    const QString wanted = canonical(device);
    for (const auto& info : QSerialPortInfo::availablePorts())
        if (canonical(info.systemLocation()) == wanted)
            return adapterOf(info);
    return std::nullopt;
}

std::optional<ComPort> resolveComPort(int number) {
    if (number < 1 || number > ComPortCount)
        return std::nullopt;
    const QByteArray variable = "RQV5_COM" + QByteArray::number(number);
    // With the variable set, the system's port list is not read at all, since the variable wins
    // anyway.
    if (!qEnvironmentVariableIsEmpty(variable.constData()))
        return resolveComPort(number, {});
    return resolveComPort(number, systemSerialPorts());
}

std::optional<ComPort> resolveComPort(int number, const QList<ComPort>& ports) {
    if (number < 1 || number > ComPortCount)
        return std::nullopt;
    const QByteArray variable = "RQV5_COM" + QByteArray::number(number);
    const QString fromEnvironment = qEnvironmentVariable(variable.constData());
    if (!fromEnvironment.isEmpty())
        return ComPort{fromEnvironment, QStringLiteral("set by %1").arg(QLatin1String(variable))};
    // A number past the list, as COM5 with three ports, gives nothing; COM1 is the first entry.
    if (number > ports.size())
        return std::nullopt;
    return ports[number - 1];
}

} // namespace rqv5
