#include "station_stop.h"

#include "station/station.h"

#include <csignal>

namespace rqv5::cli {

namespace {

QString secondsText(int ms) {
    return ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(ms / 1000.0, 'f', 1);
}

QString updatesText(int running) {
    return running == 1 ? QStringLiteral("1 update") : QStringLiteral("%1 updates").arg(running);
}

} // namespace

QString stoppingText(int running) {
    if (running == 0)
        return QStringLiteral("rqv5flash: stopping\n");
    if (running == 1)
        return QStringLiteral("rqv5flash: stopping: 1 update still running; Ctrl-C again abandons it\n");
    return QStringLiteral("rqv5flash: stopping: %1 updates still running; Ctrl-C again abandons them\n")
        .arg(running);
}

QString logFailedText(const QString& logPath, const QString& error, int running) {
    return QStringLiteral("rqv5flash: the log %1 could not be written (%2); no new radio is started until it "
                          "takes records again%3; the station keeps what it could not write and tries every few "
                          "seconds\n")
        .arg(logPath, error,
             running > 0 ? QStringLiteral(", the updates in progress run to their end") : QString());
}

QString logRecoveredText(const QString& logPath) {
    return QStringLiteral("rqv5flash: the log %1 takes records again; what was held is written, and radios "
                          "start again\n")
        .arg(logPath);
}

StationStop::StationStop(Station& station, int graceMs, QObject* parent)
    : QObject(parent), station_(station), interrupt_(nullptr, InterruptNotifier::Second::CtrlCOnly),
      graceMs_(graceMs) {
    grace_.setSingleShot(true);
    connect(&grace_, &QTimer::timeout, this, &StationStop::onGraceOver);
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
    if (number == SIGTERM && running > 0) {
        grace_.start(graceMs_);
        emit said(QStringLiteral("rqv5flash: SIGTERM: no new radio starts; %1 still running may take up to "
                                 "%2 s more to end, then %3 abandoned\n")
                      .arg(updatesText(running), secondsText(graceMs_),
                           running == 1 ? QStringLiteral("it is") : QStringLiteral("they are")));
        return;
    }
    if (!first)
        return;
    const QString why = number == SIGHUP ? QStringLiteral("the terminal closed (SIGHUP)")
                                         : QStringLiteral("SIGTERM");
    emit said(running == 0 ? QStringLiteral("rqv5flash: %1: stopping\n").arg(why)
                           : QStringLiteral("rqv5flash: %1: no new radio starts; %2 still running %3 to the "
                                            "end\n")
                                 .arg(why, updatesText(running),
                                      running == 1 ? QStringLiteral("runs") : QStringLiteral("run")));
}

void StationStop::onSecondInterrupt() {
    if (const int running = station_.updatesRunning(); running > 0) {
        abandoned_ = true;
        emit said(QStringLiteral("rqv5flash: interrupted; abandoning %1 at the next wait\n")
                      .arg(running == 1 ? QStringLiteral("the update") : updatesText(running)));
    }
    grace_.stop();
    station_.abandon(StopReason::Interrupted);
}

void StationStop::onGraceOver() {
    const int running = station_.updatesRunning();
    if (running == 0)
        return;
    graceRanOut_ = true;
    emit said(QStringLiteral("rqv5flash: SIGTERM's grace time (%1 s) is over; abandoning %2 at the next wait\n")
                  .arg(secondsText(graceMs_), running == 1 ? QStringLiteral("the update") : updatesText(running)));
    station_.abandon(StopReason::Interrupted);
}

RunEnd StationStop::runEnd(bool logFailed) const {
    return logFailed ? RunEnd::LogFailed : interrupt_.runEnd(abandoned_ || windowAbandoned_);
}

} // namespace rqv5::cli
