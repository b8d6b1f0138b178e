#pragma once

#include "cable_view.h"
#include "station.h"

#include <QDateTime>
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

// An update that never ended (the program was stopped or the power failed):
// the radio may have no working firmware, and what to do.
QString unfinishedText();
// The same on a cable where it began at `began`: "An update begun here at
// 14:03 never ended. The program stopped ...", as sentences.
QString unfinishedSinceText(const QDateTime& began);
// A failure's cause from the log's codes: the failed step's name and the
// diagnosis code's name ("unfinished" for an update that never ended).
QString causeText(const QString& stepName, const QString& codeName);

// The station waits for the log: "waiting for the log", with the records it
// holds said when there are any.
QString logWaitText(int heldRecords);
// The hold as a part of a line: "paused: no new radio", the log's wait with
// its held records; empty for none.
QString holdText(StationHold hold, int heldRecords);

// The cables an abandoned update left without working firmware, named, and
// what to do: "left without working firmware: A3 — put it back on to update
// it"; empty for none.
QString withoutFirmwareText(const QStringList& cables);

// How a terminal names a cable the first time: "cable A3" where its name is
// where it is, else "cable A3: /dev/ttyUSB0".
QString cableHeading(const QString& name, const QString& where);
// What the terminal shows for no cable yet, in the live block and as the
// plain stream's first line.
QString noCableYetText();
QString noCableYetLine();
// The last line of a block too tall for the terminal: "... and 3 more cables".
QString moreCablesText(int more);

// A cable's line in `log --follow`, after the time: the cable's name, then what
// the record tells. An update begun ("A3  updating: leave the radio on"), a
// radio refused, seen again too soon after its update, an update that never
// ended, and one that ended, worded as the station showed the cable, with the
// seconds it took.
QString followStartText(const QString& cable);
QString followRefusedText(const QString& cable, const CableView& view);
QString followTooSoonText(const QString& cable);
QString followUnfinishedText(const QString& cable);
QString followEndedText(const QString& cable, const CableView& view, double seconds);

// A tile's row of outcome dots explained, for its last `count` radios.
QString historyTipText(int count);
// Why closing the window now is asked first, naming the cables being updated.
QString closeWhileUpdatingText(const QStringList& cables);
// An update the log holds as begun and never ended, found as the program
// starts: on `cable` (`device`) at `time`, still running in another run of the
// program or left unfinished; then that its end is now logged.
QString unfinishedFoundText(const QString& cable, const QString& device, const QString& time,
                            bool stillRunning);
QString unfinishedLoggedText();

// A cable's counts, as its tile shows them: "passed 3 · failed 1".
QString cableCountsText(const CableView& view);

// The station's totals, as each front lays them out: the window's line
// ("Passed 12   Failed 1   Yield 92 %   40.0 radios/hour"), the terminal's
// parts ("passed 12", "failed 1", "yield 92 %"; the rate on its own, "40.0
// radios/h") and the service's status ("2 updating, 12 completed, 1 failed,
// 4 cables", in English as systemd shows it to whoever asks).
QString windowTotalsText(const StationTotals& totals);
// The window's line for totals counted over `elapsedMs`, as a view over the
// bus has them (the station's clock is not its own).
QString windowTotalsText(const StationTotals& totals, qint64 elapsedMs);
QStringList totalsLineParts(const StationTotals& totals);
QString perHourPart(const StationTotals& totals);
QString serviceTotalsText(const StationTotals& totals, int updating, int cables);

// The rate part for totals counted over `elapsedMs`, as a view over the bus
// has them (the station's clock is not its own).
QString perHourPart(const StationTotals& totals, qint64 elapsedMs);

// A tile's words for a cable's update: its running step or the write's
// progress with the time ("write 45 % · 00:12"), and an ended one's time with
// the image it wrote ("in 01:05 · CRC-32 1a2b3c4d").
QString tileProgressText(const CableView& view);
QString tileCompletedText(qint64 elapsedMs, std::optional<std::uint32_t> crc32);
// A rule's words as a tile's sentence: its first letter capitalised.
QString sentence(QString text);
// "01:05": minutes and seconds.
QString minutesText(qint64 seconds);

} // namespace rqv5
