#pragma once

#include "link/serial_port.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace rqv5 {

class SlotClock;

// What one presence probe found on a cable. The cable returns every byte
// written to it; only a radio on the cable answers the identify behind the echo.
struct ProbeResult {
    enum class Kind {
        NoSignal, // nothing came back, not even the echo: no cable, or a broken one
        EchoOnly, // the cable echoed and nothing answered: no radio on it
        Ok,       // a radio answered "OK": one to update
        Region,   // a radio answered "RE": it is for another region
        Other,    // anything else came back
        PortLost, // the port failed or went away
    };
    Kind kind = Kind::NoSignal;
    QByteArray received; // everything that came back, echo first
    QString portError;   // why the port failed, for PortLost
    // Why the port would not open, for PortLost when it was not open.
    std::optional<PortOpenFailure> openFailure;

    // For a person: "no signal: check the cable and the adapter", "answered 4e 47 ...".
    QString diagnosis() const;
};

// Sorts what came back to one identify.
ProbeResult classifyProbe(const QByteArray& received);

// The presence probe: an identify with a short deadline (the probe deadline,
// `deadlineMs`) on a port kept open between probes at 57600 baud. The port is
// opened when it is closed; a port that fails is closed again and reported as
// PortLost.
ProbeResult probeOnce(SerialPort& port, SlotClock& clock, int deadlineMs);

} // namespace rqv5
