#include "station_feed.h"

#include "remote_view.h"

namespace rqv5::bus {

StationHold StationFeed::hold() const {
    return holdOf(station().hold);
}

} // namespace rqv5::bus
