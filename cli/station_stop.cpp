#include "station_stop.h"

#include "language.h"
#include "station/station.h"

#include <csignal>

namespace rqv5::cli {

namespace {

QString secondsText(int ms) {
    return ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(ms / 1000.0, 'f', 1);
}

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

QString stoppingText(int running) {
    if (running == 0)
        return translate("station", "rqv5flash: stopping\n");
    if (running == 1)
        return translate("station",
                         "rqv5flash: stopping: 1 update still running; Ctrl-C again abandons it\n");
    return translate("station", "rqv5flash: stopping: %1 updates still running; Ctrl-C again abandons them\n")
        .arg(running);
}

QString logFailedText(const QString& logPath, const QString& error, int running) {
    if (running > 0)
        return translate(
                   "station",
                   "rqv5flash: the log %1 could not be written (%2); no new radio is started until it "
                   "takes records again, the updates in progress run to their end; the station keeps what "
                   "it could not write and tries every few seconds\n")
            .arg(logPath, error);
    return translate("station",
                     "rqv5flash: the log %1 could not be written (%2); no new radio is started until it "
                     "takes records again; the station keeps what it could not write and tries every few "
                     "seconds\n")
        .arg(logPath, error);
}

QString logRecoveredText(const QString& logPath) {
    return translate("station",
                     "rqv5flash: the log %1 takes records again; what was held is written, and radios "
                     "start again\n")
        .arg(logPath);
}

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
        saySigterm(running, held);
        return;
    }
    if (!first)
        return;
    const bool hangUp = number == SIGHUP;
    if (running == 0)
        emit said(hangUp ? translate("station", "rqv5flash: the terminal closed (SIGHUP): stopping\n")
                         : translate("station", "rqv5flash: SIGTERM: stopping\n"));
    else if (running == 1)
        emit said(
            hangUp ? translate("station", "rqv5flash: the terminal closed (SIGHUP): no new radio starts; "
                                          "1 update still running runs to the end\n")
                   : translate("station", "rqv5flash: SIGTERM: no new radio starts; 1 update still running "
                                          "runs to the end\n"));
    else
        emit said(
            (hangUp
                 ? translate("station", "rqv5flash: the terminal closed (SIGHUP): no new radio starts; "
                                        "%1 updates still running run to the end\n")
                 : translate("station", "rqv5flash: SIGTERM: no new radio starts; %1 updates still running "
                                        "run to the end\n"))
                .arg(running));
}

void StationStop::saySigterm(int running, int held) {
    if (running == 1)
        emit said(translate("station", "rqv5flash: SIGTERM: no new radio starts; 1 update still running may "
                                       "take up to %1 s more to end, then it is abandoned\n")
                      .arg(secondsText(graceMs_)));
    else if (running > 1)
        emit said(translate("station",
                            "rqv5flash: SIGTERM: no new radio starts; %1 updates still running may "
                            "take up to %2 s more to end, then they are abandoned\n")
                      .arg(running)
                      .arg(secondsText(graceMs_)));
    else if (held == 1)
        emit said(translate("station", "rqv5flash: SIGTERM: no new radio starts; the log is given up to %1 s "
                                       "more to take the record it could not write\n")
                      .arg(secondsText(graceMs_)));
    else
        emit said(translate("station", "rqv5flash: SIGTERM: no new radio starts; the log is given up to %1 s "
                                       "more to take the %2 records it could not write\n")
                      .arg(secondsText(graceMs_))
                      .arg(held));
}

void StationStop::onSecondInterrupt() {
    if (const int running = station_.updatesRunning(); running > 0) {
        abandoned_ = true;
        emit said(
            running == 1
                ? translate("station", "rqv5flash: interrupted; abandoning the update at the next wait\n")
                : translate("station", "rqv5flash: interrupted; abandoning %1 updates at the next wait\n")
                      .arg(running));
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
    const QString given = running > 0
                              ? QStringLiteral("%1 %2 abandoned")
                                    .arg(running)
                                    .arg(running == 1 ? QStringLiteral("update") : QStringLiteral("updates"))
                              : QStringLiteral("%1 %2 the log could not take given up")
                                    .arg(held)
                                    .arg(held == 1 ? QStringLiteral("record") : QStringLiteral("records"));
    emit graceRanOut(
        QStringLiteral("the stop's grace time (%1 s) ran out: %2").arg(secondsText(graceMs_), given));
    if (running == 0) {
        // What is held is told as the run ends (its lines name each update).
        const QString grace = secondsText(graceMs_);
        emit said(held == 1
                      ? translate("station", "rqv5flash: SIGTERM's grace time (%1 s) is over; the log still "
                                             "takes no record: leaving without the record it could not "
                                             "write\n")
                            .arg(grace)
                      : translate("station", "rqv5flash: SIGTERM's grace time (%1 s) is over; the log still "
                                             "takes no record: leaving without the %2 records it could not "
                                             "write\n")
                            .arg(grace)
                            .arg(held));
        station_.abandon(StopReason::Interrupted);
        return;
    }
    emit said(running == 1
                  ? translate("station", "rqv5flash: SIGTERM's grace time (%1 s) is over; abandoning the "
                                         "update at the next wait\n")
                        .arg(secondsText(graceMs_))
                  : translate("station", "rqv5flash: SIGTERM's grace time (%1 s) is over; abandoning %2 "
                                         "updates at the next wait\n")
                        .arg(secondsText(graceMs_))
                        .arg(running));
    station_.abandon(StopReason::Interrupted);
}

RunEnd StationStop::runEnd(bool logFailed) const {
    return logFailed ? RunEnd::LogFailed : interrupt_.runEnd(abandoned_ || windowAbandoned_);
}

} // namespace rqv5::cli
