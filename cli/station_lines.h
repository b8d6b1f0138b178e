#pragma once

#include "station/cable_history.h"
#include "station/station.h"

#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace rqv5::cli {

// What a cable's line tells, taken from the station's slot, so that the
// lines themselves are made by pure functions.
struct CableFacts {
    QString name; // short: "USB 1.4.2", or the port's last path component
    SlotState state = SlotState::Waiting;
    QString detail; // the station's own words for the state
    std::optional<PortOpenFailure> portFailure; // while unplugged: why the port would not open
    UpdateStep step = UpdateStep::Identify;
    int percent = 0; // of the write, while updating
    qint64 elapsedMs = 0;
    std::optional<RadioResult> last;
    int failuresInARow = 0; // on this cable, the last outcome included
    bool suspect = false;   // failing while other cables complete: check the cable
    QString noNewRadio;     // "stopping" or "paused" when no new radio is started
};

enum class Tone { Plain, Good, Bad };

// A cable's state as the technician reads it, before it is fitted to a width.
struct CableStatus {
    QString word; // "waiting for a radio", "updating", "completed", "failed", ...
    Tone tone = Tone::Plain;
    QString progress; // "write  45%  0:12" while updating; the time of the last update
    bool writing = false;
    QString advice; // what happened and what to do, in a sentence
};

CableStatus cableStatus(const CableFacts& facts);

// The short name of one cable's name seen alone (a record of the log):
// "/dev/ttyUSB0 (USB 1.4.2)" is "USB 1.4.2", a by-id link its serial number.
QString cableShortName(const QString& name);
// `text` in `width` characters at most, its middle given up for "…".
QString elideMiddle(const QString& text, int width);
// `text` between the escape codes of its tone; as it is without colour.
QString painted(const QString& text, Tone tone, bool colour);
// Colour on `stream`: a terminal, and NO_COLOR unset or empty.
bool colourWanted(std::FILE* stream);

// How a block of cable lines is laid out in `columns`.
struct LineLayout {
    int columns = 80;
    int nameWidth = 8;
    int barWidth = 0; // 0: no bar
    bool colour = false;
};
LineLayout layoutFor(const QList<CableFacts>& cables, int columns, bool colour);
// A cable's rows: its name, state and progress in the first (the name's middle
// cut to make them fit), its advice after them when it fits there, else below,
// wrapped between words.
QStringList cableRows(const CableFacts& facts, const LineLayout& layout);
// A cable's event as a plain line: "USB 1.4.2: failed (2.0 s): the radio ...".
QString plainLine(const CableFacts& facts);

// The totals and what holds for every cable, as parts of the totals line.
struct TotalsFacts {
    StationTotals totals;
    std::uint32_t crc32 = 0;
    bool bootBlock = false;
    bool wrongAccessCode = false;
    QString noNewRadio; // "stopping", "waiting for the log", "paused" or empty
    QString logWait;    // "waiting for the log: 2 records held" while the log takes no record
};
QStringList totalsParts(const TotalsFacts& facts);
// `parts` joined by two blanks in rows of `columns` at most (0: one row).
QStringList packParts(const QStringList& parts, int columns);

// "left without working firmware: USB 1.4.2, USB 1.4.3 — put each back on to
// update it", or nothing when every radio stopped has its firmware.
QString withoutFirmwareText(const QList<CableFacts>& cables);

// Each cable's outcomes as they come, and the cables to check.
class CableWatch {
public:
    // Takes in the slot's state; the slots that are to be checked from now on.
    QList<int> observe(int index, const SlotStatus& slot);
    int failuresInARow(int index) const;
    bool suspect(int index) const { return histories_.suspect(index); }

private:
    CableHistories histories_;
    QList<int> updates_;
};

// The facts of `slot` at `index`.
CableFacts cableFacts(const Station& station, int index, const CableWatch& watch);
TotalsFacts totalsFacts(const Station& station, bool wrongAccessCode);

} // namespace rqv5::cli
