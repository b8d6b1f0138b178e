#pragma once

#include "record/attempt_record.h"

#include <QObject>
#include <csignal>

class QSocketNotifier;

namespace rqv5::cli {

// Ctrl-C (SIGINT), SIGTERM (a service manager, kill) and SIGHUP (the terminal
// closed) as Qt signals on the main thread. The handler only counts the signal
// and writes its number into a pipe; the event loop reads it. SIGPIPE is
// ignored while the notifier lives, so that output to a terminal or pipe that
// has gone fails quietly instead of ending the program before its updates are
// recorded. A signal ignored when the notifier is made (`nohup` ignores SIGHUP)
// stays ignored.
class InterruptNotifier : public QObject {
    Q_OBJECT
public:
    // What a second signal does while the first is being honoured.
    enum class Second {
        Exits,     // any second signal ends the program at once, from the signal handler (status 130)
        Notifies,  // any second signal comes as secondInterrupt() on the main thread
        CtrlCOnly, // only a second SIGINT comes as secondInterrupt(): a terminal that closes sends
                   // SIGHUP twice (the kernel's and the shell's), and a service manager may repeat
                   // SIGTERM, and neither means "abandon the radios"
    };

    explicit InterruptNotifier(QObject* parent = nullptr, Second second = Second::Exits);
    ~InterruptNotifier() override;

    bool interrupted() const { return interrupted_; }
    // The first signal that came (SIGINT, SIGTERM or SIGHUP); 0 before one.
    int signalNumber() const;
    // How a run watched by this notifier ended: abandoned when `abandoned`,
    // else by the first signal that came, or stopped when none came.
    RunEnd runEnd(bool abandoned) const;

signals:
    // The first signal of any kind.
    void interrupt();
    void secondInterrupt();
    // Every signal as it is read, with how many of its kind have come so far.
    void signalled(int number, int count);

private:
    QSocketNotifier* notifier_ = nullptr;
    bool interrupted_ = false;
    bool secondTold_ = false;
    int told_[3] = {0, 0, 0};                 // signals of each kind already told through signalled()
    bool ignored_[3] = {false, false, false}; // ignored when the notifier came: left so
    struct sigaction pipeBefore_ {};          // SIGPIPE's disposition before
};

} // namespace rqv5::cli
