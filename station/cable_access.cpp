/*
 * Builds the CableAccess that reaches the real system. Each call for a slot makes a new
 * QtSerialPort on the slot's current device, and a new QtSlotClock. The adapter, socket and holder
 * queries go to the adapters and port holder functions, with byPathDir captured by value.
 */
#include "cable_access.h"

#include "cable_names.h"

#include "link/qt_serial_port.h"

namespace rqv5 {

QString SlotIdentity::shownName() const {
    // Until the station sets shortName, the cable is named alone; a by-id name alone keeps only
    // its last word.
    return shortName.isEmpty() ? cableShortNames({name}).first() : shortName;
}

CableAccess systemCables(const QString& byPathDir) {
    CableAccess access;
    access.port = [](const SlotIdentity& slot) {
        auto port = std::make_unique<QtSerialPort>();
        port->setDevice(slot.device);
        return std::unique_ptr<SerialPort>(std::move(port));
    };
    access.clock = [](const SlotIdentity&) {
        return std::unique_ptr<SlotClock>(std::make_unique<QtSlotClock>());
    };
    access.presentAdapters = [byPathDir] { return rqv5::presentAdapters(byPathDir); };
    access.socketOf = [byPathDir](const QString& device) { return rqv5::socketOf(device, byPathDir); };
    access.adapterInfo = [](const QString& device) { return rqv5::adapterInfo(device); };
    access.holdersOf = [](const QString& device) { return portHolders(device); };
    return access;
}

} // namespace rqv5
