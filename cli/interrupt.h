#pragma once

#include <QObject>

class QSocketNotifier;

namespace rqv5::cli {

// Ctrl-C (SIGINT) and SIGTERM as a Qt signal on the main thread. The handler
// only writes a byte into a pipe; the event loop reads it. A second signal
// while the first is being honoured ends the program at once with status 130.
class InterruptNotifier : public QObject {
    Q_OBJECT
public:
    explicit InterruptNotifier(QObject* parent = nullptr);
    ~InterruptNotifier() override;

    bool interrupted() const { return interrupted_; }

signals:
    void interrupt();

private:
    QSocketNotifier* notifier_ = nullptr;
    bool interrupted_ = false;
};

} // namespace rqv5::cli
