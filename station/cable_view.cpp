#include "cable_view.h"

#include "advice.h"

#include <algorithm>

namespace rqv5 {

CableLook cableLook(SlotState state) {
    switch (state) {
    case SlotState::Unplugged:
        return CableLook::Unplugged;
    case SlotState::NoSignal:
    case SlotState::InUse:
        // A port held by another program is marked like a silent cable; only the state code tells
        // the two apart.
        return CableLook::NoSignal;
    case SlotState::Waiting:
        return CableLook::Waiting;
    case SlotState::Updating:
        return CableLook::Updating;
    case SlotState::Completed:
        return CableLook::Completed;
    case SlotState::Failed:
    case SlotState::Interrupted:
        return CableLook::Failed;
    case SlotState::RegionError:
    case SlotState::Refused:
        return CableLook::NotUpdated;
    }
    // Reached only for a SlotState value outside the listed cases, which is then marked as
    // Waiting.
    return CableLook::Waiting;
}

PortProblem portProblemOf(const std::optional<PortOpenFailure>& failure) {
    using Reason = PortOpenFailure::Reason;
    // No failure at all is read as NoSuchDevice, so an unplugged cable with no recorded reason
    // shows NotThere, as does a NotChosen port.
    switch (failure ? failure->reason : Reason::NoSuchDevice) {
    case Reason::PermissionDenied:
        return PortProblem::PermissionDenied;
    case Reason::Busy:
        return PortProblem::Busy;
    case Reason::Other:
        return PortProblem::WouldNotOpen;
    case Reason::NotChosen:
    case Reason::NoSuchDevice:
        break;
    }
    return PortProblem::NotThere;
}

namespace {

// A waiting cable while no new radio starts, with or without a radio on it.
void waitingView(CableView& view, const SlotStatus& slot, StationHold hold) {
    if (hold == StationHold::None)
        return;
    if (hold == StationHold::Paused && slot.radioOn) {
        view.state = CableState::RadioOnPaused;
        view.todo = CableTodo::StartsOnResume;
        return;
    }
    view.state = CableState::NoNewRadio;
    if (slot.radioOn)
        view.todo = hold == StationHold::Stopping ? CableTodo::TakeOffNotUpdated
                                                  : CableTodo::StartsWhenLogTakesRecords;
}

// The latest update's facts: how it ended and, failed, what it saw.
void lastUpdate(CableView& view, const SlotStatus& slot) {
    if (!slot.last)
        return;
    // failuresInARow is raised to at least 1, so a slot reporting 0 still counts this failure
    // once.
    const FailureFacts facts = failureFacts(*slot.last, std::max(1, slot.failuresInARow));
    view.step = slot.last->outcome.step;
    view.elapsedMs = qRound64(slot.last->seconds * 1000);
    // A passed update leaves diagnosis None and tries 0 from the defaults.
    if (slot.last->passed())
        return;
    view.diagnosis = facts.code;
    view.tries = facts.tries;
}

void failedView(CableView& view, const SlotStatus& slot) {
    view.state = slot.state == SlotState::Interrupted ? CableState::Interrupted : CableState::Failed;
    view.tone = CableTone::Bad;
    if (!slot.last)
        return;
    const FailureFacts facts = failureFacts(*slot.last, std::max(1, slot.failuresInARow));
    view.todo = failureTodo(facts);
    view.tryAnotherCable = triesAnotherCable(facts);
    view.noFirmware = leavesNoFirmware(facts.step);
}

LastRadio lastRadio(const SlotStatus& slot) {
    // A refused radio takes precedence over the latest update: a region error gives OtherRegion,
    // and any other refusal gives NotARadio.
    if (slot.notUpdated)
        return *slot.notUpdated == SlotState::RegionError ? LastRadio::OtherRegion : LastRadio::NotARadio;
    if (!slot.last)
        return LastRadio::None;
    return slot.last->passed() ? LastRadio::Completed : LastRadio::Failed;
}

// The state's own facts: its code, tone and what to do.
void stateView(CableView& view, const SlotStatus& slot, StationHold hold) {
    switch (slot.state) {
    case SlotState::Unplugged:
        view.state = CableState::Unplugged;
        view.portProblem = portProblemOf(slot.portFailure);
        // portProblemOf gives WouldNotOpen only for a present failure with reason Other, so
        // portFailure has a value here.
        if (view.portProblem == PortProblem::WouldNotOpen)
            view.portDetail = slot.portFailure->detail;
        view.todo = unpluggedTodo(view.portProblem);
        break;
    case SlotState::NoSignal:
        view.state = CableState::NoSignal;
        view.tone = CableTone::Bad;
        view.todo = CableTodo::CheckCable;
        break;
    case SlotState::InUse:
        view.state = CableState::InUse;
        view.tone = CableTone::Bad;
        if (!slot.holders.isEmpty()) {
            // Only the first holder is shown; with none seen, holder stays empty and holderPid
            // stays 0.
            view.holder = slot.holders.first().name;
            view.holderPid = slot.holders.first().pid;
        }
        break;
    case SlotState::Waiting:
        waitingView(view, slot, hold);
        break;
    case SlotState::Updating:
        view.state = CableState::Updating;
        view.percent = writePercent(slot);
        break;
    case SlotState::Completed:
        view.state = CableState::Completed;
        view.tone = CableTone::Good;
        view.todo = CableTodo::TakeOff;
        break;
    case SlotState::Failed:
    case SlotState::Interrupted:
        failedView(view, slot);
        break;
    case SlotState::RegionError:
        view.state = CableState::WrongRegion;
        view.tone = CableTone::Bad;
        view.todo = CableTodo::TakeOffOtherRegion;
        break;
    case SlotState::Refused:
        view.state = CableState::NotARadio;
        view.tone = CableTone::Bad;
        view.todo = CableTodo::TakeOff;
        break;
    }
}

} // namespace

int writePercent(const SlotStatus& slot) {
    // Steps compare in order, so any step after Write shows 100 and any step before it shows 0.
    if (slot.step > UpdateStep::Write)
        return 100;
    // A last row not above FirstRow gives 0, which also keeps span from being zero in the division
    // below.
    if (slot.step < UpdateStep::Write || slot.lastRow <= MemoryImage::FirstRow)
        return 0;
    const int span = slot.lastRow - MemoryImage::FirstRow;
    // With lastRow 200 rows past FirstRow and row 50 rows past it, 100 * 50 / 200 gives 25; a row
    // beyond lastRow is clamped to 100, and integer division rounds down.
    return 100 * std::clamp(slot.row - MemoryImage::FirstRow, 0, span) / span;
}

CableView cableView(const SlotStatus& slot, StationHold hold, int rearmAfterMs) {
    CableView view;
    view.look = cableLook(slot.state);
    view.hold = hold;
    view.passed = slot.passed;
    view.failed = slot.failed;
    view.failuresInARow = slot.failuresInARow;
    view.flag = slot.checkCable;
    lastUpdate(view, slot);
    stateView(view, slot, hold);
    // While updating, the step and time taken from the last update's history are replaced by the
    // running update's own, and the old diagnosis is cleared; an invalid timer counts as 0 ms.
    if (slot.state == SlotState::Updating) {
        view.step = slot.step;
        view.elapsedMs = slot.elapsed.isValid() ? slot.elapsed.elapsed() : 0;
        view.diagnosis = DiagnosisCode::None;
        view.tries = 0;
    }
    // An outcome is named only once the update has ended and a result exists for it.
    if (slot.last && updateEnded(slot.state))
        view.outcome = radioOutcome(*slot.last);
    // An adapter pulled in the middle of an erase or a write: the radio, still
    // on its cable, has no working firmware, and the cable's line says so.
    if (slot.state == SlotState::Unplugged && slot.last && !slot.last->passed() &&
        leavesNoFirmware(slot.last->outcome.step))
        view.noFirmware = true;
    // The last radio is told only for looks where no update of a radio on the cable is being
    // shown.
    if (view.look == CableLook::Unplugged || view.look == CableLook::NoSignal ||
        view.look == CableLook::Waiting)
        view.lastRadio = lastRadio(slot);
    if (slot.restartedTooSoon) {
        view.rearmAfterMs = rearmAfterMs;
        // suggestedRearmSeconds gives whole seconds, stored here in ms like rearmAfterMs.
        view.rearmToSetMs = 1000 * suggestedRearmSeconds(rearmAfterMs);
    }
    return view;
}

StationHold stationHold(bool stopping, bool waitingForLog, bool paused) {
    if (stopping)
        return StationHold::Stopping;
    if (waitingForLog)
        return StationHold::WaitingForLog;
    return paused ? StationHold::Paused : StationHold::None;
}

namespace {

// The step a recorded update failed in: its failed_step, else what its
// outcome code says of it; Done when the record tells neither.
UpdateStep failedStepOf(const AttemptEnd& end) {
    // The record's failed step name is matched first, then its outcome code; a record that tells
    // neither gives Done.
    for (const UpdateStep step :
         {UpdateStep::Identify, UpdateStep::Connect, UpdateStep::Erase, UpdateStep::Write, UpdateStep::End})
        if (updateStepName(step) == end.failedStep)
            return step;
    for (const auto& [outcome, step] : {std::pair{RadioOutcome::RegionError, UpdateStep::Identify},
                                        {RadioOutcome::IdentifyFailed, UpdateStep::Identify},
                                        {RadioOutcome::ConnectFailed, UpdateStep::Connect},
                                        {RadioOutcome::EraseFailed, UpdateStep::Erase},
                                        {RadioOutcome::WriteFailed, UpdateStep::Write},
                                        {RadioOutcome::EndFailed, UpdateStep::End}})
        if (end.outcomeCode == outcomeName(outcome))
            return step;
    return UpdateStep::Done;
}

} // namespace

CableView endedAttemptView(const AttemptEnd& end, int failuresInARow) {
    // Whether it passed is the record's "passed": older records carry no
    // outcome code.
    SlotStatus radio;
    RadioResult& result = radio.last.emplace();
    // Only a failed record whose outcome code names Interrupted counts as interrupted.
    result.interrupted = !end.passed && end.outcomeCode == outcomeName(RadioOutcome::Interrupted);
    result.outcome.step = end.passed ? UpdateStep::Done : failedStepOf(end);
    result.outcome.diagnosisCode = diagnosisCodeFromName(end.diagnosisCode);
    result.seconds = end.seconds;
    radio.state = end.passed           ? SlotState::Completed
                  : result.interrupted ? SlotState::Interrupted
                                       : SlotState::Failed;
    radio.failuresInARow = failuresInARow;
    // No hold and a rearm time of 0 are passed, so the view rests on the record alone.
    CableView view = cableView(radio, StationHold::None, 0);
    // A failure whose step the record does not tell has no outcome to name.
    if (!end.passed && result.outcome.step == UpdateStep::Done && !result.interrupted)
        view.outcome.reset();
    return view;
}

QString cableLookName(CableLook look) {
    // Each of these name functions hands its code to codeText, for the stable names that JSON, the
    // bus and the metrics carry.
    return codeText(look);
}

QString cableToneName(CableTone tone) {
    return codeText(tone);
}

QString cableStateName(CableState state) {
    return codeText(state);
}

QString stationHoldName(StationHold hold) {
    return codeText(hold);
}

QString portProblemName(PortProblem problem) {
    return codeText(problem);
}

QString cableTodoName(CableTodo todo) {
    return codeText(todo);
}

QString lastRadioName(LastRadio last) {
    return codeText(last);
}

} // namespace rqv5
