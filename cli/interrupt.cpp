#include "interrupt.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace rqv5::cli {

namespace {

int pipeFds[2] = {-1, -1};
volatile std::sig_atomic_t signalCount = 0;
volatile std::sig_atomic_t interruptCount = 0; // SIGINT alone
volatile std::sig_atomic_t secondMode = 0;     // InterruptNotifier::Second
volatile std::sig_atomic_t firstSignal = 0;

constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};

int kindOf(int number) {
    for (int i = 0; i < 3; ++i)
        if (Signals[i] == number)
            return i;
    return -1;
}

extern "C" void onSignal(int number) {
    if (signalCount == 0)
        firstSignal = number;
    signalCount = signalCount + 1;
    if (number == SIGINT)
        interruptCount = interruptCount + 1;
    if (signalCount > 1 && secondMode == int(InterruptNotifier::Second::Exits))
        ::_exit(130);
    const char byte = char(number);
    [[maybe_unused]] const auto written = ::write(pipeFds[1], &byte, 1);
}

} // namespace

InterruptNotifier::InterruptNotifier(QObject* parent, Second second) : QObject(parent) {
    if (pipeFds[0] < 0 && ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    signalCount = 0;
    interruptCount = 0;
    firstSignal = 0;
    secondMode = int(second);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // A signal ignored when the program started stays ignored: `nohup` asks
    // for exactly that of SIGHUP, and a shell's background job of SIGINT.
    for (int i = 0; i < 3; ++i) {
        struct sigaction before {};
        ::sigaction(Signals[i], nullptr, &before);
        ignored_[i] = before.sa_handler == SIG_IGN;
        if (!ignored_[i])
            ::sigaction(Signals[i], &action, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &pipeBefore_);
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this, second] {
        char bytes[16];
        ssize_t got = 0;
        while ((got = ::read(pipeFds[0], bytes, sizeof bytes)) > 0) {
            for (ssize_t i = 0; i < got; ++i) {
                const int number = bytes[i];
                if (!interrupted_) {
                    interrupted_ = true;
                    emit interrupt();
                }
                if (const int kind = kindOf(number); kind >= 0)
                    emit signalled(number, ++told_[kind]);
            }
        }
        // Two signals may come before the loop reads the first.
        const bool secondCame = second == Second::CtrlCOnly ? interruptCount > 1 : signalCount > 1;
        if (secondCame && !secondTold_) {
            secondTold_ = true;
            emit secondInterrupt();
        }
    });
}

InterruptNotifier::~InterruptNotifier() {
    if (!notifier_)
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    for (int i = 0; i < 3; ++i)
        if (!ignored_[i])
            ::sigaction(Signals[i], &action, nullptr);
    ::sigaction(SIGPIPE, &pipeBefore_, nullptr);
}

int InterruptNotifier::signalNumber() const {
    return firstSignal;
}

RunEnd InterruptNotifier::runEnd(bool abandoned) const {
    if (abandoned)
        return RunEnd::Abandoned;
    if (!interrupted_)
        return RunEnd::Stopped;
    return signalNumber() == SIGINT ? RunEnd::Interrupted : RunEnd::Signal;
}

} // namespace rqv5::cli
