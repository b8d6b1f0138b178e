#pragma once

// A pseudo-terminal made in this process: its slave side stands in for a
// serial adapter, and the master side sees what the program writes to it.

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace rqv5::test {

class PtyPair {
public:
    PtyPair() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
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
    // The device to open as the serial port, e.g. /dev/pts/4.
    QString slave() const { return slave_; }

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
