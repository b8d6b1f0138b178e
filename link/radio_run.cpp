#include "radio_run.h"

#include <QMutexLocker>

namespace rqv5 {

namespace {

class ProgressCalls : public ProgressSink {
public:
    explicit ProgressCalls(const RadioRun::ProgressCall& call) : call_(call) {}
    void chunkReached(int row, int lastRow) override {
        if (call_)
            call_(row, lastRow);
    }

private:
    const RadioRun::ProgressCall& call_;
};

} // namespace

void RadioRun::attach(WaitClock& clock) {
    QMutexLocker lock(&mutex_);
    clock_ = &clock;
    if (stop_)
        clock.requestStop(*stop_);
}

void RadioRun::detach() {
    QMutexLocker lock(&mutex_);
    clock_ = nullptr;
}

void RadioRun::stop(StopReason reason) {
    QMutexLocker lock(&mutex_);
    if (!stop_)
        stop_ = reason;
    if (clock_)
        clock_->requestStop(*stop_);
}

std::optional<StopReason> RadioRun::stopRequested() const {
    QMutexLocker lock(&mutex_);
    return stop_;
}

RadioResult RadioRun::update(SerialPort& port, WaitClock& clock, const MemoryImage& image,
                             const UpdateOptions& options, const ProgressCall& progress,
                             const StepObserver& onStep) {
    ProgressCalls sink(progress);
    return runRadioUpdate(port, clock, image, options, &sink, onStep);
}

} // namespace rqv5
