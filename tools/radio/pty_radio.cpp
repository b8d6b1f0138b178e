/*
 * Runs the simulated radio behind a pseudo-terminal in real time. open() creates the master and
 * slave pair, keeps the slave open in raw mode, starts an inotify watch that counts the program's
 * opens and closes of the slave, and fixes time zero of the radio's clock. serve() then loops.
 * Each pass it updates the open count, pumps the radio's due output into the master (counting it
 * as discarded while the port is closed), and waits in ppoll for one of four things: the radio's
 * next event time, input on the master, a watch event, or the control descriptor. Bytes read from
 * the master reach the radio with their arrival time and the baud rate the program set on its
 * port.
 */
#include "pty_radio.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace rqv5::sim {

namespace {

// The handler only stores the signal number. serve() tests it at the top of every pass, and
// sig_atomic_t is the type a handler may write and the main flow read.
volatile std::sig_atomic_t stopSignal = 0;

void onStopSignal(int signal) {
    stopSignal = signal;
}

// A monotonic clock ignores wall-clock changes, so elapsed() never goes back. Example: 2 s and
// 345,678 ns give 2,000,345 us, with the sub-microsecond part truncated.
std::int64_t monotonicMicros() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * 1'000'000 + ts.tv_nsec / 1000;
}

// Reads errno when it is called, so it must follow the failing call directly, before anything else
// can change errno.
QString systemError(const char* what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

struct Rate {
    speed_t code;
    int baud;
};
// Maps termios speed codes back to rates, because speed_t holds a code rather than a baud number.
// Any code not listed makes senderBaud() report 0.
constexpr std::array<Rate, 18> rates{{{B110, 110},
                                      {B300, 300},
                                      {B600, 600},
                                      {B1200, 1200},
                                      {B2400, 2400},
                                      {B4800, 4800},
                                      {B9600, 9600},
                                      {B19200, 19200},
                                      {B38400, 38400},
                                      {B57600, 57600},
                                      {B115200, 115200},
                                      {B230400, 230400},
                                      {B460800, 460800},
                                      {B500000, 500000},
                                      {B576000, 576000},
                                      {B921600, 921600},
                                      {B1000000, 1000000},
                                      {B2000000, 2000000}}};

} // namespace

PtyRadio::PtyRadio(RadioModel& radio) : radio_(radio) {}

PtyRadio::~PtyRadio() {
    // Skips descriptors that are still -1, either never opened or the master already closed after
    // a hang-up.
    for (const int fd : {watch_, slave_, master_}) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool PtyRadio::open() {
    // O_NOCTTY keeps the pseudo-terminal from becoming this process's controlling terminal.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) {
        error_ = systemError("cannot create a pseudo-terminal");
        return false;
    }
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    // With a non-blocking master, pump() stops at EAGAIN instead of stalling the loop while the
    // program is not reading.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    std::array<char, 256> name{};
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname_r(master_, name.data(), name.size()) != 0) {
        error_ = systemError("cannot set up the pseudo-terminal");
        return false;
    }
    slave_ = ::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (slave_ < 0 || tcgetattr(slave_, &tio) != 0) {
        error_ = systemError("cannot open the pseudo-terminal's device");
        return false;
    }
    // Raw, so that a program that opens the device without configuring it sees
    // bytes unchanged and no echo from the terminal itself.
    cfmakeraw(&tio);
    // The program's own port settings replace this speed. senderBaud() reports 38400 for a program
    // that never sets one.
    cfsetispeed(&tio, B38400);
    cfsetospeed(&tio, B38400);
    tcsetattr(slave_, TCSANOW, &tio);

    // If the watch cannot be set up, watching_ stays false and pump() queues every byte as if the
    // port were always open.
    watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    watching_ = watch_ >= 0 && inotify_add_watch(watch_, name.data(), IN_OPEN | IN_CLOSE) >= 0;
    devicePath_ = QString::fromLocal8Bit(name.data());
    // Taken last, so the radio's time 0 is the moment the device is ready.
    start_ = monotonicMicros();
    return true;
}

std::int64_t PtyRadio::elapsed() const {
    return monotonicMicros() - start_;
}

// The program configures the same slave device through its own descriptor, so reading its output
// speed here gives the program's chosen rate; a failure or an unlisted code gives 0.
int PtyRadio::senderBaud() const {
    termios tio{};
    if (tcgetattr(slave_, &tio) != 0)
        return 0;
    const speed_t code = cfgetospeed(&tio);
    const auto rate =
        std::find_if(rates.begin(), rates.end(), [code](const Rate& r) { return r.code == code; });
    return rate == rates.end() ? 0 : rate->baud;
}

