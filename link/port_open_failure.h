#pragma once

#include "words/said.h"

#include <QString>

namespace rqv5 {

// Why a serial port could not be opened, in words a user can act on. The
// window shows it under a failed step's message; the command line prints it.
struct PortOpenFailure {
    enum class Reason {
        NotChosen,        // no COM port is chosen (COM17: no item of the COM menu is checked)
        NoSuchDevice,     // the COM number stands for no device, or the device is gone
        PermissionDenied, // the user may not open the device (not in the dialout group)
        Busy,             // another program holds the port
        Other,
    };

    int com = 0;                   // the COM number; 0 when the port was opened by device path
    QString device;                // "/dev/ttyUSB0"; empty when the COM number resolves to nothing
    Reason reason = Reason::Other; //
    QString detail;                // the system's own words, e.g. QSerialPort's error string

    // One line: "COM3 (/dev/ttyUSB0): permission denied". The log and the
    // JSON documents record it in English; a message box or a terminal shows it.
    Said summary() const;
    // What the user can do about it, in a sentence or two.
    Said advice() const;

    friend bool operator==(const PortOpenFailure&, const PortOpenFailure&) = default;
};

// The words for a reason alone: "permission denied", "busy", ...
Said reasonText(PortOpenFailure::Reason reason);

} // namespace rqv5
