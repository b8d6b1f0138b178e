#pragma once

#include "bus/station_feed.h"
#include "station/station.h"

#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace rqv5::cli {

// What a cable's line tells: its short name, what the station shows of it,
// and the running update's step and time, so that the lines themselves are
// made by pure functions.
struct CableFacts {
    QString name; // short: "USB 1.4.2", or the port's last path component
    CableView view;
    UpdateStep step = UpdateStep::Identify;
    qint64 elapsedMs = 0;        // of the running update
    double lastSeconds = -1;     // how long the ended update took; -1: none has ended here
    bool leftNoFirmware = false; // an update stopped here left the radio without working firmware
};

using Tone = CableTone;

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
    qint64 countedMs = 0; // how long the totals have counted
    std::uint32_t crc32 = 0;
    bool bootBlock = false;
    bool wrongAccessCode = false;
    StationHold hold = StationHold::None;
    int heldRecords = 0; // end records held while the log takes no record
};
QStringList totalsParts(const TotalsFacts& facts);
// `parts` joined by two blanks in rows of `columns` at most (0: one row).
QStringList packParts(const QStringList& parts, int columns);

// "left without working firmware: USB 1.4.2, USB 1.4.3 — put each back on to
// update it", or nothing when every radio stopped has its firmware.
QString withoutFirmwareText(const QList<CableFacts>& cables);

// The facts of the cable at `index` as the feed tells them, its running
// update's time as of now.
CableFacts cableFacts(const bus::StationFeed& feed, int index);
TotalsFacts totalsFacts(const bus::StationFeed& feed, bool wrongAccessCode);

} // namespace rqv5::cli
