#include "station_feed.h"

namespace rqv5::bus {

StationHold StationFeed::hold() const {
    return station().hold;
}

} // namespace rqv5::bus
