#pragma once

#include "wait_clock.h"

class QThread;
class QTimer;

namespace rqv5 {

// The program's wait: Timer1 is a single-shot QTimer (WaitClock::Timer1IntervalMs,
// 5000 ms), and a yield
// processes pending events, sleeping until at least one arrives - serial data,
// the timer, or the user - so a wait for a silent radio costs no CPU. A stop
// requested from another thread wakes the sleeping yield at once.
class QtWaitClock : public WaitClock {
public:
    // Sets `timer1` up as Timer1 (single shot, precise, 5000 ms). The timer's
    // thread is the one whose events a yield processes.
    explicit QtWaitClock(QTimer& timer1);

    // What makes a QTimer the deadline timer: one 5000 ms period, not repeated,
    // and precise, since a coarse timer may fire up to 5 % early and the
    // deadline is a promise of 5 seconds.
    static void setUpTimer1(QTimer& timer);
    // The program's yield: processes the calling thread's pending events,
    // sleeping until at least one arrives.
    static void processEventsBlocking();
    // Wakes such a yield asleep on `thread`, from any thread.
    static void wakeThread(QThread* thread);

    void armTimer1() override;
    void disarmTimer1() override;
    bool timer1Running() const override;

protected:
    void waitForEvents() override;
    void wake() override;

private:
    QTimer& timer1_;
};

} // namespace rqv5
