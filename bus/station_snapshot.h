#pragma once

#include "link/update_sequence.h"
#include "station/cable_view.h"
#include "station/seating.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace rqv5 {
class Station;
}

namespace rqv5::bus {

// What the station object publishes, as codes and figures: the same for a
// view over the station in its own process and one over the bus, which reads
// it back from the properties. Codes are the enums of station/cable_view.h;
// only the properties carry their English names (toProperties() and back). A
// view words them in its own language.
struct StationSnapshot {
    QString version;
    QString imageLabel;
    QString imageSource; // "built-in" or the file's path
    QString imageCrc32;  // eight lower-case hex digits
    QString imageSha256; // 64 lower-case hex digits
    StationHold hold = StationHold::None;
    bool paused = false;
    int passed = 0;
    int failed = 0;
    int updatesRunning = 0;
    int heldRecords = 0;
    qint64 startedAt = 0; // ms since the epoch (UTC) the totals count from
    QString logPath;
    bool bootBlock = false; // the boot block is written (the access code was given)
    int rearmAfterMs = 0;

    friend bool operator==(const StationSnapshot&, const StationSnapshot&) = default;
};

// One cable as published: its identity and its view as codes and figures.
struct CableSnapshot {
    int index = -1;
    QString device; // empty while the adapter is unplugged
    QString name;   // as logged
    QString shortName;
    QString socket;
    QString adapterSerial;
    CableLook look = CableLook::Waiting;
    CableTone tone = CableTone::Plain;
    // The slot's own state; nullopt for one a newer station told that this
    // program does not know.
    std::optional<SlotState> state = SlotState::Waiting;
    UpdateStep step = UpdateStep::Identify; // the running update's step
    int percent = -1;
    qint64 elapsedMs = 0; // the running or last update's time, as of the last change
    QString outcome;      // the last update's outcome code ("completed", "write_failed", ...); empty: none
    QString diagnosis;    // the last failed update's diagnosis code; "none" otherwise
    bool noFirmware = false;
    bool checkCable = false; // failures in a row here while other cables complete
    int failuresInARow = 0;
    int passed = 0;
    int failed = 0;
    bool radioOn = false;                // a radio answers but is held by the station
    bool restartedTooSoon = false;       // radios here restart slower than the rearm time
    std::optional<SlotState> notUpdated; // the last radio not updated: RegionError, Refused; none
    // The view's own codes.
    CableState viewState = CableState::Waiting; // Unknown: a newer station's state
    CableTodo todo = CableTodo::None;
    LastRadio lastRadio = LastRadio::None;
    PortProblem portProblem = PortProblem::None;
    QString portDetail; // the system's own words for a port that would not open
    QString holder;     // the program holding the port of a cable in use
    qint64 holderPid = 0;
    int tries = 0; // how often a refused packet was sent
    bool tryAnotherCable = false;
    int rearmToSetMs = 0; // radios here restart slower: the rearm time to set
    QList<bool> history;  // the last outcomes, oldest first: true completed

    friend bool operator==(const CableSnapshot&, const CableSnapshot&) = default;
};

StationSnapshot stationSnapshot(const Station& station, const QString& logPath);
CableSnapshot cableSnapshot(const Station& station, int index);

// The properties of the Station1 and Cable1 interfaces, and back: the one
// place codes become their names and names codes again. A value missing or
// of another type reads as the default; a name this program does not know
// (a newer station's) reads as CableState::Unknown for the view's state and
// nullopt for the slot's, else as the default.
QVariantMap toProperties(const StationSnapshot& snapshot);
QVariantMap toProperties(const CableSnapshot& snapshot);
StationSnapshot stationFromProperties(const QVariantMap& properties);
CableSnapshot cableFromProperties(const QVariantMap& properties);

// The same properties as a JSON object, as the site's database keeps a
// bench's, and back by the same rules: a value of another type reads as the
// default, an unknown name as above.
QJsonObject toJson(const QVariantMap& properties);
StationSnapshot stationFromJson(const QJsonObject& json);
CableSnapshot cableFromJson(const QJsonObject& json);

// The entries of `now` that differ from `before`.
QVariantMap changedProperties(const QVariantMap& before, const QVariantMap& now);

} // namespace rqv5::bus
