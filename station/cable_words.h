#pragma once

#include "advice.h"
#include "cable_view.h"
#include "port_holders.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace rqv5 {

// A cable in the viewer's language: the one place where sentences about a
// cable, its radio and its port are made, from the cable's view (cable_view.h)
// and from the facts of a failed update (advice.h). Each front lays the words
// out as it likes (a tile, a terminal line, a report) and adds none of its
// own. The words are in lower case; a front sets them as a sentence where they
// stand alone. The station's words about itself are in station_words.h.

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

// A failed update told to the technician: what happened, in plain words, and
// what to do about it. The protocol's own detail stays in the log.
struct Advice {
    QString what;            // "the radio refused to store its firmware (10 tries)"
    QString action;          // "take it off and put it back to try again"
    bool noFirmware = false; // the radio was left without working firmware

    // "what: action", with the firmware lost said between them.
    QString text() const;
    friend bool operator==(const Advice&, const Advice&) = default;
};

// What happened in a failed update: "the radio stopped answering during the erase".
QString failureWhat(const FailureFacts& facts);

// What to do, in words: "take it off and put it back to try again"; empty for
// None. `tryAnotherCable` adds "; if it fails again, try another cable".
QString todoWords(CableTodo todo);
QString todoWords(CableTodo todo, bool tryAnotherCable);

// Why a cable's port could not be probed, in words ("the port would not open
// (%1)" quotes `detail`).
QString unpluggedWhat(PortProblem problem, const QString& detail);
// A cable that returns nothing to a probe, not even its own echo.
Advice noSignalAdvice();
// A radio for another region is on the cable.
Advice otherRegionAdvice();
// What is on the cable answered what no RQ-V5 answers.
Advice notARadioAdvice();
// "held by ModemManager (pid 812): stop it or add the rule"; what is likely
// for a likely holder; the words for a port held by a program not seen when
// `holders` is empty.
QString heldText(const QList<PortHolder>& holders);

// "the radio has no working firmware".
QString noFirmwareText();
// An update that never ended (the program was stopped or the power failed):
// the radio may have no working firmware, and is put back on.
Advice unfinishedAdvice();
// "check this cable: 3 failed in a row while other cables completed".
QString checkCableText(int failuresInARow);

// "radios here may restart slower than the rearm time (3 s) and be updated
// twice: set --rearm-after 8".
QString restartedTooSoonText(int rearmAfterMs);

// An update that never ended (the program was stopped or the power failed):
// the radio may have no working firmware, and what to do.
QString unfinishedText();
// The same on a cable where it began at `began`: "An update begun here at
// 14:03 never ended. The program stopped ...", as sentences.
QString unfinishedSinceText(const QDateTime& began);
// A failure's cause from the log's codes: the failed step's name and the
// diagnosis code's name ("unfinished" for an update that never ended).
QString causeText(const QString& stepName, const QString& codeName);

// How a terminal names a cable the first time: "cable A3" where its name is
// where it is, else "cable A3: /dev/ttyUSB0".
QString cableHeading(const QString& name, const QString& where);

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
// A cable's counts, as its tile shows them: "passed 3 · failed 1".
QString cableCountsText(const CableView& view);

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
