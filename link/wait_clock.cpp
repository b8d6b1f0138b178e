/*
 * Turns stop reasons into text and checks for a stop around every yield: requestStop stores the
 * first reason atomically and wakes the clock, and yieldToEvents throws Abandoned before and after
 * the clock's own wait.
 */
#include "wait_clock.h"

namespace rqv5 {

QString stopReasonText(StopReason reason) {
    switch (reason) {
    case StopReason::WindowClosing:
        return QStringLiteral("the window is closing");
    case StopReason::Interrupted:
        return QStringLiteral("interrupted");
    case StopReason::StationStopping:
        return QStringLiteral("the station is stopping");
    }
    return QStringLiteral("stopped");
}

Abandoned::Abandoned(StopReason reason)
    : RuntimeError("exchange abandoned: " + stopReasonText(reason).toStdString()), reason_(reason) {}

void WaitClock::yieldToEvents() {
    throwIfStopped();
    waitForEvents();
    throwIfStopped();
}

void WaitClock::requestStop(StopReason reason) {
    // The exchange succeeds only while stop_ still holds NoStop, so a later request keeps the
    // first reason given.
    int expected = NoStop;
    stop_.compare_exchange_strong(expected, static_cast<int>(reason));
    wake();
}

std::optional<StopReason> WaitClock::stopRequested() const {
    const int stop = stop_.load();
    if (stop == NoStop)
        return std::nullopt;
    return static_cast<StopReason>(stop);
}

void WaitClock::throwIfStopped() const {
    if (const auto reason = stopRequested())
        throw Abandoned(*reason);
}

} // namespace rqv5
