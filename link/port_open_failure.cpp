#include "port_open_failure.h"

namespace rqv5 {

QString reasonText(PortOpenFailure::Reason reason) {
    switch (reason) {
    case PortOpenFailure::Reason::NotChosen:
        return QStringLiteral("no COM port chosen");
    case PortOpenFailure::Reason::NoSuchDevice:
        return QStringLiteral("no such device");
    case PortOpenFailure::Reason::PermissionDenied:
        return QStringLiteral("permission denied");
    case PortOpenFailure::Reason::Busy:
        return QStringLiteral("busy");
    case PortOpenFailure::Reason::Other:
        break;
    }
    return QStringLiteral("cannot be opened");
}

QString PortOpenFailure::summary() const {
    QString where;
    if (com > 0 && !device.isEmpty())
        where = QStringLiteral("COM%1 (%2)").arg(com).arg(device);
    else if (com > 0)
        where = QStringLiteral("COM%1").arg(com);
    else
        where = device;
    QString line = reasonText(reason);
    // With no port chosen there is no port to name.
    if (!where.isEmpty() && reason != Reason::NotChosen)
        line = where + QStringLiteral(": ") + line;
    // The system's words say more than "cannot be opened" does.
    if (reason == Reason::Other && !detail.isEmpty())
        line += QStringLiteral(" (%1)").arg(detail);
    return line;
}

QString PortOpenFailure::advice() const {
    const QString port = device.isEmpty() ? QStringLiteral("the port") : device;
    switch (reason) {
    case Reason::NotChosen:
        return QStringLiteral("Choose the radio's serial port in the COM menu (COM1 to COM16).");
    case Reason::NoSuchDevice:
        if (com > 0 && device.isEmpty())
            return QStringLiteral("No serial port of this machine is COM%1. Check that the radio's cable is "
                                  "plugged in and pick the COM number of its port, or set RQV5_COM%1 to its "
                                  "device.")
                .arg(com);
        if (com > 0)
            return QStringLiteral(
                       "%1 is not there. Check that the radio's cable is plugged in and that COM%2 "
                       "is its port, or pick another COM number.")
                .arg(device)
                .arg(com);
        return QStringLiteral("%1 is not there. Check that the radio's cable is plugged in and the name of "
                              "its device.")
            .arg(device);
    case Reason::PermissionDenied:
        return QStringLiteral("Your user may not use %1. Add it to the dialout group with "
                              "sudo usermod -aG dialout $USER, then log out and in again.")
            .arg(port);
    case Reason::Busy:
        return QStringLiteral("Another program holds %1, for example a terminal program or a second "
                              "rqv5flash. Close that program, then try again.")
            .arg(port);
    case Reason::Other:
        break;
    }
    return QStringLiteral("Check the radio's cable and the COM port, then try again.");
}

} // namespace rqv5
