#pragma once

#include "record/log_reader.h"
#include "station/cable_view.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace rqv5 {

// What the window adds to what the station shows of a cable: the image its
// update writes, a failure not yet looked at, and an update of an earlier run
// that never ended.
struct TileNotes {
    std::optional<std::uint32_t> crc32; // the image of the running or latest update
    bool attention = false;             // a failure nobody has looked at yet
    std::optional<UnfinishedAttempt> unfinished;
    int rearmAfterMs = 0; // the station's rearm time, for a cable whose radios restart slower
};

// Who a tile is: the cable's names, its device and socket, its last outcomes
// (oldest first, true completed).
struct TileCable {
    QString shortName;
    QString name;
    QString device;
    QString socket;
    QList<bool> outcomes;
};

// A tile's words: the station's view of the cable laid out as a tile's
// heading, its detail (what happened, or the update's progress) and its hint
// (what to do, and what else there is to know), from the cable's view alone,
// as the station in this process and a view over the bus have it. The station
// window's tiles and the site's page show a cable in these same words.
struct TileText {
    CableLook look = CableLook::Waiting;
    QString state;
    QString detail;
    QString hint;
    QString counts;   // "passed 3 · failed 1"
    int percent = -1; // the write's progress while updating, else -1
};
TileText tileText(const CableView& view, const TileNotes& notes);

} // namespace rqv5
