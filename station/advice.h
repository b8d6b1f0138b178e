#pragma once

#include "cable_view.h"
#include "link/diagnosis.h"
#include "link/port_open_failure.h"
#include "link/radio_update.h"

namespace rqv5 {

// The rules behind what the station tells the technician of a failed update or
// a cable it cannot probe: what to do, whether to try another cable, whether
// the radio is left without firmware. Codes only; cable_words.h words them.

// What the station knows of a failed update when it tells the technician.
struct FailureFacts {
    UpdateStep step = UpdateStep::Identify; // the step that failed
    DiagnosisCode code = DiagnosisCode::None;
    int tries = 0;           // how often a refused packet was sent; 0 when not told
    int failuresOnCable = 1; // failed updates in a row on this cable, this one included
};

// What to do after a failed update, and whether to try another cable should
// it fail again: the same cable failing twice may be the cable.
CableTodo failureTodo(const FailureFacts& facts);
bool triesAnotherCable(const FailureFacts& facts);

// A cable whose port cannot be probed: its adapter is not there, or the port
// is there and would not open. What to do about it.
CableTodo unpluggedTodo(PortProblem problem);

// The facts of `result` (which failed) on a cable where it is failure number
// `failuresOnCable` in a row.
FailureFacts failureFacts(const RadioResult& result, int failuresOnCable);

// Whether a radio stopped at `step` is left without working firmware: the
// erase has begun.
bool leavesNoFirmware(UpdateStep step);

// A radio was seen again on a cable soon after the rearm time that followed its
// completed update, and was updated again: radios there likely restart slower
// than the rearm time. The rearm time to set instead, in whole seconds.
int suggestedRearmSeconds(int rearmAfterMs);

} // namespace rqv5
