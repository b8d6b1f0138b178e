#include "local_feed.h"

#include "station/station.h"

namespace rqv5::bus {

LocalFeed::LocalFeed(Station& station, QString logPath, QObject* parent)
    : StationFeed(parent), station_(station), follower_(station), logPath_(std::move(logPath)),
      swap_(station) {
    snapshot_ = stationSnapshot(station_, logPath_);
    for (int i = 0; i < station_.slotList().size(); ++i) {
        cables_ << cableSnapshot(station_, i);
        firstTold_ << true;
    }
    connect(&follower_, &StationFollower::cableAdded, this, &LocalFeed::addCables);
    connect(&follower_, &StationFollower::cableChanged, this, &LocalFeed::cableTold);
    connect(&follower_, &StationFollower::stationChanged, this, &LocalFeed::stationTold);
}

LocalFeed::~LocalFeed() = default;

CableView LocalFeed::cableView(int index) const {
    return station_.view(index);
}

qint64 LocalFeed::countedMs() const {
    const QElapsedTimer& since = station_.totals().since;
    return since.isValid() ? since.elapsed() : 0;
}

void LocalFeed::addCables(int index) {
    if (index < 0 || index >= station_.slotList().size())
        return;
    stationTold();
    while (cables_.size() <= index) {
        const int added = int(cables_.size());
        cables_ << cableSnapshot(station_, added);
        firstTold_ << false;
        emit cableAdded(added);
    }
}

// A cable's whole view changes at once: the station, its totals and its hold
// with it (an update begun or ended counts in them). The first state a cable's
// probe finds is told even when it is the one the cable was added with: a
// view shows a cable's state from then on.
void LocalFeed::cableTold(int index) {
    if (index < 0 || index >= station_.slotList().size())
        return;
    addCables(index);
    CableSnapshot now = cableSnapshot(station_, index);
    if (now == cables_.at(index) && firstTold_.at(index))
        return;
    firstTold_[index] = true;
    cables_[index] = std::move(now);
    emit cableChanged(index);
}

void LocalFeed::stationTold() {
    StationSnapshot now = stationSnapshot(station_, logPath_);
    if (now == snapshot_)
        return;
    snapshot_ = std::move(now);
    emit stationChanged();
}

void LocalFeed::setPaused(bool paused, Answer answer) {
    station_.setPaused(paused);
    stationTold();
    if (answer)
        answer(std::nullopt);
}

void LocalFeed::swapImage(int fd, const QString& name, Answer answer) {
    swap_.swap(fd, name, [this, answer = std::move(answer)](const std::optional<CallError>& refused) {
        stationTold();
        if (answer)
            answer(refused);
    });
}

} // namespace rqv5::bus
