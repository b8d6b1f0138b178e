#include "seating.h"

namespace rqv5 {

namespace {

using Kind = ProbeResult::Kind;

bool answered(Kind kind) {
    return kind == Kind::Ok || kind == Kind::Region || kind == Kind::Other;
}

// The state of a cable with no radio seated on it.
SlotState freeState(Kind kind) {
    return kind == Kind::NoSignal ? SlotState::NoSignal : SlotState::Waiting;
}

// A radio is seated: only a silence longer than the rearm time means it was
// taken off, since a radio restarting after its update is silent for a while.
SeatingStep stepSeated(SeatingStep step, const SeatingInput& input, const SlotTiming& timing) {
    Seating& s = step.seating;
    step.nextProbeMs = s.notRadio ? NotRadioProbeMs : timing.probePeriodMs;
    if (answered(input.kind)) {
        s.completedMs.reset(); // it is back: not restarting any more
        return step;
    }
    if (s.lastAnswerMs && input.nowMs - *s.lastAnswerMs < timing.rearmAfterMs)
        return step;
    s.seated = false;
    s.streak = 0;
    s.freedAfterCompletedMs = s.completedMs;
    s.completedMs.reset();
    step.state = freeState(input.kind);
    return step;
}

// Answers came twice in a row on a free cable: a radio is on it.
SeatingStep stepConfirmed(SeatingStep step, const SeatingInput& input, const SlotTiming& timing) {
    Seating& s = step.seating;
    step.nextProbeMs = timing.probePeriodMs;
    if (input.kind == Kind::Region || input.kind == Kind::Other) {
        s.seated = true;
        s.freedAfterCompletedMs.reset();
        step.state = input.kind == Kind::Region ? SlotState::RegionError : SlotState::Refused;
        // No radio: left alone but for a probe now and then.
        s.notRadio = input.kind == Kind::Other;
        if (s.notRadio)
            step.nextProbeMs = NotRadioProbeMs;
        return step;
    }
    step.seenTooSoon = s.freedAfterCompletedMs &&
                       input.nowMs - *s.freedAfterCompletedMs <= timing.rearmAfterMs + TooSoonAfterRearmMs;
    if (step.seenTooSoon && !s.toldTooSoon) {
        s.toldTooSoon = true;
        step.restartedTooSoon = true;
    }
    if (input.paused || input.finishing) {
        step.held = true; // left free: a radio still on once the pause ends is updated then
        return step;
    }
    s.seated = true;
    s.freedAfterCompletedMs.reset();
    step.startUpdate = true;
    return step;
}

} // namespace

SeatingStep seatingStep(const Seating& seating, const SeatingInput& input, const SlotTiming& timing) {
    SeatingStep step;
    step.seating = seating;
    Seating& s = step.seating;
    s.streak = input.kind == s.streakKind ? s.streak + 1 : 1;
    s.streakKind = input.kind;
    if (answered(input.kind))
        s.lastAnswerMs = input.nowMs;
    if (input.kind == Kind::PortLost) {
        s.seated = false;
        s.notRadio = false;
        s.completedMs.reset();
        s.freedAfterCompletedMs.reset();
        step.state = SlotState::Unplugged;
        step.nextProbeMs = timing.unpluggedRetryMs;
        return step;
    }
    if (s.seated && s.notRadio && input.kind != Kind::Other) {
        // What answered as no radio went quiet or answers otherwise: looked at afresh.
        s.seated = false;
        s.notRadio = false;
    }
    if (s.seated)
        return stepSeated(step, input, timing);
    if (!answered(input.kind)) {
        step.state = freeState(input.kind);
        step.nextProbeMs = timing.probePeriodMs;
        return step;
    }
    if (s.streak < 2) {
        step.nextProbeMs = timing.confirmAfterMs; // once is not yet a radio: a jack may bounce
        return step;
    }
    return stepConfirmed(step, input, timing);
}

Seating seatingAfterUpdate(Seating seating, std::int64_t nowMs, bool completed) {
    seating.lastAnswerMs = nowMs;
    if (completed)
        seating.completedMs = nowMs;
    else
        seating.completedMs.reset();
    return seating;
}

Seating seatingReplugged(const Seating& seating) {
    Seating fresh;
    fresh.toldTooSoon = seating.toldTooSoon;
    return fresh;
}

} // namespace rqv5
