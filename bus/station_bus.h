#pragma once

#include "image_swap.h"
#include "station_follower.h"
#include "station_snapshot.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QList>
#include <QSet>
#include <QTimer>
#include <string_view>

namespace rqv5 {
class Station;
}

namespace rqv5::bus {

// The station published on a bus: the station object (Station1 and the
// ObjectManager of its cables) and one object per cable (Cable1), under
// StationPath. Properties change by PropertiesChanged: a change after a quiet
// while at once, then gathered until FlushMs after the last, so that a
// cable's progress costs at most ten signals a second whatever the station
// does. A call is answered once checked against the introspection of the
// object it is sent to (call_check.h), or refused there. Nothing here waits
// for a client: replies and signals are queued by the bus, a file handed over
// is read on a thread of its own, bounded in size and time.
//
// Threads: the station's.
class StationBus : public QDBusVirtualObject {
    Q_OBJECT
public:
    static constexpr int FlushMs = 100;
    static constexpr int ReadTimeoutMs = ImageSwap::ReadTimeoutMs;

    StationBus(Station& station, QString logPath, QObject* parent = nullptr);
    ~StationBus() override;

    // Registers the objects and then the name. False, with why in `error`,
    // when the name is another's (another station runs) or the bus refused.
    bool publish(const QDBusConnection& connection, QString* error = nullptr);
    // Sends what changed now rather than at the end of the interval.
    void flush();

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    // What answers a method: each one a call may reach (call_check.h) has
    // one, held to the introspection while compiling. A call reaches its
    // answer checked.
    struct Answer {
        std::string_view interface;
        std::string_view member;
        void (StationBus::*answer)(const QDBusMessage& message);
    };
    static constexpr auto answers();

    void cableAdded(int index);
    void cableChanged(int index);
    void stationChanged();
    void get(const QDBusMessage& message);
    void getAll(const QDBusMessage& message);
    void managedObjects(const QDBusMessage& message);
    void pause(const QDBusMessage& message);
    void resume(const QDBusMessage& message);
    void setPaused(const QDBusMessage& message, bool paused);
    void swapImage(const QDBusMessage& message);
    const QVariantMap& sent(const QString& path) const; // what was last told of the object
    QVariantMap current(int cable) const;               // -1: the station
    void reply(const QDBusMessage& message, const QVariantList& arguments = {});
    void refuse(const QDBusMessage& message, const CallError& refusal);
    void signal(const QString& path, const QString& interface, const QString& member,
                const QVariantList& arguments);

    Station& station_;
    StationFollower follower_;
    QString logPath_;
    QDBusConnection connection_{QString()};
    bool published_ = false;
    QVariantMap stationSent_;
    QList<QVariantMap> cablesSent_;
    bool stationDirty_ = false;
    QSet<int> cablesDirty_;
    QTimer flush_;
    QElapsedTimer sinceFlush_; // since the last flush
    QTimer look_;              // what changes without a signal from the station (records held, the rate)
    ImageSwap swap_;
};

} // namespace rqv5::bus
