#pragma once

#include "bus_names.h"
#include "station/cable_view.h"
#include "station_snapshot.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace rqv5::bus {

// What a call the station refused came to: the error, its name on the bus
// and its text, in English. A view decides by the error; the name is kept as
// the reply gave it, for an Other to be printed by.
struct CallError {
    CallError(BusError error, QString message);
    // As a reply named it.
    CallError(const QString& name, QString message);

    BusError error;
    QString name;
    QString message;
};

// A station as a view sees it (a terminal's lines, a window's tiles) and what
// the view may ask of it, the same whether the station runs in this process
// (LocalFeed) or elsewhere on a bus (RemoteStation), so that a view has one
// code path. Everything is codes and figures; the view words them in its own
// language (station/cable_words.h). Nothing here blocks: an answer comes
// through the event loop, also for a station in this process.
class StationFeed : public QObject {
    Q_OBJECT
public:
    using Answer = std::function<void(const std::optional<CallError>&)>;

    using QObject::QObject;
    ~StationFeed() override = default;

    // The station is there to be shown: always, for one in this process; for
    // one on a bus, from its properties read until its name goes.
    virtual bool isAttached() const = 0;
    virtual const StationSnapshot& station() const = 0;
    virtual const QList<CableSnapshot>& cables() const = 0;
    // What cable `index` shows now, its running update's time as of now.
    virtual CableView cableView(int index) const = 0;
    // How long the totals have counted, for the radios per hour.
    virtual qint64 countedMs() const = 0;

    // Why no new radio starts now, if any.
    StationHold hold() const;

    virtual void setPaused(bool paused, Answer answer = {}) = 0;
    // Hands the open file `fd` (its name tells its format) to the station,
    // which checks it and writes it from the next update on. The descriptor
    // is the caller's: it may be closed once this returns.
    virtual void swapImage(int fd, const QString& name, Answer answer = {}) = 0;

signals:
    // The station is there to be shown, everything read anew.
    void attached();
    // The station has gone (stopped, or its bus went): the view waits.
    void detached();
    void stationChanged();
    void cableAdded(int index);
    void cableChanged(int index);
};

} // namespace rqv5::bus
