#pragma once

#include "station_feed.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <functional>
#include <optional>

class QDBusServiceWatcher;

namespace rqv5::bus {

// A station on a bus as a view sees it: the station object's and each
// cable's properties, kept as the PropertiesChanged signals tell them. When
// the station's name goes away the view is told (detached) and waits; when it
// comes back, the view is told again (attached), with everything read anew.
// Nothing here blocks: every call is answered through the event loop.
class RemoteStation : public StationFeed {
    Q_OBJECT
public:
    using CallError = bus::CallError;

    explicit RemoteStation(const QDBusConnection& connection, QObject* parent = nullptr);
    ~RemoteStation() override;

    // The bus a station runs on now: the user's session bus first, then the
    // system bus. Nullopt when none runs (or no bus is there).
    static std::optional<QDBusConnection> findRunning();

    bool isAttached() const override { return attached_; }
    const StationSnapshot& station() const override { return station_; }
    const QList<CableSnapshot>& cables() const override { return cables_; }
    // The time the station told is as of its latest change of the cable: a
    // running update's goes on from there.
    CableView cableView(int index) const override;
    qint64 countedMs() const override;
    QDBusConnection connection() const { return connection_; }

    void setPaused(bool paused, Answer answer = {}) override;
    void swapImage(int fd, const QString& name, Answer answer = {}) override;

private slots:
    void onProperties(const QDBusMessage& message);
    void onInterfacesAdded(const QDBusMessage& message);

private:
    void attach();
    void detach();
    void readAll();
    void setCable(int index, const QVariantMap& properties, bool whole);
    void call(const QString& member, const QVariantList& arguments, Answer answer);

    QDBusConnection connection_;
    QDBusServiceWatcher* watcher_ = nullptr;
    bool attached_ = false;
    int generation_ = 0;    // what is read belongs to one attachment
    int watchedCables_ = 0; // the cables whose changes are listened to
    StationSnapshot station_;
    QVariantMap stationProperties_;
    QList<QVariantMap> cableProperties_;
    QList<CableSnapshot> cables_;
    QList<QElapsedTimer> told_; // since each cable's latest change was told
};

} // namespace rqv5::bus
