#pragma once

#include "record/log_reader.h"
#include "station/slot_worker.h"
#include "tile_look.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace rqv5 {

// What the window remembers of a cable beyond the station's slot: the image
// its update writes, the latest radio that was not updated, a failure not yet
// looked at, and an update of an earlier run that never ended.
struct TileNotes {
    std::optional<std::uint32_t> crc32; // the image of the running or latest update
    QString notUpdated;                 // "Region error (...)": the latest radio, not updated
    bool attention = false;             // a failure nobody has looked at yet
    int failuresSeen = 0;
    std::optional<UnfinishedAttempt> unfinished;
    int updatesSeen = 0;     // outcomes taken into the cable's history
    QList<bool> outcomes;    // the cable's last outcomes, oldest first: completed or not
    int failuresInARow = 0;  // failed updates since the last completed one
    bool checkCable = false; // failures in a row while other cables complete
    int rearmAfterMs = 0;    // the station's rearm time, for a cable whose radios restart slower
};

// Whether the station starts new radios: it does, it is paused, or it is stopping.
enum class StationHold { None, Paused, Stopping, WaitingForLog };

// A tile's words, a function of its slot, the window's notes and the hold.
struct TileText {
    TileLook look = TileLook::Waiting;
    QString state;
    QString detail;
    QString hint;
    int percent = -1; // the write's progress while updating, else -1
};
TileText tileText(const SlotStatus& slot, const TileNotes& notes, StationHold hold);

// A rule's words as a tile's sentence: its first letter capitalised.
QString sentence(QString text);
// "01:05": minutes and seconds.
QString minutesText(qint64 seconds);
// A CRC-32 as the log and the sheets write it: eight hexadecimal digits.
QString crcText(std::uint32_t crc);

} // namespace rqv5
