#pragma once

#include "record/attempt_record.h"

#include <QList>
#include <QString>
#include <optional>

namespace rqv5 {

// A USB or ACM serial adapter present now, named by the socket it is plugged
// into where the system knows it, so a cable keeps its name when its adapter
// comes back as another device.
struct PresentAdapter {
    QString socket; // the udev link under /dev/serial/by-path, or the device when there is none
    QString name;   // the socket, shown short: "USB 1.4.2"; the device when there is none
    QString device; // "/dev/ttyUSB0"
    AdapterInfo info;
    QString socketName; // the socket, shown short; empty when there is none
};

// The short name of a /dev/serial/by-path link: its USB port chain
// ("pci-0000:00:14.0-usb-0:1.4.2:1.0-port0" is "USB 1.4.2"), or the link's
// name as it is when it names no USB port.
QString socketShortName(const QString& byPathName);

// Every USB and ACM adapter now, with its socket from `byPathDir`.
QList<PresentAdapter> presentAdapters(const QString& byPathDir = QStringLiteral("/dev/serial/by-path"));

// What the system knows of the adapter behind `device`; nothing for a device
// it does not list (a pseudo-terminal).
std::optional<AdapterInfo> adapterInfo(const QString& device);

// The socket name of `device` from `byPathDir`, when a link there points at it.
QString socketOf(const QString& device, const QString& byPathDir = QStringLiteral("/dev/serial/by-path"));

} // namespace rqv5
