#include "qt_wait_clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace rqv5 {

QtWaitClock::QtWaitClock(QTimer& timer1) : timer1_(timer1) {
    setUpTimer1(timer1_);
}

void QtWaitClock::setUpTimer1(QTimer& timer) {
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(Timer1IntervalMs);
}

void QtWaitClock::armTimer1() {
    if (!timer1_.isActive())
        timer1_.start();
}

void QtWaitClock::disarmTimer1() {
    timer1_.stop();
}

bool QtWaitClock::timer1Running() const {
    return timer1_.isActive();
}

void QtWaitClock::processEventsBlocking() {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void QtWaitClock::wakeThread(QThread* thread) {
    // The yield may be asleep until the radio's next byte or the deadline.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread))
        dispatcher->wakeUp();
}

void QtWaitClock::waitForEvents() {
    processEventsBlocking();
}

void QtWaitClock::wake() {
    wakeThread(timer1_.thread());
}

} // namespace rqv5
