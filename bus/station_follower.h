#pragma once

#include <QObject>

namespace rqv5 {
class Station;
}

namespace rqv5::bus {

// The one follower of a station's signals, for whatever publishes it (the bus,
// or the feed of a view in the same process): each of the station's changes
// comes out as a change of one cable, a cable added, or a change of the
// station itself (its totals, its hold, its log failing or recovering, its
// end). A publisher that follows this misses none of them.
class StationFollower : public QObject {
    Q_OBJECT
public:
    explicit StationFollower(Station& station, QObject* parent = nullptr);

signals:
    void cableAdded(int index);
    void cableChanged(int index);
    void stationChanged();
};

} // namespace rqv5::bus
