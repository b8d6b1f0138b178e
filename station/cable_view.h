#pragma once

#include "slot_worker.h"

#include <QString>

namespace rqv5 {

// Whether the station starts new radios now.
enum class StationHold { None, Paused, Stopping, WaitingForLog };

// The kind of state a cable is in, as every front marks it beside its words
// (a colour, an icon).
enum class CableLook { Unplugged, NoSignal, Waiting, Updating, Completed, Failed, NotUpdated };

enum class CableTone { Plain, Good, Bad };

// What a cable shows, decided once for every front from the cable's status
// (its history included) and the station's hold. The words are the station's
// own, in lower case; a front sets them as a sentence where they stand alone,
// and lays them out as it likes, but says nothing of its own about a cable.
struct CableView {
    CableLook look = CableLook::Waiting;
    CableTone tone = CableTone::Plain;
    // "waiting for a radio", "radio on, paused", "updating", "completed",
    // "failed", "wrong region", ...: short enough for a narrow terminal.
    QString state;
    // How the ended update came out, as the program words it: "Completed.",
    // "Write failed.", "Interrupted." (in the user's language; the log keeps
    // the English); empty while no update has ended here.
    QString outcome;
    QString what;            // what happened: "the radio refused to store its firmware (10 tries)"
    QString action;          // what to do: "take it off and put it back to try again"
    bool noFirmware = false; // the radio here was left without working firmware
    // "check this cable: 3 failed in a row while other cables completed";
    // empty while the cable is not to be checked.
    QString flag;
    // Once the radio is off: what the cable's latest radio came to.
    QString lastRadio;
    // Radios here restart slower than the rearm time, with the time to set.
    QString note;
    int percent = -1; // the write's progress while updating, else -1

    // What happened, the lost firmware said with it.
    QString happened() const;
    // What to do, the lost firmware said first: "the radio has no working
    // firmware; take it off and put it back to try again".
    QString todo() const;
    // What happened and what to do in one sentence, the flag first:
    // "check this cable: ...; the radio refused ...: the radio has no working
    // firmware; take it off and put it back to try again".
    QString advice() const;
};

CableView cableView(const SlotStatus& slot, StationHold hold, int rearmAfterMs);

CableLook cableLook(SlotState state);

// Why no new radio starts: "paused", "stopping", "waiting for the log"; empty
// for none.
QString holdWord(StationHold hold);

// How far the running update's write is, 0 to 100: 0 before the write, 100 after.
int writePercent(const SlotStatus& slot);

} // namespace rqv5
