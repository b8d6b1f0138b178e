#pragma once

#include "station/cable_view.h"
#include "station_snapshot.h"

namespace rqv5::bus {

// What a cable published on the bus shows, read back from the codes and
// figures the bus carries: the station's own CableView, which the viewer
// words in its own language (station/cable_words.h).
CableView remoteCableView(const CableSnapshot& cable, const StationSnapshot& station);

// The cable's status as far as the bus tells it, for a front that lays a
// status out (a tile): identity, state, step, progress, the last result.
SlotStatus remoteSlotStatus(const CableSnapshot& cable);

// The station's hold from its code; None for a code not known.
StationHold holdOf(const QString& code);

} // namespace rqv5::bus
