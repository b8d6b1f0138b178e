/*
 * pause() arms the deadline and yields to events until it expires. QtSlotClock backs both
 * deadlines with precise QTimers.
 */
#include "slot_clock.h"

#include "link/qt_wait_clock.h"

namespace rqv5 {

void SlotClock::pause(int ms) {
    armDeadline(ms);
    while (deadlineRunning())
        yieldToEvents();
}

QtSlotClock::QtSlotClock() {
    QtWaitClock::setUpTimer1(timer1_);
    deadline_.setSingleShot(true);
    deadline_.setTimerType(Qt::PreciseTimer);
    since_.start();
}

void QtSlotClock::armDeadline(int ms) {
    deadline_.start(ms);
}

void QtSlotClock::armTimer1() {
    // Left alone when already running, since a restart would push the deadline back.
    if (!timer1_.isActive())
        timer1_.start();
}

void QtSlotClock::waitForEvents() {
    QtWaitClock::processEventsBlocking();
}

void QtSlotClock::wake() {
    QtWaitClock::wakeThread(timer1_.thread());
}

} // namespace rqv5
