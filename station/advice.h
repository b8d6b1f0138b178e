#pragma once

#include "cable_view.h"
#include "link/diagnosis.h"
#include "link/port_open_failure.h"
#include "link/radio_update.h"

#include <QString>
#include <optional>

namespace rqv5 {

// What the station knows of a failed update when it tells the technician.
struct FailureFacts {
    UpdateStep step = UpdateStep::Identify; // the step that failed
    DiagnosisCode code = DiagnosisCode::None;
    int tries = 0;           // how often a refused packet was sent; 0 when not told
    int failuresOnCable = 1; // failed updates in a row on this cable, this one included
};

// A failed update told to the technician: what happened, in plain words, and
// what to do about it. The protocol's own detail stays in the log.
struct Advice {
    QString what;            // "the radio refused to store its firmware (10 tries)"
    QString action;          // "take it off and put it back to try again"
    bool noFirmware = false; // the radio was left without working firmware

    // "what: action", with the firmware lost said between them.
    QString text() const;
    friend bool operator==(const Advice&, const Advice&) = default;
};

// What to do after a failed update, and whether to try another cable should
// it fail again: the same cable failing twice may be the cable.
CableTodo failureTodo(const FailureFacts& facts);
bool triesAnotherCable(const FailureFacts& facts);
// What happened in a failed update: "the radio stopped answering during the erase".
QString failureWhat(const FailureFacts& facts);

// What to do, in words: "take it off and put it back to try again"; empty for
// None. `tryAnotherCable` adds "; if it fails again, try another cable".
QString todoWords(CableTodo todo);
QString todoWords(CableTodo todo, bool tryAnotherCable);

// A cable whose port cannot be probed: its adapter is not there, or the port
// is there and would not open. What to do about it, and why it could not be
// probed in words ("the port would not open (%1)" quotes `detail`).
CableTodo unpluggedTodo(PortProblem problem);
QString unpluggedWhat(PortProblem problem, const QString& detail);
// A cable that returns nothing to a probe, not even its own echo.
Advice noSignalAdvice();
// A radio for another region is on the cable.
Advice otherRegionAdvice();
// What is on the cable answered what no RQ-V5 answers.
Advice notARadioAdvice();

// "the radio has no working firmware".
QString noFirmwareText();
// An update that never ended (the program was stopped or the power failed):
// the radio may have no working firmware, and is put back on.
Advice unfinishedAdvice();
// "check this cable: 3 failed in a row while other cables completed".
QString checkCableText(int failuresInARow);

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
// "radios here may restart slower than the rearm time (3 s) and be updated
// twice: set --rearm-after 8".
QString restartedTooSoonText(int rearmAfterMs);

} // namespace rqv5
