#include "port_open_failure.h"

namespace rqv5 {

namespace {

// A text marked for lupdate in this file's context.
Said said(const char* source) {
    return {"PortOpenFailure", source};
}

} // namespace

Said reasonText(PortOpenFailure::Reason reason) {
    switch (reason) {
    case PortOpenFailure::Reason::NotChosen:
        return said(QT_TRANSLATE_NOOP("PortOpenFailure", "no COM port chosen"));
    case PortOpenFailure::Reason::NoSuchDevice:
        return said(QT_TRANSLATE_NOOP("PortOpenFailure", "no such device"));
    case PortOpenFailure::Reason::PermissionDenied:
        return said(QT_TRANSLATE_NOOP("PortOpenFailure", "permission denied"));
    case PortOpenFailure::Reason::Busy:
        return said(QT_TRANSLATE_NOOP("PortOpenFailure", "busy"));
    case PortOpenFailure::Reason::Other:
        break;
    }
    return said(QT_TRANSLATE_NOOP("PortOpenFailure", "cannot be opened"));
}

Said PortOpenFailure::summary() const {
    QString where;
    if (com > 0 && !device.isEmpty())
        where = QStringLiteral("COM%1 (%2)").arg(com).arg(device);
    else if (com > 0)
        where = QStringLiteral("COM%1").arg(com);
    else
        where = device;
    // With no port chosen there is no port to name.
    const bool named = !where.isEmpty() && reason != Reason::NotChosen;
    // The system's words say more than "cannot be opened" does.
    const bool detailed = reason == Reason::Other && !detail.isEmpty();
    if (named && detailed)
        return Said::plain(QStringLiteral("%1: %2 (%3)")).arg(where).arg(reasonText(reason)).arg(detail);
    if (named)
        return Said::plain(QStringLiteral("%1: %2")).arg(where).arg(reasonText(reason));
    if (detailed)
        return Said::plain(QStringLiteral("%1 (%2)")).arg(reasonText(reason)).arg(detail);
    return reasonText(reason);
}

Said PortOpenFailure::advice() const {
    //: stands for a device's path where no path is known
    const Said port =
        device.isEmpty() ? said(QT_TRANSLATE_NOOP("PortOpenFailure", "the port")) : Said::plain(device);
    switch (reason) {
    case Reason::NotChosen:
        return said(QT_TRANSLATE_NOOP("PortOpenFailure",
                                      "Choose the radio's serial port in the COM menu (COM1 to COM16)."));
    case Reason::NoSuchDevice:
        if (com > 0 && device.isEmpty())
            return said(QT_TRANSLATE_NOOP("PortOpenFailure",
                                          "No serial port of this machine is COM%1. Check that the radio's "
                                          "cable is plugged in and pick the COM number of its port, or set "
                                          "RQV5_COM%1 to its device."))
                .arg(com);
        if (com > 0)
            return said(QT_TRANSLATE_NOOP("PortOpenFailure",
                                          "%1 is not there. Check that the radio's cable is plugged in and "
                                          "that COM%2 is its port, or pick another COM number."))
                .arg(device)
                .arg(com);
        return said(QT_TRANSLATE_NOOP("PortOpenFailure",
                                      "%1 is not there. Check that the radio's cable is plugged in and the "
                                      "name of its device."))
            .arg(device);
    case Reason::PermissionDenied:
        return said(QT_TRANSLATE_NOOP("PortOpenFailure",
                                      "Your user may not use %1. Add it to the dialout group with "
                                      "sudo usermod -aG dialout $USER, then log out and in again."))
            .arg(port);
    case Reason::Busy:
        return said(QT_TRANSLATE_NOOP("PortOpenFailure",
                                      "Another program holds %1, for example a terminal program or a "
                                      "second rqv5flash. Close that program, then try again."))
            .arg(port);
    case Reason::Other:
        break;
    }
    return said(
        QT_TRANSLATE_NOOP("PortOpenFailure", "Check the radio's cable and the COM port, then try again."));
}

} // namespace rqv5
