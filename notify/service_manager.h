#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

namespace rqv5 {

// The one client of systemd's notification protocol, for the station and the
// shipper alike: datagrams of "KEY=value" lines (READY=1, STATUS=..., WATCHDOG=1,
// STOPPING=1) sent to the socket NOTIFY_SOCKET names, a path or "@name" in the
// abstract namespace. Without NOTIFY_SOCKET (run by hand) nothing is sent.
class ServiceManager {
public:
    explicit ServiceManager(
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    ~ServiceManager();
    ServiceManager(const ServiceManager&) = delete;
    ServiceManager& operator=(const ServiceManager&) = delete;

    bool active() const { return fd_ >= 0; }
    // The watchdog's period asked for (WatchdogSec=), in microseconds, when it
    // is meant for this process (WATCHDOG_PID); 0: none.
    qint64 watchdogUsec() const { return watchdogUsec_; }

    // A manager that is gone or busy must not hold up the program: the send
    // is not waited for, and a failure only loses that one message.
    void send(const QByteArray& message) const;

private:
    int fd_ = -1;
    QByteArray address_; // the socket's name as sockaddr_un takes it
    qint64 watchdogUsec_ = 0;
};

} // namespace rqv5
