#pragma once

#include "code_names.h"
#include "probe.h"

#include <cstdint>
#include <optional>

namespace rqv5 {

// Where a cable stands, as the station shows it.
enum class SlotState {
    Unplugged,   // its adapter is not there
    NoSignal,    // not even the echo comes back
    Waiting,     // the cable echoes: waiting for a radio
    Updating,    // a radio is being updated
    Completed,   // the radio's update completed and it is still on
    Failed,      // the radio's update failed and it is still on
    Interrupted, // the radio's update was stopped (Ctrl-C, the station stopping)
    RegionError, // a radio for another region is on: not updated
    Refused,     // a radio answered what no RQ-V5 answers: not updated
    InUse,       // another program holds the port
};

// The state's name on the bus, in the metrics and the log: "no_signal", ...
constexpr const char* codeName(SlotState state) {
    switch (state) {
    case SlotState::Unplugged:
        return "unplugged";
    case SlotState::NoSignal:
        return "no_signal";
    case SlotState::Waiting:
        return "waiting";
    case SlotState::Updating:
        return "updating";
    case SlotState::Completed:
        return "completed";
    case SlotState::Failed:
        return "failed";
    case SlotState::Interrupted:
        return "interrupted";
    case SlotState::RegionError:
        return "region_error";
    case SlotState::Refused:
        return "refused";
    case SlotState::InUse:
        return "in_use";
    }
    return nullptr;
}

// Whether an update has ended on the radio still on the cable.
inline bool updateEnded(SlotState state) {
    return state == SlotState::Completed || state == SlotState::Failed || state == SlotState::Interrupted;
}

// How often and how patiently a cable is looked at for a radio.
struct SlotTiming {
    int probePeriodMs = 500;   // an identify about twice a second, counted from one probe's start to the next
    int probeDeadlineMs = 300; // the radio answers in milliseconds
    int confirmAfterMs = 150;  // the second probe after a first answer
    int rearmAfterMs = 3000;   // silent this long: the radio has been taken off
    int unpluggedRetryMs = 1000;
};

// A device that answers what no radio answers (or sends bytes unasked: a GPS,
// a modem) is probed this seldom until it goes quiet or answers otherwise.
constexpr int NotRadioProbeMs = 10000;

// A radio seen again this soon after the rearm time that followed its completed
// update was most likely the same radio, restarting slower than the rearm time.
constexpr int TooSoonAfterRearmMs = 5000;

// What the seating rule remembers of a cable between two probes.
struct Seating {
    bool seated = false;   // a radio answered twice and has not been taken off since
    bool notRadio = false; // what is seated answers what no radio answers
    ProbeResult::Kind streakKind = ProbeResult::Kind::NoSignal;
    int streak = 0; // probes in a row that saw streakKind
    std::optional<std::int64_t> lastAnswerMs;
    // When the latest update that completed here ended, while nothing has
    // answered since: the radio is restarting.
    std::optional<std::int64_t> completedMs;
    // The cable became free after such a silent restart, at the completion time kept here.
    std::optional<std::int64_t> freedAfterCompletedMs;
    bool toldTooSoon = false; // restartedTooSoon is reported once per cable
};

// One probe's result as the rule takes it in.
struct SeatingInput {
    ProbeResult::Kind kind = ProbeResult::Kind::NoSignal;
    std::int64_t nowMs = 0; // on the cable's clock, as the probe ended
    bool paused = false;    // no new radio is started
    bool finishing = false; // the station is stopping: no new radio is started
};

// What the cable does next.
struct SeatingStep {
    Seating seating;
    // The state to show now; none while a seated radio is left as it is.
    std::optional<SlotState> state;
    int nextProbeMs = 0; // from the start of the probe just taken
    bool startUpdate = false;
    // A radio is on the free cable but is not started: paused or finishing.
    bool held = false;
    // The radio now confirmed came back within TooSoonAfterRearmMs after the
    // rearm time that followed a completed update: it was likely the same radio,
    // and radios here may restart slower than the rearm time. Told once per cable.
    bool restartedTooSoon = false;
    // The same, at every such seating: each goes on record.
    bool seenTooSoon = false;
};

// The seating rule: answers count once they come twice in a row (a jack still
// being pushed in bounces); a seated radio counts as taken off only once it has
// been silent for the rearm time, so a radio restarting after its update is not
// updated again; each seating starts at most one update, none while paused or
// finishing; a radio for another region, or one that answers anything else, is
// seated but not updated; a lost port frees the cable, so the radio on an
// adapter plugged in again is updated.
SeatingStep seatingStep(const Seating& seating, const SeatingInput& input, const SlotTiming& timing);

// An update has ended at `nowMs`: the radio counts as having answered then.
Seating seatingAfterUpdate(Seating seating, std::int64_t nowMs, bool completed);

// The cable's adapter came back, maybe as another device: begin afresh.
Seating seatingReplugged(const Seating& seating);

} // namespace rqv5
