/*
 * Builds refusal errors from a BusError or a reply's error name, and reads the station's hold from
 * its current snapshot.
 */
#include "station_feed.h"

namespace rqv5::bus {

CallError::CallError(BusError error, QString message)
    : error(error), name(busErrorName(error)), message(std::move(message)) {}

CallError::CallError(const QString& name, QString message)
    : error(busErrorFromName(name)), name(name), message(std::move(message)) {}

StationHold StationFeed::hold() const {
    return station().hold;
}

} // namespace rqv5::bus
