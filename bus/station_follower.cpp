/*
 * Forwards a Station's signals onto three coarser ones: slot additions and changes and flagged
 * cables become cable signals, while update ends, hold changes, log failure and recovery, and
 * finishing all become stationChanged.
 */
#include "station_follower.h"

#include "station/station.h"

namespace rqv5::bus {

StationFollower::StationFollower(Station& station, QObject* parent) : QObject(parent) {
    connect(&station, &Station::slotAdded, this, &StationFollower::cableAdded);
    connect(&station, &Station::slotChanged, this, &StationFollower::cableChanged);
    // A flagged cable goes out as an ordinary cable change.
    connect(&station, &Station::cableFlagged, this, &StationFollower::cableChanged);
    connect(&station, &Station::updateEnded, this, &StationFollower::stationChanged);
    connect(&station, &Station::holdChanged, this, &StationFollower::stationChanged);
    connect(&station, &Station::logFailed, this, &StationFollower::stationChanged);
    connect(&station, &Station::logRecovered, this, &StationFollower::stationChanged);
    connect(&station, &Station::finished, this, &StationFollower::stationChanged);
}

} // namespace rqv5::bus
