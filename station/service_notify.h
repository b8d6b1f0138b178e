#pragma once

#include "notify/service_manager.h"
#include "notify/watchdog.h"

#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QTimer>

namespace rqv5 {

class Station;

// One line for a service manager's status: "3 updating, 41 completed,
// 2 failed, 16 cables", and why no new radio starts when none does.
QString stationStatusText(const Station& station);

// Tells a service manager how the station is, through systemd's notification
// protocol: datagrams of "KEY=value" lines sent to the socket named by
// NOTIFY_SOCKET (a path, or "@name" in the abstract namespace). READY=1 once
// the cables are watched, STATUS= kept current, STOPPING=1 when it stops, and
// WATCHDOG=1 at half the period WATCHDOG_USEC asks for.
//
// The watchdog is pinged from the station's own thread, so it stops when that
// thread no longer turns (a deadlock, an endless loop) and the manager
// restarts the program. A single cable whose thread hangs in a driver is no
// reason to kill the updates under way on the others: it shows on its line.
//
// Without NOTIFY_SOCKET nothing is sent and nothing runs.
class ServiceNotifier : public QObject {
    Q_OBJECT
public:
    explicit ServiceNotifier(
        const Station& station,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
        QObject* parent = nullptr);
    ~ServiceNotifier() override;

    bool active() const { return manager_.active(); }
    // The watchdog period asked for, in microseconds; 0: none.
    qint64 watchdogUsec() const { return manager_.watchdogUsec(); }
    // How often the watchdog is fed once ready: twice in its period, so that a
    // late turn of the event loop never lets the period pass; 0: not fed.
    int watchdogPingMs() const { return watchdog_.intervalMs(); }
    // The station is started and its cables watched.
    void ready();
    // Said after the status from now on: how a stop went ("the stop's grace
    // time (75 s) ran out: 2 updates abandoned"), so that `systemctl status`
    // still shows it once the station has ended.
    void addNote(const QString& note);

private:
    void send(const QByteArray& message) { manager_.send(message); }
    void tellStatus();

    const Station& station_;
    ServiceManager manager_;
    Watchdog watchdog_{manager_};
    QString status_; // as last sent
    QString note_;
    bool stopping_ = false;
};

} // namespace rqv5
