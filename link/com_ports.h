#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace rqv5 {

// The COM menu offers COM1..COM16; every other number stands for no port.
constexpr int ComPortCount = 16;

// A serial device as the COM menu offers it.
// The USB serial adapter behind a device, as the system describes it; an empty
// field is not known.
struct SerialAdapter {
    QString vidPid; // "0403:6001", lower-case hex
    QString serial;
    QString description; // "FT232R USB UART"
};

struct ComPort {
    QString device;      // "/dev/ttyUSB0"
    QString description; // "FT232R USB UART", or what the system knows of it
    // The USB adapter behind the port, read with the same look at the system;
    // none for a built-in port.
    std::optional<SerialAdapter> adapter = std::nullopt;
};

// A USB or ACM serial adapter (/dev/ttyUSB*, /dev/ttyACM*), as opposed to a
// port built into the machine: the adapters come first in COM order, and they
// are the ports a radio's cable is plugged into.
bool isAdapterPort(const QString& device);
// What the COM menu shows when the pointer rests on an item: the device and its
// description ("/dev/ttyUSB0 — FT232R USB UART"), the device alone when nothing
// describes it (a built-in /dev/ttyS0), "no serial port" when there is none.
QString comPortToolTip(const std::optional<ComPort>& port);


// The adapter of `device` (also when named through a link such as
// /dev/serial/by-id/...), when the system lists the device and knows it as a
// USB device; nothing for a pseudo-terminal or a port built into the machine.
std::optional<SerialAdapter> serialAdapter(const QString& device);

// The serial ports of this machine in COM order (see orderComPorts).
QList<ComPort> systemSerialPorts();

// COM order: USB and ACM adapters first, then the built-in ports, each group in
// natural order of the device names (ttyUSB2 before ttyUSB10), whatever the locale.
QList<ComPort> orderComPorts(QList<ComPort> ports);

// The device behind COM<number>: the environment variable RQV5_COM<number> wins
// (RQV5_COM1=/dev/pts/4), otherwise the number-th system serial port. Nothing
// when there is neither, and nothing for a number outside 1..ComPortCount,
// whatever its variable or the system's list says: 17 means that no COM port is
// chosen.
std::optional<ComPort> resolveComPort(int number);
// The same, against a port list already read with systemSerialPorts().
std::optional<ComPort> resolveComPort(int number, const QList<ComPort>& systemPorts);

} // namespace rqv5
