#pragma once

#include "bus/remote_view.h"
#include "bus/station_feed.h"

#include <QVariantMap>

namespace rqv5::test {

// A station as a view reads it back from the bus's properties, with no bus:
// one cable, its properties as given (a newer station's names among them).
class ReceivedFeed : public bus::StationFeed {
public:
    explicit ReceivedFeed(const QVariantMap& cable) {
        station_.imageSource = QStringLiteral("built-in");
        station_.imageCrc32 = QStringLiteral("1a2b3c4d");
        cables_ << bus::cableFromProperties(cable);
    }

    // A waiting cable's properties with its view's state named `state`.
    static QVariantMap cableNamed(const QString& state) {
        bus::CableSnapshot cable;
        cable.index = 0;
        cable.name = QStringLiteral("/dev/ttyUSB0");
        cable.shortName = QStringLiteral("USB0");
        cable.socket = QStringLiteral("USB0");
        QVariantMap properties = bus::toProperties(cable);
        properties.insert(QStringLiteral("ViewState"), state);
        return properties;
    }

    bool isAttached() const override { return true; }
    const bus::StationSnapshot& station() const override { return station_; }
    const QList<bus::CableSnapshot>& cables() const override { return cables_; }
    CableView cableView(int index) const override {
        return bus::remoteCableView(cables_.at(index), station_);
    }
    qint64 countedMs() const override { return 0; }
    void setPaused(bool, Answer answer = {}) override {
        if (answer)
            answer(std::nullopt);
    }
    void swapImage(int, const QString&, Answer answer = {}) override {
        if (answer)
            answer(std::nullopt);
    }

private:
    bus::StationSnapshot station_;
    QList<bus::CableSnapshot> cables_;
};

} // namespace rqv5::test
