/*
 * Turns what is known of a failed update or an unprobeable port into a code for what the
 * technician should do. failureFacts gathers the failed step, the diagnosis and the run of
 * failures on the cable. failureTodo and triesAnotherCable read those facts. unpluggedTodo covers
 * ports that cannot be opened. suggestedRearmSeconds derives a longer rearm time from the too-soon
 * window.
 */
#include "advice.h"

#include "seating.h"

namespace rqv5 {

CableTodo unpluggedTodo(PortProblem problem) {
    switch (problem) {
    case PortProblem::PermissionDenied:
        return CableTodo::JoinDialout;
    case PortProblem::Busy:
        return CableTodo::CloseThatProgram;
    case PortProblem::WouldNotOpen:
        return CableTodo::ReplugAdapter;
    // None and NotThere both fall through to plugging the cable in.
    case PortProblem::None:
    case PortProblem::NotThere:
        break;
    }
    return CableTodo::PlugItIn;
}

bool leavesNoFirmware(UpdateStep step) {
    return step == UpdateStep::Erase || step == UpdateStep::Write;
}

CableTodo failureTodo(const FailureFacts& facts) {
    switch (facts.code) {
    case DiagnosisCode::Interrupted:
        return CableTodo::PutBackOn;
    case DiagnosisCode::PortFailed:
        return CableTodo::ReplugAdapterAndRadio;
    case DiagnosisCode::PortNotOpened:
        return CableTodo::CheckNoOtherProgram;
    case DiagnosisCode::NoSignal:
        return CableTodo::CheckCableThenRadioAgain;
    case DiagnosisCode::EchoOnly:
    case DiagnosisCode::TimedOut:
        return CableTodo::CheckSeated;
    case DiagnosisCode::OtherRegion:
        return CableTodo::TakeOffOtherRegion;
    // Diagnoses with no specific remedy fall through to a plain retry.
    case DiagnosisCode::Answered:
    case DiagnosisCode::RefusedPacket:
    case DiagnosisCode::None:
        break;
    }
    return CableTodo::TryAgain;
}

bool triesAnotherCable(const FailureFacts& facts) {
    // The same cable failing twice may be the cable, not the radio.
    return facts.failuresOnCable >= 2 && facts.code != DiagnosisCode::Interrupted;
}

FailureFacts failureFacts(const RadioResult& result, int failuresOnCable) {
    FailureFacts facts;
    facts.step = result.outcome.step;
    facts.failuresOnCable = failuresOnCable;
    // An interrupted update overrides its diagnosis, so failureTodo answers PutBackOn and
    // triesAnotherCable never blames the cable.
    facts.code = result.interrupted ? DiagnosisCode::Interrupted : result.diagnosisCode();
    facts.tries = result.outcome.tries;
    return facts;
}

// Adding 999 before the integer division rounds up to whole seconds. For example, if rearmAfterMs
// plus the window comes to 4001 ms, the result is 5.
int suggestedRearmSeconds(int rearmAfterMs) {
    // A radio seen within the too-soon window restarted at most that much later.
    return (rearmAfterMs + TooSoonAfterRearmMs + 999) / 1000;
}

} // namespace rqv5
