#pragma once

// Cables in every state for the tests of the view and its words.
#include "station/cable_view.h"

namespace rqv5::test {

inline SlotStatus in(SlotState state) {
    SlotStatus slot;
    slot.state = state;
    return slot;
}

// A cable whose last update failed at `step` with `code`, failure number
// `inARow` there.
inline SlotStatus failedAt(UpdateStep step, DiagnosisCode code, int inARow = 1, int tries = 0) {
    SlotStatus slot = in(SlotState::Failed);
    RadioResult result;
    result.outcome.step = step;
    result.outcome.text = QStringLiteral("Write failed.");
    result.outcome.diagnosisCode = code;
    result.outcome.tries = tries;
    result.seconds = 12.5;
    slot.last = result;
    slot.failed = inARow;
    slot.failuresInARow = inARow;
    return slot;
}

inline SlotStatus completed() {
    SlotStatus slot = in(SlotState::Completed);
    RadioResult result;
    result.outcome.text = QStringLiteral("Completed.");
    result.seconds = 46.04;
    slot.last = result;
    slot.passed = 1;
    return slot;
}

template <typename F>
SlotStatus with(SlotStatus slot, F change) {
    change(slot);
    return slot;
}

} // namespace rqv5::test
