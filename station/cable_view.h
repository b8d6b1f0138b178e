#pragma once

#include "code_names.h"
#include "record/attempt_record.h"
#include "slot_worker.h"

#include <QString>
#include <optional>

namespace rqv5 {

// Whether the station starts new radios now.
enum class StationHold { None, Paused, Stopping, WaitingForLog };

// The kind of state a cable is in, as every front marks it beside its words
// (a colour, an icon).
enum class CableLook { Unplugged, NoSignal, Waiting, Updating, Completed, Failed, NotUpdated };

enum class CableTone { Plain, Good, Bad };

// Where a cable stands, one code for each word a front shows for it.
enum class CableState {
    Unplugged,     // its adapter is not there (or its port would not open)
    NoSignal,      // not even the cable's echo comes back
    InUse,         // another program holds its port
    Waiting,       // waiting for a radio
    RadioOnPaused, // a radio is on, the station is paused
    NoNewRadio,    // the station holds (the view's hold says why): no new radio
    Updating,
    Completed,
    Failed,
    Interrupted, // the update was stopped before it could end
    WrongRegion, // a radio for another region is on it
    NotARadio,   // what is on it answered what no RQ-V5 answers
    // A state a newer station told that this program has no word for: shown
    // as unknown, never as another state. The station itself never has it.
    Unknown,
};

// Why the port of an unplugged cable could not be probed.
enum class PortProblem {
    None,
    NotThere,         // the adapter is not there
    PermissionDenied, // this user may not open the port
    Busy,             // another program holds the port
    WouldNotOpen,     // it is there and would not open (the system's words in portDetail)
};

// What the technician is to do at the cable.
enum class CableTodo {
    None,
    PlugItIn,                  // the adapter is not there
    CloseThatProgram,          // another program holds the port
    JoinDialout,               // the user may not open the port
    ReplugAdapter,             // the port would not open
    CheckCable,                // no echo from the cable
    TakeOff,                   // completed, or not a radio
    TakeOffOtherRegion,        // a radio for another region: this station does not update it
    TryAgain,                  // take it off and put it back to try again
    PutBackOn,                 // put it back on to update it
    ReplugAdapterAndRadio,     // plug the adapter back in and put the radio on again
    CheckNoOtherProgram,       // the port could not be opened during an update
    CheckCableThenRadioAgain,  // nothing came back during an update
    CheckSeated,               // the radio stopped answering: does it sit firmly?
    StartsOnResume,            // a radio on a paused station
    TakeOffNotUpdated,         // a radio on a stopping station
    StartsWhenLogTakesRecords, // a radio on a station waiting for the log
};

// What the latest radio on a cable came to, once it is off the cable.
enum class LastRadio { None, Completed, Failed, OtherRegion, NotARadio };

// What a cable shows, decided once for every front from the cable's status
// (its history included) and the station's hold: codes and figures only. The
// words are made where the cable is shown, in the viewer's language
// (cable_words.h); JSON, the bus and the metrics carry the codes' names.
struct CableView {
    CableLook look = CableLook::Waiting;
    CableTone tone = CableTone::Plain;
    CableState state = CableState::Waiting;
    StationHold hold = StationHold::None; // the station's, as it shapes this view

    // The running update's step, else the step the latest update here ended
    // in (Done once it completed).
    UpdateStep step = UpdateStep::Identify;
    int percent = -1; // the write's progress while updating, else -1
    // How long the running update has taken; else how long the latest update
    // here took; -1 while none has run here.
    qint64 elapsedMs = -1;
    // How the update ended, while its radio is still on the cable.
    std::optional<RadioOutcome> outcome;
    // What the latest failed update saw (Interrupted for one that was
    // stopped); None while nothing failed here.
    DiagnosisCode diagnosis = DiagnosisCode::None;
    int tries = 0; // how often a refused packet was sent; 0 when not told

    // Why an unplugged cable's port could not be probed; the system's own
    // words for WouldNotOpen.
    PortProblem portProblem = PortProblem::None;
    QString portDetail;
    // Who holds the port of a cable in use: its command name and pid; empty
    // and 0 when the holder could not be seen.
    QString holder;
    qint64 holderPid = 0;

    CableTodo todo = CableTodo::None;
    // The same cable failed twice or more in a row: try another one if it
    // fails again.
    bool tryAnotherCable = false;
    bool noFirmware = false; // the radio here was left without working firmware

    // Check this cable: it failed failuresInARow times in a row while other
    // cables completed.
    bool flag = false;
    int failuresInARow = 0;
    int passed = 0;
    int failed = 0;

    // Once the radio is off: what the cable's latest radio came to; for a
    // failed one, its step, diagnosis and tries are those above.
    LastRadio lastRadio = LastRadio::None;

