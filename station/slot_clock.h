#pragma once

#include "link/wait_clock.h"

#include <QElapsedTimer>
#include <QTimer>
#include <cstdint>

namespace rqv5 {

// The clock a cable's thread runs on. As a WaitClock its Timer1 is the
// update's 5000 ms deadline and its stop abandons whatever waits; besides, it
// tells the time and holds a second deadline of any length: the probe
// deadline, and the pause between two probes.
class SlotClock : public WaitClock {
public:
    // Milliseconds since some start, on this clock.
    virtual std::int64_t nowMs() const = 0;
    // Starts (or starts again) a single-shot deadline `ms` from now.
    virtual void armDeadline(int ms) = 0;
    virtual void disarmDeadline() = 0;
    virtual bool deadlineRunning() const = 0;

    // Waits `ms`, yielding to events; raises Abandoned once a stop is asked for.
    void pause(int ms);
};

// The program's slot clock: precise QTimers and the monotonic clock, made on
// the cable's own thread, whose events a yield processes.
class QtSlotClock : public SlotClock {
public:
    QtSlotClock();

    std::int64_t nowMs() const override { return since_.elapsed(); }
    void armDeadline(int ms) override;
    void disarmDeadline() override { deadline_.stop(); }
    bool deadlineRunning() const override { return deadline_.isActive(); }
    void armTimer1() override;
    void disarmTimer1() override { timer1_.stop(); }
    bool timer1Running() const override { return timer1_.isActive(); }

protected:
    void waitForEvents() override;
    void wake() override;

private:
    QTimer timer1_;
    QTimer deadline_;
    QElapsedTimer since_;
};

} // namespace rqv5
