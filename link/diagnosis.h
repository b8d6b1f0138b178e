#pragma once

#include <QString>

namespace rqv5 {

// What a failed update saw, as a code that a program reading the log can
// count by, beside the text a person reads. The text says more (which packet,
// how many bytes); the code only says which kind of failure it was.
enum class DiagnosisCode {
    None,          // the update completed, or nothing was seen yet
    NoSignal,      // nothing came back, not even the cable's echo
    EchoOnly,      // the cable echoed, the radio did not answer
    TimedOut,      // the radio began an answer and stopped before it was whole
    Answered,      // the radio answered something the step does not accept
    OtherRegion,   // the radio is for another region: it answered RE
    RefusedPacket, // every attempt at a flash packet was refused (NG)
    PortFailed,    // the port failed while the update ran (a cable pulled)
    PortNotOpened, // the port could not be opened
    Interrupted,   // stopped by the operator or the program before it ended
};

// The code's name in the log: "none", "no_signal", "echo_only", "timed_out",
// "answered", "other_region", "refused_packet", "port_failed",
// "port_not_opened", "interrupted".
QString diagnosisCodeName(DiagnosisCode code);

// "the radio is for another region": what its answer RE says.
QString otherRegionText();

// The code of a name diagnosisCodeName() gives; None for any other text.
DiagnosisCode diagnosisCodeFromName(const QString& name);

// The code of an answer that fell short, as silenceText() words it: `received`
// bytes came back, of which the first `echoLength` are the line's echo.
DiagnosisCode silenceCode(int received, int echoLength);

} // namespace rqv5
