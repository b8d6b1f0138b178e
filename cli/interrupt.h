#pragma once

#include <QObject>

class QSocketNotifier;

namespace rqv5::cli {

// Ctrl-C (SIGINT), SIGTERM (a service manager, kill) and SIGHUP (the terminal
// closed) as a Qt signal on the main thread: each asks for what Ctrl-C asks
// for. The handler only writes a byte into a pipe; the event loop reads it. A
// second signal while the first is being honoured ends the program at once with
// status 130, or, for a command that has something to do first, comes as
// secondInterrupt(). SIGPIPE is ignored while the notifier lives, so that
// output to a terminal or pipe that has gone fails quietly instead of ending
// the program before its updates are recorded.
class InterruptNotifier : public QObject {
    Q_OBJECT
public:
    enum class Second {
        Exits,    // the program ends at once, from the signal handler
        Notifies, // secondInterrupt() on the main thread
    };

    explicit InterruptNotifier(QObject* parent = nullptr, Second second = Second::Exits);
    ~InterruptNotifier() override;

    bool interrupted() const { return interrupted_; }
    // The first signal that came (SIGINT, SIGTERM or SIGHUP); 0 before one.
    int signalNumber() const;

signals:
    void interrupt();
    void secondInterrupt();

private:
    QSocketNotifier* notifier_ = nullptr;
    bool interrupted_ = false;
    bool secondTold_ = false;
};

} // namespace rqv5::cli
