#pragma once

// The floor for the update benchmarks: the least a client can do to update the
// radio. No window, no Link, no Qt event loop: plain POSIX I/O on the port, one
// blocking poll() per wait, so nothing runs while the line is busy. It puts the
// same traffic on the wire as the program (identify, connect, the erase packet,
// every program packet the window would send, the end packet, the port opened
// and closed around each step) and reads as the program does: a command's echo
// and answer once enough bytes are waiting, a packet in two halves of 512 and
// 520 bytes, the second written once the first half's echo is in, done at 524
// waiting. It makes one attempt of each and stops at the first failure.
//
// Like the program, it asks the driver (VMIN) to report the port readable only
// once the bytes a wait needs are in, rather than at every 1 ms frame: a client
// woken a hundred times per packet is scheduled later on a busy machine.

#include "image/embedded_image.h"
#include "image/memory_image.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace rqv5::bench {

struct FloorRun {
    QString outcome; // "Completed." or what failed
    double wall = 0; // seconds from the first byte written to the last answer read
    int packets = 0;
};

class FloorClient {
public:
    explicit FloorClient(QString device) : device_(std::move(device)) {
        ImageLineTable table;
        std::int16_t loadError = 0;
        LoadEmbeddedImage(image_, table, loadError);
    }

    FloorRun run() {
        FloorRun result;
        const double start = now();
        result.outcome = update(result.packets);
        result.wall = now() - start;
        return result;
    }

private:
    static constexpr int DeadlineMs = 5000;

    static double now() {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    }

    QString update(int& packets) {
        if (!step([this] { return command("QZ~RQ-V5\r", 15, QByteArray::fromHex("0d0a4f4b0d0a")); }))
            return QStringLiteral("identify failed");
        if (!step([this] { return command("QZ~FLASH\r", 13, "CT\r\n"); }))
            return QStringLiteral("connect failed");
        if (!step([&] { return ++packets, packet(erasePacket(), "BE\r\n"); }))
            return QStringLiteral("erase failed");
        const bool written = step([&] {
            for (int row = MemoryImage::FirstRow; row <= 0xFEC0; row += 64) {
                if (!chunkHasData(row))
                    continue;
                ++packets;
                if (!packet(programPacket(row), "PG\r\n"))
                    return false;
            }
            return true;
        });
        if (!written)
            return QStringLiteral("write failed");
        if (!step([&] { return ++packets, packet(flashPacket("ED", {}), "ED\r\n"); }))
            return QStringLiteral("end failed");
        return QStringLiteral("Completed.");
    }

    // Opens the port for one step and closes it after, as the program does.
    template <typename Step>
    bool step(Step body) {
        fd_ = ::open(QFile::encodeName(device_).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0)
            return false;
        termios t{};
        tcgetattr(fd_, &t);
        cfmakeraw(&t);
        cfsetispeed(&t, B57600);
        cfsetospeed(&t, B57600);
        tcsetattr(fd_, TCSANOW, &t);
        readMinimum_ = 1;
        deadline_ = 0;
        const bool ok = body();
        ::close(fd_);
        fd_ = -1;
        return ok;
    }

    void write(const QByteArray& bytes) {
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n = ::write(fd_, bytes.constData() + at, static_cast<size_t>(bytes.size() - at));
            if (n > 0) {
                at += n;
            } else if (errno == EAGAIN) {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, DeadlineMs);
            } else if (errno != EINTR) {
                return;
            }
        }
    }

    int waiting() const {
        int n = 0;
        return ::ioctl(fd_, FIONREAD, &n) == 0 ? n : 0;
    }

    void setReadMinimum(int bytes) {
        if (bytes == readMinimum_)
            return;
        termios t{};
        tcgetattr(fd_, &t);
        t.c_cc[VMIN] = static_cast<cc_t>(bytes);
        t.c_cc[VTIME] = 0;
        if (tcsetattr(fd_, TCSANOW, &t) == 0)
            readMinimum_ = bytes;
    }

    // Sleeps until at least `count` bytes are waiting or the deadline passes.
    bool waitFor(int count) {
        for (int n = waiting(); n < count; n = waiting()) {
            setReadMinimum(std::min(count - n, 255));
            const int left = static_cast<int>((deadline_ - now()) * 1000);
            if (left <= 0)
                return false;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, left) < 0 && errno != EINTR)
                return false;
            if (p.revents & (POLLHUP | POLLERR))
                return false;
        }
        return true;
    }

    // Everything waiting; the driver may hand it over in pieces.
    QByteArray readAll() {
        QByteArray bytes;
        for (int n = waiting(); n > 0; n = waiting()) {
            const qsizetype at = bytes.size();
            bytes.resize(at + n);
            const ssize_t got = ::read(fd_, bytes.data() + at, static_cast<size_t>(n));
            bytes.resize(at + std::max<ssize_t>(got, 0));
            if (got <= 0)
                break;
        }
        return bytes;
    }

    void armDeadline() { deadline_ = now() + DeadlineMs / 1000.0; }

    bool command(const QByteArray& text, int count, const QByteArray& answer) {
        write(text);
        armDeadline();
        if (!waitFor(count))
            return false;
        return readAll().mid(text.size(), answer.size()) == answer;
    }

    bool packet(const QByteArray& bytes, const QByteArray& answer) {
        write(bytes.first(512));
        armDeadline();
        QByteArray received;
        if (waitFor(512))
            received = readAll();
        write(bytes.sliced(512));
        if (!waitFor(524))
            return false;
        received += readAll();
        return received.size() >= 1036 && received.mid(1032, 4) == answer;
    }

    bool chunkHasData(int row) const {
        for (int r = row; r < row + 64; ++r)
            if (image_.RowHasData(r))
                return true;
        return false;
    }

    static QByteArray flashPacket(QByteArrayView letters, QByteArrayView payload) {
        QByteArray p(1032, '\xFF');
        p[1] = '\xFE';
        p.replace(2, 2, letters.toByteArray());
        p.replace(4, payload.size(), payload.toByteArray());
        unsigned sum = 0;
        for (int i = 2; i < 1031; ++i)
            sum += static_cast<unsigned char>(p[i]);
        p[1031] = static_cast<char>(sum);
        return p;
    }

    static QByteArray erasePacket() {
        return flashPacket(
            "BE", QByteArray::fromHex("000FEFFE000FDFFE000FBFFE000F9FFE000F7FFE000EFFFE000DFFFE000CFFFE"));
    }

    QByteArray programPacket(int row) const {
        QByteArray payload;
        payload.append(static_cast<char>(row >> 12));
        payload.append(static_cast<char>((row & 0xFFF) >> 4));
        payload.append(static_cast<char>((row & 0xF) << 4));
        for (int r = row; r < row + 64; ++r)
            for (int c = 0; c < 16; ++c)
                payload.append(static_cast<char>(image_.ImageData(r, c)));
        return flashPacket("PG", payload);
    }

    QString device_;
    MemoryImage image_;
    int fd_ = -1;
    int readMinimum_ = 1;
    double deadline_ = 0;
};

} // namespace rqv5::bench
