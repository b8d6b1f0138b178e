#pragma once

#include "service_manager.h"

#include <QObject>
#include <QTimer>
#include <chrono>

namespace rqv5 {

// How often a watchdog of `usec` microseconds (WatchdogSec=) is fed: twice a
// period, so that one late turn of the event loop is no restart.
std::chrono::milliseconds watchdogInterval(qint64 usec);

// Feeds the service manager's watchdog from the event loop: only a program
// whose loop no longer turns is restarted, whatever a database or a radio
// keeps it waiting on elsewhere. Nothing when the manager asks for none.
class Watchdog : public QObject {
public:
    explicit Watchdog(const ServiceManager& manager, QObject* parent = nullptr);
    // Fed from now on, the first time at once.
    void start();
    bool active() const { return manager_.watchdogUsec() > 0; }
    // How often it is fed; 0 until started, or when none is asked for.
    int intervalMs() const { return timer_.isActive() ? timer_.interval() : 0; }

private:
    const ServiceManager& manager_;
    QTimer timer_;
};

} // namespace rqv5