    // Radios here restart slower than the rearm time: the rearm time now and
    // the one to set instead, in ms; both 0 while nothing was seen.
    int rearmAfterMs = 0;
    int rearmToSetMs = 0;
};

// Each code's stable English name (code_names.h), for JSON, the bus and the
// metrics: lower case words joined by '_' ("no_signal", "radio_on_paused").
constexpr const char* codeName(CableLook look) {
    switch (look) {
    case CableLook::Unplugged:
        return "unplugged";
    case CableLook::NoSignal:
        return "no_signal";
    case CableLook::Waiting:
        return "waiting";
    case CableLook::Updating:
        return "updating";
    case CableLook::Completed:
        return "completed";
    case CableLook::Failed:
        return "failed";
    case CableLook::NotUpdated:
        return "not_updated";
    }
    return nullptr;
}

constexpr const char* codeName(CableTone tone) {
    switch (tone) {
    case CableTone::Plain:
        return "plain";
    case CableTone::Good:
        return "good";
    case CableTone::Bad:
        return "bad";
    }
    return nullptr;
}

constexpr const char* codeName(CableState state) {
    switch (state) {
    case CableState::Unplugged:
        return "unplugged";
    case CableState::NoSignal:
        return "no_signal";
    case CableState::InUse:
        return "in_use";
    case CableState::Waiting:
        return "waiting";
    case CableState::RadioOnPaused:
        return "radio_on_paused";
    case CableState::NoNewRadio:
        return "no_new_radio";
    case CableState::Updating:
        return "updating";
    case CableState::Completed:
        return "completed";
    case CableState::Failed:
        return "failed";
    case CableState::Interrupted:
        return "interrupted";
    case CableState::WrongRegion:
        return "wrong_region";
    case CableState::NotARadio:
        return "not_a_radio";
    case CableState::Unknown:
        return "unknown";
    }
    return nullptr;
}

constexpr const char* codeName(StationHold hold) {
    switch (hold) {
    case StationHold::None:
        return "none";
    case StationHold::Paused:
        return "paused";
    case StationHold::Stopping:
        return "stopping";
    case StationHold::WaitingForLog:
        return "waiting_for_log";
    }
    return nullptr;
}

constexpr const char* codeName(PortProblem problem) {
    switch (problem) {
    case PortProblem::None:
        return "none";
    case PortProblem::NotThere:
        return "not_there";
    case PortProblem::PermissionDenied:
        return "permission_denied";
    case PortProblem::Busy:
        return "busy";
    case PortProblem::WouldNotOpen:
        return "would_not_open";
    }
    return nullptr;
}

constexpr const char* codeName(CableTodo todo) {
    switch (todo) {
    case CableTodo::None:
        return "none";
    case CableTodo::PlugItIn:
        return "plug_it_in";
    case CableTodo::CloseThatProgram:
        return "close_that_program";
    case CableTodo::JoinDialout:
        return "join_dialout";
    case CableTodo::ReplugAdapter:
        return "replug_adapter";
    case CableTodo::CheckCable:
        return "check_cable";
    case CableTodo::TakeOff:
        return "take_off";
    case CableTodo::TakeOffOtherRegion:
        return "take_off_other_region";
    case CableTodo::TryAgain:
        return "try_again";
    case CableTodo::PutBackOn:
        return "put_back_on";
    case CableTodo::ReplugAdapterAndRadio:
        return "replug_adapter_and_radio";
    case CableTodo::CheckNoOtherProgram:
        return "check_no_other_program";
    case CableTodo::CheckCableThenRadioAgain:
        return "check_cable_then_radio_again";
    case CableTodo::CheckSeated:
        return "check_seated";
    case CableTodo::StartsOnResume:
        return "starts_on_resume";
    case CableTodo::TakeOffNotUpdated:
        return "take_off_not_updated";
    case CableTodo::StartsWhenLogTakesRecords:
        return "starts_when_log_takes_records";
    }
    return nullptr;
}

constexpr const char* codeName(LastRadio last) {
    switch (last) {
    case LastRadio::None:
        return "none";
    case LastRadio::Completed:
        return "completed";
    case LastRadio::Failed:
        return "failed";
    case LastRadio::OtherRegion:
        return "other_region";
    case LastRadio::NotARadio:
        return "not_a_radio";
    }
    return nullptr;
}

CableView cableView(const SlotStatus& slot, StationHold hold, int rearmAfterMs);
// The view of a cable whose update ended as `end` records it, the radio still
// on, the update failure number `failuresInARow` there: as the station showed
// it then. Reads the log's records of either schema.
CableView endedAttemptView(const AttemptEnd& end, int failuresInARow);

// The one hold shown when several hold at once: a stop first (nothing will
// start again), then the log that takes no record, then a pause.
StationHold stationHold(bool stopping, bool waitingForLog, bool paused);

CableLook cableLook(SlotState state);
// Why a port could not be probed, from why it would not open (none: not there).
PortProblem portProblemOf(const std::optional<PortOpenFailure>& failure);

// How far the running update's write is, 0 to 100: 0 before the write, 100 after.
int writePercent(const SlotStatus& slot);

// Each code's stable English name, for JSON, the bus and the metrics:
// lower case words joined by '_' ("no_signal", "radio_on_paused").
QString cableLookName(CableLook look);
QString cableToneName(CableTone tone);
QString cableStateName(CableState state);
QString stationHoldName(StationHold hold);
QString portProblemName(PortProblem problem);
QString cableTodoName(CableTodo todo);
QString lastRadioName(LastRadio last);

} // namespace rqv5
