#pragma once

#include "interrupt.h"
#include "station/station_words.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

namespace rqv5 {
class Station;
}

namespace rqv5::cli {

// How the station stops when it is told to, the same in the terminal and in
// the window. A radio left in the middle of its update has no working
// firmware, so nothing but a person's second Ctrl-C abandons one at once:
//
//   SIGINT (Ctrl-C)  no new radio; the updates under way run to their end.
//                    A second Ctrl-C abandons them.
//   SIGHUP           the terminal closed or the user logged out: no new
//                    radio, the updates under way run to their end. The
//                    kernel and the shell each send one; more change nothing.
//   SIGTERM          a service manager or a shutdown: the same, within the
//                    grace time; updates still running then are abandoned,
//                    each with its end record.
//
// The grace also bounds the wait for records the log could not take (a full
// disk): once it is over the station leaves, and says what it could not write.
//
// The grace's clock: the wall clock's timer, or a test's virtual time.
class GraceClock {
public:
    virtual ~GraceClock() = default;
    // `over` runs once `ms` have passed, unless stopped first.
    virtual void start(int ms, std::function<void()> over) = 0;
    virtual void stop() = 0;
};

class StationStop : public QObject {
    Q_OBJECT
public:
    // Default grace after SIGTERM: under systemd's 90 s stop time-out, above
    // the 46 s a whole update takes at 57600 baud.
    static constexpr int DefaultGraceMs = 75000;

    StationStop(Station& station, int graceMs, QObject* parent = nullptr,
                std::unique_ptr<GraceClock> clock = {});

    // The first signal that came; 0 before one.
    int signalNumber() const { return interrupt_.signalNumber(); }
    // Updates were abandoned: by a second Ctrl-C, the window's close
    // question, or the grace ran out.
    bool abandoned() const { return abandoned_ || graceRanOut_ || windowAbandoned_; }
    // The window's close question abandoned the updates under way: the run
    // ends abandoned, as after a second Ctrl-C.
    void noteAbandoned() { windowAbandoned_ = true; }
    // How the run ended, for its last record.
    RunEnd runEnd(bool logFailed) const;

signals:
    // A line for the person watching (ends in a newline).
    void said(const QString& text);
    // SIGTERM's grace ran out: what was given up, in a service manager's
    // status words ("the stop's grace time (75 s) ran out: 2 updates abandoned").
    void graceRanOut(const QString& status);

private:
    void onSignal(int number, int count);
    void onSecondInterrupt();
    void onGraceOver();

    Station& station_;
    InterruptNotifier interrupt_;
    std::unique_ptr<GraceClock> grace_;
    int graceMs_;
    bool abandoned_ = false;   // a second Ctrl-C
    bool graceRanOut_ = false; // SIGTERM's grace time ran out with updates running or records held
    bool windowAbandoned_ = false;
};

// The station's own lines, worded where the station's words are made.
using rqv5::logFailedText;
using rqv5::logRecoveredText;
using rqv5::stoppingText;

} // namespace rqv5::cli
