#pragma once

// A pseudo-terminal made in this process: its slave side stands in for a
// serial adapter or for the terminal a user runs the program in, and the
// master side sees what the program writes to it. The only place the tests
// open one themselves; the simulator program opens its own.

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace rqv5::test {

class PtyPair {
public:
    PtyPair() {
        // Close-on-exec: a program the test starts must not hold the master.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return;
        if (const char* name = ::ptsname(master_))
            slave_ = QString::fromLocal8Bit(name);
    }
    ~PtyPair() {
        if (master_ >= 0)
            ::close(master_);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return !slave_.isEmpty(); }
    // The device to open as the serial port or the terminal, e.g. /dev/pts/4.
    QString slave() const { return slave_; }

    // The size a terminal window gives it: `rows` lines of `columns` (0 rows:
    // a size the terminal does not know).
    bool setWindowSize(int rows, int columns) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        return ::ioctl(master_, TIOCSWINSZ, &size) == 0;
    }

    // Everything written to the slave side so far, waiting up to `ms` for the
    // first byte.
    QByteArray received(int ms = 0) const {
        QByteArray bytes;
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return bytes;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.append(buffer, n);
        }
        return bytes;
    }

private:
    int master_ = -1;
    QString slave_;
};

} // namespace rqv5::test