void PtyRadio::readWatch() {
    // Aligned for inotify_event, so that events can be read in place through the cast below.
    alignas(inotify_event) std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t n = ::read(watch_, buffer.data(), buffer.size());
        if (n <= 0)
            return;
        // Each record is a header followed by `len` bytes of name. With len 16, the next record
        // starts sizeof(inotify_event) + 16 bytes further on.
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            if (event->mask & IN_OPEN)
                ++programOpens_;
            if (event->mask & IN_CLOSE) {
                // Clamped, so a close with no counted open never drives the count negative.
                programOpens_ = std::max(0, programOpens_ - 1);
                if (programOpens_ == 0) {
                    // The program closed its port: what it did not read is gone.
                    tcflush(slave_, TCIFLUSH);
                    // Output not yet written to the master is dropped too, and counted as
                    // discarded.
                    discarded_ += unsent_.size();
                    unsent_.clear();
                }
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

bool PtyRadio::pump(std::int64_t now) {
    // Everything due by `now` is taken on every pass, whether or not the master can accept it yet.
    const QByteArray out = radio_.takeOutput(now);
    if (watching_ && programOpens_ == 0)
        discarded_ += out.size();
    else
        unsent_.append(out);
    // Partial writes remove only what was written, and EINTR retries. On EAGAIN the rest waits
    // until ppoll reports POLLOUT.
    while (!unsent_.isEmpty()) {
        const ssize_t n = ::write(master_, unsent_.constData(), static_cast<size_t>(unsent_.size()));
        if (n > 0) {
            unsent_.remove(0, n);
        } else if (errno == EAGAIN) {
            break;
        } else if (errno != EINTR) {
            error_ = systemError("cannot write to the pseudo-terminal");
            return false;
        }
    }
    return true;
}

void PtyRadio::watchControl(int fd, std::function<bool()> onReadable) {
    control_ = fd;
    onControl_ = std::move(onReadable);
}

namespace {

// SIGTERM, SIGINT and SIGHUP set the stop flag. They are let through only
// inside ppoll (`waitMask`), so none is missed between the check of the flag
// and the wait. Returns the signal mask before.
sigset_t catchStopSignals(sigset_t& waitMask) {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (const int s : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(s, &action, nullptr);
        sigaddset(&stopSignals, s);
    }
    // The old mask is saved into waitMask and copied before the three signals are removed from it.
    // The copy later restores the caller's mask, and waitMask unblocks the three only during
    // ppoll.
    sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
    const sigset_t previousMask = waitMask;
    for (const int s : {SIGTERM, SIGINT, SIGHUP})
        sigdelset(&waitMask, s);
    return previousMask;
}

} // namespace

bool PtyRadio::serve(const std::function<bool()>& finished) {
    // A real adapter hands its frames over on time. The kernel may let a timed
    // wait of an ordinary process run up to 50 us late to save wake-ups; the
    // radio's frames would drift off their grid by that much.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    sigset_t waitMask;
    const sigset_t previousMask = catchStopSignals(waitMask);

    bool ok = true;
    std::array<char, 4096> buffer{};
    while (stopSignal == 0) {
        if (watching_)
            readWatch();
        if (!pump(elapsed())) {
            ok = false;
            break;
        }
        // While output is still in unsent_, `finished` alone does not end the loop, so everything
        // the radio produced reaches the master first.
        if (radio_.hungUp() || (finished && finished() && unsent_.isEmpty()))
            break;

        // A descriptor of -1 is left out by ppoll.
        std::array<pollfd, 3> fds{
            {{master_, static_cast<short>(POLLIN | (unsent_.isEmpty() ? 0 : POLLOUT)), 0},
             {watching_ ? watch_ : -1, POLLIN, 0},
             {control_, POLLIN, 0}}};
        timespec timeout{};
        timespec* wait = nullptr;
        // Example: next event at 12,500 us and elapsed 10,000 us give a wait of {0 s, 2,500,000
        // ns}; past events clamp to 0. With no event, wait stays null and ppoll blocks until a
        // descriptor or signal.
        if (const auto next = radio_.nextEventTime()) {
            const std::int64_t us = std::max<std::int64_t>(0, *next - elapsed());
            timeout = {static_cast<time_t>(us / 1'000'000), static_cast<long>(us % 1'000'000) * 1000};
            wait = &timeout;
        }
        if (ppoll(fds.data(), fds.size(), wait, &waitMask) < 0) {
            // A stop signal delivered inside ppoll lands here, and `continue` leads to the flag
            // check.
            if (errno == EINTR)
                continue;
            error_ = systemError("cannot wait for the pseudo-terminal");
            ok = false;
            break;
        }
        // An open is taken note of before the bytes written right after it.
        if (watching_ && fds[1].revents)
            readWatch();
        // Setting control_ to -1 makes later ppoll calls skip the descriptor.
        if (fds[2].revents && !onControl_())
            control_ = -1;
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(master_, buffer.data(), buffer.size());
            if (n > 0) {
                // Cleared before the call, so it runs once only.
                if (onFirstBytes_)
                    std::exchange(onFirstBytes_, {})();
                radio_.receive(QByteArrayView(buffer.data(), n), elapsed(), senderBaud());
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                error_ = systemError("cannot read from the pseudo-terminal");
                ok = false;
                break;
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            error_ = QStringLiteral("the pseudo-terminal hung up");
            ok = false;
            break;
        }
    }
    // Closing the master makes the slave report a hang-up to the program; -1 keeps the destructor
    // from closing it twice.
    if (radio_.hungUp() && master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
    sigprocmask(SIG_SETMASK, &previousMask, nullptr);
    return ok;
}

} // namespace rqv5::sim
