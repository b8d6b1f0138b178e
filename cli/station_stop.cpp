#include "station_stop.h"

#include "station/station.h"
#include "station/station_words.h"

#include <csignal>

namespace rqv5::cli {

namespace {

// The wall clock's grace.
class TimerGrace : public GraceClock {
public:
    TimerGrace() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            if (over_)
                over_();
        });
    }
    void start(int ms, std::function<void()> over) override {
        over_ = std::move(over);
        timer_.start(ms);
    }
    void stop() override { timer_.stop(); }

private:
    QTimer timer_;
    std::function<void()> over_;
};

} // namespace

StationStop::StationStop(Station& station, int graceMs, QObject* parent, std::unique_ptr<GraceClock> clock)
    : QObject(parent), station_(station), interrupt_(nullptr, InterruptNotifier::Second::CtrlCOnly),
      grace_(clock ? std::move(clock) : std::make_unique<TimerGrace>()), graceMs_(graceMs) {
    connect(&interrupt_, &InterruptNotifier::signalled, this, &StationStop::onSignal);
    connect(&interrupt_, &InterruptNotifier::secondInterrupt, this, &StationStop::onSecondInterrupt);
}

void StationStop::onSignal(int number, int count) {
    // Only the first of each kind asks for something; repeats change nothing.
    if (count > 1)
        return;
    const bool first = !station_.finishing();
    const int running = station_.updatesRunning();
    station_.finish();
    if (number == SIGINT) {
        emit said(stoppingText(running));
        return;
    }
    // Records held for a full disk keep the station too: it waits for the
    // log no longer than the grace, as it waits for the updates.
    const int held = station_.heldRecords();
    if (number == SIGTERM && (running > 0 || held > 0)) {
        grace_->start(graceMs_, [this] { onGraceOver(); });
        emit said(graceBegunText(running, held, graceMs_));
        return;
    }
    if (!first)
        return;
    emit said(signalStoppingText(number == SIGHUP ? StopSignal::HangUp : StopSignal::Terminate, running));
}

void StationStop::onSecondInterrupt() {
    if (const int running = station_.updatesRunning(); running > 0) {
        abandoned_ = true;
        emit said(abandoningText(running));
    }
    grace_->stop();
    station_.abandon(StopReason::Interrupted);
}

void StationStop::onGraceOver() {
    const int running = station_.updatesRunning();
    const int held = station_.heldRecords();
    if (running == 0 && held == 0)
        return;
    graceRanOut_ = true;
    emit graceRanOut(graceRanOutStatus(running, held, graceMs_));
    // With only records held, what is held is told as the run ends (its lines
    // name each update).
    emit said(graceOverText(running, held, graceMs_));
    station_.abandon(StopReason::Interrupted);
}

RunEnd StationStop::runEnd(bool logFailed) const {
    return logFailed ? RunEnd::LogFailed : interrupt_.runEnd(abandoned_ || windowAbandoned_);
}

} // namespace rqv5::cli
