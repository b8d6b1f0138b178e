#pragma once

#include "radio_update.h"

#include <QMutex>
#include <functional>
#include <optional>

namespace rqv5 {

// What a radio's update on a thread of its own needs from the threads around
// it, written once for the command line's runner and the station's cables: a
// stop asked for from any thread reaches the clock the thread waits on (also a
// stop asked for before that clock existed), and the write's progress goes out
// as calls. The calls run on the update's thread; a QObject passes them on as
// queued signals.
class RadioRun {
public:
    using ProgressCall = std::function<void(int row, int lastRow)>;

    // The update's thread: from now on a stop reaches `clock`; one asked for
    // earlier is passed on at once.
    void attach(WaitClock& clock);
    // The update's thread: the clock is going away.
    void detach();
    // Any thread: abandons what waits on the attached clock at its next wait,
    // and every later wait. The first reason given is the one kept.
    void stop(StopReason reason);
    std::optional<StopReason> stopRequested() const;

    // The update's thread: one radio's whole update over `port` and `clock`,
    // telling each step and the write's progress as it goes.
    static RadioResult update(SerialPort& port, WaitClock& clock, const MemoryImage& image,
                              const UpdateOptions& options, const ProgressCall& progress,
                              const StepObserver& onStep);

private:
    mutable QMutex mutex_; // guards clock_ and stop_
    WaitClock* clock_ = nullptr;
    std::optional<StopReason> stop_;
};

} // namespace rqv5
