#pragma once

#include "station/cable_view.h"
#include "station_snapshot.h"

namespace rqv5::bus {

// What a cable published on the bus shows, read back from the codes and
// figures the bus carries: the station's own CableView, which the viewer
// words in its own language (station/cable_words.h).
CableView remoteCableView(const CableSnapshot& cable, const StationSnapshot& station);

} // namespace rqv5::bus
