#pragma once

#include "cable_view.h"

#include <QString>

namespace rqv5 {

// A cable's view (cable_view.h) in the viewer's language: the one place where
// sentences about a cable are made. Each front lays the words out as it likes
// (a tile, a terminal line, a report) and adds none of its own. The words are
// in lower case; a front sets them as a sentence where they stand alone.

// Why no new radio starts: "paused", "stopping", "waiting for the log"; empty
// for none.
QString holdWord(StationHold hold);
// The state's word, short enough for a narrow terminal: "waiting for a radio",
// "radio on, paused", "paused: no new radio", "updating", "failed", ...
QString stateWord(const CableView& view);
// How an update ended, as the program words it: "Completed.", "Write failed.",
// "Interrupted.".
QString outcomeWord(RadioOutcome outcome);
// What happened: "the radio refused to store its firmware (10 tries)".
QString whatText(const CableView& view);
// What happened, the lost firmware said with it.
QString happenedText(const CableView& view);
// What to do, the lost firmware said first: "the radio has no working
// firmware; take it off and put it back to try again".
QString todoText(const CableView& view);
// "check this cable: 3 failed in a row while other cables completed"; empty
// while the cable is not to be checked.
QString flagText(const CableView& view);
// What happened and what to do in one sentence, the flag first.
QString adviceText(const CableView& view);
// Once the radio is off: "last radio: completed in 46.0 s"; empty for none.
QString lastRadioText(const CableView& view);
// Radios here restart slower than the rearm time, with the time to set; empty
// while that was not seen.
QString slowRestartText(const CableView& view);

} // namespace rqv5
