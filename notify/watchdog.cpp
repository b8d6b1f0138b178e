/*
 * Sends WATCHDOG=1 once at start and again on each timer tick, at half the period asked for.
 */
#include "watchdog.h"

#include <algorithm>

namespace rqv5 {

std::chrono::milliseconds watchdogInterval(qint64 usec) {
    // For example, 10000000 us / 2000 gives 5000 ms; the clamp keeps the interval between 1 ms and
    // one hour.
    return std::chrono::milliseconds(std::clamp<qint64>(usec / 2000, 1, 3600000));
}

Watchdog::Watchdog(const ServiceManager& manager, QObject* parent) : QObject(parent), manager_(manager) {
    connect(&timer_, &QTimer::timeout, this, [this] { manager_.send("WATCHDOG=1"); });
}

void Watchdog::start() {
    if (!active())
        return;
    timer_.start(watchdogInterval(manager_.watchdogUsec()));
    manager_.send("WATCHDOG=1");
}

} // namespace rqv5
