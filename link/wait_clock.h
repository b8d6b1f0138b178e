#pragma once

#include "image/errors.h"

#include <QString>
#include <atomic>
#include <optional>

namespace rqv5 {

// Who asked for the running exchange to be abandoned.
enum class StopReason { WindowClosing, Interrupted, StationStopping };

// "the window is closing", "interrupted", "the station is stopping".
QString stopReasonText(StopReason reason);

// Raised at a wait once a stop has been requested: the running procedure is
// abandoned there, its trap closes the port, and the front can go on.
class Abandoned : public RuntimeError {
public:
    explicit Abandoned(StopReason reason);
    StopReason reason() const { return reason_; }

private:
    StopReason reason_;
};

// The deadline timer Timer1, the yield that every wait for the radio uses, and
// the stop that abandons a wait.
//
// A wait is: arm the timer, then as long as it runs, yield and count the waiting
// bytes. In the program the timer is a single-shot 5000 ms QTimer and a yield
// blocks until at least one event (serial data, the timer, user input) has been
// processed, so a wait costs no CPU. Tests use a virtual clock whose yield moves
// time on to the next thing that happens, so a 5-second time-out takes no time.
//
// Every yield checks for a requested stop before and after it waits, whatever
// the clock, so the window, the command line and the station abandon an
// exchange the same way.
class WaitClock {
public:
    static constexpr int Timer1IntervalMs = 5000;

    virtual ~WaitClock() = default;

    // Starts a full 5000 ms period when the timer is not running; does nothing
    // when it already runs.
    virtual void armTimer1() = 0;
    virtual void disarmTimer1() = 0;
    virtual bool timer1Running() const = 0;

    // Processes pending events; blocks until at least one has been processed.
    // The timer's expiry is delivered only here. Raises Abandoned once a stop
    // has been requested.
    void yieldToEvents();

    // Abandons the running exchange at its next wait, and every later one. Safe
    // from any thread; the first reason given is the one kept.
    void requestStop(StopReason reason);
    std::optional<StopReason> stopRequested() const;

protected:
    // The clock's own yield, without the stop check.
    virtual void waitForEvents() = 0;
    // Wakes a waitForEvents() that sleeps, from any thread.
    virtual void wake() {}

private:
    void throwIfStopped() const;

    static constexpr int NoStop = -1;
    std::atomic<int> stop_{NoStop};
};

} // namespace rqv5
