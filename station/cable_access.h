#pragma once

#include "adapters.h"
#include "link/serial_port.h"
#include "port_holders.h"
#include "slot_clock.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace rqv5 {

// A cable's place in the station's list of cables.
using SlotIndex = int;

// Which cable a slot is: fixed when its worker is made, but for the device and
// the adapter, which change as the adapter is unplugged and plugged in again.
struct SlotIdentity {
    SlotIndex index = -1;
    QString socket;     // what identifies the cable: its by-path socket, or the port as given
    QString name;       // as logged: the socket shown short, or the port as given
    QString socketName; // the socket shown short, "USB 1.4.2", where the system tells it
    QString device;     // empty while its adapter is unplugged
    std::optional<AdapterInfo> adapter;
    // As shown: made by the station from all its cables' names together, so
    // that names differ where cables differ (cable_names.h).
    QString shortName;

    // The short name, or one made from this cable's name alone until the
    // station has named it.
    QString shownName() const;
};

// How the station reaches its cables: the system's serial ports, clocks and
// adapter list in the program; simulated cables on virtual clocks in tests.
struct CableAccess {
    // On the cable's thread: a closed port to the cable's device now.
    std::function<std::unique_ptr<SerialPort>(const SlotIdentity&)> port;
    // On the cable's thread, once as it starts: the clock its waits run on.
    std::function<std::unique_ptr<SlotClock>(const SlotIdentity&)> clock;
    // On the station's thread: every USB and ACM adapter present now.
    std::function<QList<PresentAdapter>()> presentAdapters;
    // On the station's thread: the socket of a device given as a port, when known.
    std::function<QString(const QString& device)> socketOf;
    // On the station's thread: what the system knows of a device's adapter.
    std::function<std::optional<AdapterInfo>(const QString& device)> adapterInfo;
    // On the cable's thread: the other processes that have the device open.
    std::function<QList<PortHolder>(const QString& device)> holdersOf;
};

// The system's: QtSerialPort, QtSlotClock, and the adapters with their sockets
// under `byPathDir`.
CableAccess systemCables(const QString& byPathDir);

} // namespace rqv5
