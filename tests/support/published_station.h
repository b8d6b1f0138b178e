#pragma once

// A station over simulated cables given as ports (virtual_station.h),
// published on a bus of the test's own (private_bus.h), and calls to it that
// keep this thread's event loop turning, as the station answering them runs
// on this thread.

#include "bus/bus_names.h"
#include "bus/station_bus.h"
#include "virtual_station.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDeadlineTimer>
#include <memory>

namespace rqv5::test {

// A station on `cables` cables given as ports (/dev/ttyUSB0, ...), published
// on `connection`'s bus; `published` is empty when it could not be.
struct PublishedStation {
    VirtualStation v;
    std::unique_ptr<bus::StationBus> published;

    explicit PublishedStation(QDBusConnection connection, int cables = 2) {
        QStringList ports;
        for (int i = 0; i < cables; ++i)
            ports << v.addCable(QStringLiteral("/dev/ttyUSB%1").arg(i)).socket;
        if (!v.start(VirtualStation::portsConfig(ports)))
            return;
        published =
            std::make_unique<bus::StationBus>(*v.station, v.dir.filePath(QStringLiteral("updates.jsonl")));
        if (!published->publish(connection))
            published.reset();
    }
    Station& station() { return *v.station; }
};

inline QDBusMessage stationCall(const QString& member, const QVariantList& arguments = {},
                                const QString& interface = bus::StationInterface,
                                const QString& path = bus::StationPath) {
    QDBusMessage call = QDBusMessage::createMethodCall(bus::ServiceName, path, interface, member);
    call.setArguments(arguments);
    return call;
}

// The answer to `call`, the event loop turning meanwhile.
inline QDBusMessage answered(const QDBusConnection& connection, const QDBusMessage& call) {
    QDBusPendingCallWatcher watcher(connection.asyncCall(call, 30000));
    QDeadlineTimer deadline(60000);
    while (!watcher.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return watcher.reply();
}

} // namespace rqv5::test
