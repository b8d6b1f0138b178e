#include "interrupt.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace rqv5::cli {

namespace {

int pipeFds[2] = {-1, -1};
volatile std::sig_atomic_t signalCount = 0;
volatile std::sig_atomic_t secondExits = 1;
volatile std::sig_atomic_t firstSignal = 0;

constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void onSignal(int number) {
    if (signalCount == 0)
        firstSignal = number;
    signalCount = signalCount + 1;
    if (signalCount > 1 && secondExits)
        ::_exit(130);
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(pipeFds[1], &byte, 1);
}

} // namespace

InterruptNotifier::InterruptNotifier(QObject* parent, Second second) : QObject(parent) {
    if (pipeFds[0] < 0 && ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    signalCount = 0;
    firstSignal = 0;
    secondExits = second == Second::Exits;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : Signals)
        ::sigaction(number, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(pipeFds[0], bytes, sizeof bytes) > 0) {
        }
        if (!interrupted_) {
            interrupted_ = true;
            emit interrupt();
        }
        // Two signals may come before the loop reads the first.
        if (signalCount > 1 && !secondTold_) {
            secondTold_ = true;
            emit secondInterrupt();
        }
    });
}

InterruptNotifier::~InterruptNotifier() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    for (const int number : Signals)
        ::sigaction(number, &action, nullptr);
    std::signal(SIGPIPE, SIG_DFL);
}

int InterruptNotifier::signalNumber() const {
    return firstSignal;
}

} // namespace rqv5::cli
