#pragma once

#include "image_swap.h"
#include "station_feed.h"
#include "station_follower.h"

namespace rqv5 {
class Station;
}

namespace rqv5::bus {

// The station in this process as its views see it: the codes and figures the
// bus carries, taken from the station as it tells its changes, and its own
// cable views with their times as of now.
class LocalFeed : public StationFeed {
    Q_OBJECT
public:
    LocalFeed(Station& station, QString logPath, QObject* parent = nullptr);
    ~LocalFeed() override;

    bool isAttached() const override { return true; }
    const StationSnapshot& station() const override { return snapshot_; }
    const QList<CableSnapshot>& cables() const override { return cables_; }
    CableView cableView(int index) const override;
    qint64 countedMs() const override;
    void setPaused(bool paused, Answer answer = {}) override;
    void swapImage(int fd, const QString& name, Answer answer = {}) override;

private:
    void addCables(int index);
    void cableTold(int index);
    void stationTold();

    Station& station_;
    StationFollower follower_;
    QString logPath_;
    StationSnapshot snapshot_;
    QList<CableSnapshot> cables_;
    QList<bool> firstTold_; // whether each cable's first state has been told
    ImageSwap swap_;
};

} // namespace rqv5::bus
