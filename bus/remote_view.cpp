#include "remote_view.h"

#include "image/memory_image.h"
#include "link/diagnosis.h"

#include <array>

namespace rqv5::bus {

namespace {

SlotState slotStateOf(const QString& code) {
    static const std::array<std::pair<const char*, SlotState>, 10> states = {{
        {"unplugged", SlotState::Unplugged},
        {"no_signal", SlotState::NoSignal},
        {"waiting", SlotState::Waiting},
        {"updating", SlotState::Updating},
        {"completed", SlotState::Completed},
        {"failed", SlotState::Failed},
        {"interrupted", SlotState::Interrupted},
        {"region_error", SlotState::RegionError},
        {"refused", SlotState::Refused},
        {"in_use", SlotState::InUse},
    }};
    for (const auto& [name, state] : states)
        if (code == QLatin1String(name))
            return state;
    return SlotState::Waiting;
}

UpdateStep stepOf(const QString& code) {
    for (UpdateStep step : {UpdateStep::Identify, UpdateStep::Connect, UpdateStep::Erase, UpdateStep::Write,
                            UpdateStep::End, UpdateStep::Done})
        if (code == updateStepName(step))
            return step;
    return UpdateStep::Identify;
}

// The last update's result as far as the view words it: how it ended, where,
// what was seen, how long it took.
std::optional<RadioResult> lastResultOf(const CableSnapshot& cable) {
    if (cable.outcome.isEmpty())
        return std::nullopt;
    RadioResult result;
    result.interrupted = cable.outcome == QLatin1String("interrupted");
    result.outcome.step = cable.outcome == QLatin1String("completed") ? UpdateStep::Done : stepOf(cable.step);
    result.outcome.diagnosisCode = diagnosisCodeFromName(cable.diagnosis);
    result.seconds = double(cable.elapsedMs) / 1000.0;
    return result;
}

} // namespace

StationHold holdOf(const QString& code) {
    if (code == QLatin1String("paused"))
        return StationHold::Paused;
    if (code == QLatin1String("stopping"))
        return StationHold::Stopping;
    if (code == QLatin1String("waiting_for_log"))
        return StationHold::WaitingForLog;
    return StationHold::None;
}

SlotStatus remoteSlotStatus(const CableSnapshot& cable) {
    SlotStatus slot;
    slot.index = cable.index;
    slot.socket = cable.socket;
    slot.name = cable.name;
    slot.device = cable.device;
    slot.shortName = cable.shortName;
    slot.state = slotStateOf(cable.state);
    slot.step = stepOf(cable.step);
    if (cable.percent >= 0) {
        slot.row = MemoryImage::FirstRow + cable.percent;
        slot.lastRow = MemoryImage::FirstRow + 100;
    }
    slot.last = lastResultOf(cable);
    slot.passed = cable.passed;
    slot.failed = cable.failed;
    slot.failuresInARow = cable.failuresInARow;
    slot.checkCable = cable.checkCable;
    slot.radioOn = cable.radioOn;
    slot.restartedTooSoon = cable.restartedTooSoon;
    if (!cable.notUpdated.isEmpty())
        slot.notUpdated = slotStateOf(cable.notUpdated);
    for (const QChar outcome : cable.history)
        slot.outcomes << (outcome == QLatin1Char('c'));
    return slot;
}

namespace {

// The code a table's name stands for: the first of `count` values whose name
// it is; `fallback` for a name the table has not (a newer station's code).
template <typename E>
E fromName(const QString& name, QString (*nameOf)(E), int count, E fallback) {
    for (int i = 0; i < count; ++i)
        if (nameOf(E(i)) == name)
            return E(i);
    return fallback;
}

} // namespace

CableView remoteCableView(const CableSnapshot& cable, const StationSnapshot& station) {
    CableView view;
    view.look = fromName(cable.look, cableLookName, 7, CableLook::Waiting);
    view.tone = fromName(cable.tone, cableToneName, 3, CableTone::Plain);
    view.state = fromName(cable.viewState, cableStateName, 12, CableState::Waiting);
    view.hold = holdOf(station.hold);
    view.step = stepOf(cable.step);
    view.percent = cable.percent;
    view.elapsedMs = cable.elapsedMs;
    if (!cable.outcome.isEmpty())
        view.outcome = fromName(cable.outcome, outcomeName, 8, RadioOutcome::Interrupted);
    view.diagnosis = diagnosisCodeFromName(cable.diagnosis);
    view.tries = cable.tries;
    view.portProblem = fromName(cable.portProblem, portProblemName, 5, PortProblem::None);
    view.portDetail = cable.portDetail;
    view.holder = cable.holder;
    view.holderPid = cable.holderPid;
    view.todo = fromName(cable.todo, cableTodoName, 17, CableTodo::None);
    view.tryAnotherCable = cable.tryAnotherCable;
    view.noFirmware = cable.noFirmware;
    view.flag = cable.checkCable;
    view.failuresInARow = cable.failuresInARow;
    view.passed = cable.passed;
    view.failed = cable.failed;
    view.lastRadio = fromName(cable.lastRadio, lastRadioName, 5, LastRadio::None);
    view.rearmAfterMs = cable.rearmToSetMs > 0 ? station.rearmAfterMs : 0;
    view.rearmToSetMs = cable.rearmToSetMs;
    return view;
}

} // namespace rqv5::bus
