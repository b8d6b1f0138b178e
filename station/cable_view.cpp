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
    return CableLook::Waiting;
}

PortProblem portProblemOf(const std::optional<PortOpenFailure>& failure) {
    using Reason = PortOpenFailure::Reason;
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
    const FailureFacts facts = failureFacts(*slot.last, std::max(1, slot.failuresInARow));
    view.step = slot.last->outcome.step;
    view.elapsedMs = qRound64(slot.last->seconds * 1000);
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
    if (slot.step > UpdateStep::Write)
        return 100;
    if (slot.step < UpdateStep::Write || slot.lastRow <= MemoryImage::FirstRow)
        return 0;
    const int span = slot.lastRow - MemoryImage::FirstRow;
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
    if (slot.state == SlotState::Updating) {
        view.step = slot.step;
        view.elapsedMs = slot.elapsed.isValid() ? slot.elapsed.elapsed() : 0;
        view.diagnosis = DiagnosisCode::None;
        view.tries = 0;
    }
    if (slot.last && updateEnded(slot.state))
        view.outcome = radioOutcome(*slot.last);
    // An adapter pulled in the middle of an erase or a write: the radio, still
    // on its cable, has no working firmware, and the cable's line says so.
    if (slot.state == SlotState::Unplugged && slot.last && !slot.last->passed() &&
        leavesNoFirmware(slot.last->outcome.step))
        view.noFirmware = true;
    if (view.look == CableLook::Unplugged || view.look == CableLook::NoSignal ||
        view.look == CableLook::Waiting)
        view.lastRadio = lastRadio(slot);
    if (slot.restartedTooSoon) {
        view.rearmAfterMs = rearmAfterMs;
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
    result.interrupted = !end.passed && end.outcomeCode == outcomeName(RadioOutcome::Interrupted);
    result.outcome.step = end.passed ? UpdateStep::Done : failedStepOf(end);
    result.outcome.diagnosisCode = diagnosisCodeFromName(end.diagnosisCode);
    result.seconds = end.seconds;
    radio.state = end.passed           ? SlotState::Completed
                  : result.interrupted ? SlotState::Interrupted
                                       : SlotState::Failed;
    radio.failuresInARow = failuresInARow;
    CableView view = cableView(radio, StationHold::None, 0);
    // A failure whose step the record does not tell has no outcome to name.
    if (!end.passed && result.outcome.step == UpdateStep::Done && !result.interrupted)
        view.outcome.reset();
    return view;
}

QString cableLookName(CableLook look) {
    switch (look) {
    case CableLook::Unplugged:
        return QStringLiteral("unplugged");
    case CableLook::NoSignal:
        return QStringLiteral("no_signal");
    case CableLook::Waiting:
        return QStringLiteral("waiting");
    case CableLook::Updating:
        return QStringLiteral("updating");
    case CableLook::Completed:
        return QStringLiteral("completed");
    case CableLook::Failed:
        return QStringLiteral("failed");
    case CableLook::NotUpdated:
        return QStringLiteral("not_updated");
    }
    return {};
}

QString cableToneName(CableTone tone) {
    switch (tone) {
    case CableTone::Plain:
        return QStringLiteral("plain");
    case CableTone::Good:
        return QStringLiteral("good");
    case CableTone::Bad:
        return QStringLiteral("bad");
    }
    return {};
}

QString cableStateName(CableState state) {
    switch (state) {
    case CableState::Unplugged:
        return QStringLiteral("unplugged");
    case CableState::NoSignal:
        return QStringLiteral("no_signal");
    case CableState::InUse:
        return QStringLiteral("in_use");
    case CableState::Waiting:
        return QStringLiteral("waiting");
    case CableState::RadioOnPaused:
        return QStringLiteral("radio_on_paused");
    case CableState::NoNewRadio:
        return QStringLiteral("no_new_radio");
    case CableState::Updating:
        return QStringLiteral("updating");
    case CableState::Completed:
        return QStringLiteral("completed");
    case CableState::Failed:
        return QStringLiteral("failed");
    case CableState::Interrupted:
        return QStringLiteral("interrupted");
    case CableState::WrongRegion:
        return QStringLiteral("wrong_region");
    case CableState::NotARadio:
        return QStringLiteral("not_a_radio");
    }
    return {};
}

QString stationHoldName(StationHold hold) {
    switch (hold) {
    case StationHold::None:
        return QStringLiteral("none");
    case StationHold::Paused:
        return QStringLiteral("paused");
    case StationHold::Stopping:
        return QStringLiteral("stopping");
    case StationHold::WaitingForLog:
        return QStringLiteral("waiting_for_log");
    }
    return {};
}

QString portProblemName(PortProblem problem) {
    switch (problem) {
    case PortProblem::None:
        return QStringLiteral("none");
    case PortProblem::NotThere:
        return QStringLiteral("not_there");
    case PortProblem::PermissionDenied:
        return QStringLiteral("permission_denied");
    case PortProblem::Busy:
        return QStringLiteral("busy");
    case PortProblem::WouldNotOpen:
        return QStringLiteral("would_not_open");
    }
    return {};
}

QString cableTodoName(CableTodo todo) {
    switch (todo) {
    case CableTodo::None:
        return QStringLiteral("none");
    case CableTodo::PlugItIn:
        return QStringLiteral("plug_it_in");
    case CableTodo::CloseThatProgram:
        return QStringLiteral("close_that_program");
    case CableTodo::JoinDialout:
        return QStringLiteral("join_dialout");
    case CableTodo::ReplugAdapter:
        return QStringLiteral("replug_adapter");
    case CableTodo::CheckCable:
        return QStringLiteral("check_cable");
    case CableTodo::TakeOff:
        return QStringLiteral("take_off");
    case CableTodo::TakeOffOtherRegion:
        return QStringLiteral("take_off_other_region");
    case CableTodo::TryAgain:
        return QStringLiteral("try_again");
    case CableTodo::PutBackOn:
        return QStringLiteral("put_back_on");
    case CableTodo::ReplugAdapterAndRadio:
        return QStringLiteral("replug_adapter_and_radio");
    case CableTodo::CheckNoOtherProgram:
        return QStringLiteral("check_no_other_program");
    case CableTodo::CheckCableThenRadioAgain:
        return QStringLiteral("check_cable_then_radio_again");
    case CableTodo::CheckSeated:
        return QStringLiteral("check_seated");
    case CableTodo::StartsOnResume:
        return QStringLiteral("starts_on_resume");
    case CableTodo::TakeOffNotUpdated:
        return QStringLiteral("take_off_not_updated");
    case CableTodo::StartsWhenLogTakesRecords:
        return QStringLiteral("starts_when_log_takes_records");
    }
    return {};
}

QString lastRadioName(LastRadio last) {
    switch (last) {
    case LastRadio::None:
        return QStringLiteral("none");
    case LastRadio::Completed:
        return QStringLiteral("completed");
    case LastRadio::Failed:
        return QStringLiteral("failed");
    case LastRadio::OtherRegion:
        return QStringLiteral("other_region");
    case LastRadio::NotARadio:
        return QStringLiteral("not_a_radio");
    }
    return {};
}

QString viewOutcomeName(const std::optional<RadioOutcome>& outcome) {
    return outcome ? outcomeName(*outcome) : QStringLiteral("none");
}

} // namespace rqv5
