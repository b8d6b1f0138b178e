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
    return slot;
}

CableView remoteCableView(const CableSnapshot& cable, const StationSnapshot& station) {
    return cableView(remoteSlotStatus(cable), holdOf(station.hold), station.rearmAfterMs);
}

} // namespace rqv5::bus
