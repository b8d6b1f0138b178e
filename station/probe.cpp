/*
 * Sends one identify down a cable, waits briefly for its echo and the radio's answer, and sorts
 * what came back into a ProbeResult. probeOnce opens the port if it is closed, clears stale input,
 * writes the identify and yields to events on the SlotClock until enough bytes arrive or the
 * deadline passes. classifyProbe then judges the whole reply against the echo followed by a framed
 * OK or RE.
 */
#include "probe.h"

#include "link/link.h"
#include "slot_clock.h"

namespace rqv5 {

namespace {

const QByteArray FramedOk = QByteArrayLiteral("\r\nOK\r\n");
const QByteArray FramedRe = QByteArrayLiteral("\r\nRE\r\n");

// The bytes a full answer takes: the echoed identify plus six framed bytes; an RE answer is the
// same length.
int answerLength() {
    return int(Link::IdentifyCommand.size() + FramedOk.size());
}

} // namespace

QString ProbeResult::diagnosis() const {
    switch (kind) {
    case Kind::NoSignal:
        return QStringLiteral("no signal: check the cable and the adapter");
    case Kind::EchoOnly:
        return QStringLiteral("the cable echoed, no radio answered");
    case Kind::Ok:
        return {};
    case Kind::Region:
        return otherRegionText() + QStringLiteral(": it answered RE");
    case Kind::Other: {
        // The echo is the station's own identify coming back: only what follows it was answered.
        const QByteArray& echo = Link::IdentifyCommand;
        const QByteArray answer = received.startsWith(echo) ? received.mid(echo.size()) : received;
        return QStringLiteral("the radio answered %1").arg(QString::fromLatin1(answer.toHex(' ')));
    }
    case Kind::PortLost:
        return QStringLiteral("the port failed: ") + portError;
    }
    return {};
}

ProbeResult classifyProbe(const QByteArray& received) {
    const QByteArray& echo = Link::IdentifyCommand;
    if (received.isEmpty())
        return {ProbeResult::Kind::NoSignal, received, {}, {}};
    // A partial echo, such as only the first bytes of the identify by the deadline, also counts as
    // EchoOnly.
    if (echo.startsWith(received))
        return {ProbeResult::Kind::EchoOnly, received, {}, {}};
    if (received == echo + FramedOk)
        return {ProbeResult::Kind::Ok, received, {}, {}};
    if (received == echo + FramedRe)
        return {ProbeResult::Kind::Region, received, {}, {}};
    return {ProbeResult::Kind::Other, received, {}, {}};
}

ProbeResult probeOnce(SerialPort& port, SlotClock& clock, int deadlineMs) {
    // Set only around the open, so openFailure is filled in just when opening failed.
    bool opening = false;
    try {
        if (!port.isOpen()) {
            opening = true;
            port.setSettings("57600,n,8,1");
            port.open();
            opening = false;
        }
        port.readAll(); // whatever a radio said before this probe is no answer to it
        port.write(Link::IdentifyCommand);
        const int wanted = answerLength();
        port.expectBytes(wanted);
        clock.armDeadline(deadlineMs);
        // At the deadline the loop ends with whatever has arrived, and fewer bytes are classified
        // as they stand.
        while (clock.deadlineRunning() && port.bytesWaiting() < wanted)
            clock.yieldToEvents();
        clock.disarmDeadline();
        return classifyProbe(port.readAll());
    } catch (const Abandoned&) {
        // The deadline is disarmed, but the port is left open when the probe is abandoned.
        clock.disarmDeadline();
        throw;
    } catch (const std::exception& e) {
        clock.disarmDeadline();
        // Closing the failed port makes the next probe open it afresh.
        if (port.isOpen())
            port.close();
        return {ProbeResult::Kind::PortLost,
                {},
                QString::fromStdString(e.what()),
                opening ? port.lastOpenFailure() : std::nullopt};
    }
}

} // namespace rqv5
