/*
 * Reads a file handed over as a descriptor in two steps: checkDescriptor() refuses what fstat()
 * already shows, then readBounded() reads to the end under one size cap and one deadline. Each
 * outcome comes back as a BoundedRead.
 */
#include "bounded_read.h"

#include <QDeadlineTimer>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rqv5::bus {

namespace {

BoundedRead refusal(BoundedRead::Kind kind, QString reason) {
    BoundedRead read;
    read.kind = kind;
    read.reason = std::move(reason);
    return read;
}

// Reads errno at once, so call it right after the failing call, before anything else can change
// errno.
QString systemError(const char* what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

std::optional<BoundedRead> checkDescriptor(int fd, qint64 cap) {
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0)
        return refusal(BoundedRead::Kind::Failed, systemError("the descriptor cannot be read"));
    if (S_ISDIR(info.st_mode))
        return refusal(BoundedRead::Kind::NotAFile, QStringLiteral("a directory, not a file"));
    if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode) && !S_ISSOCK(info.st_mode) &&
        !S_ISCHR(info.st_mode))
        return refusal(BoundedRead::Kind::NotAFile, QStringLiteral("not a file"));
    // Only a regular file's size is known ahead; the other kinds are bounded while they are read.
    if (S_ISREG(info.st_mode) && info.st_size > cap)
        return refusal(BoundedRead::Kind::TooLarge, QStringLiteral("larger than %1 bytes").arg(cap));
    return std::nullopt;
}

BoundedRead readBounded(int fd, qint64 cap, int timeoutMs) {
    // One deadline for the whole read, not one per poll.
    const QDeadlineTimer deadline(timeoutMs);
    BoundedRead read;
    char buffer[65536];
    for (;;) {
        pollfd wanted{fd, POLLIN, 0};
        const int ready = ::poll(&wanted, 1, int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return refusal(BoundedRead::Kind::Failed, systemError("poll"));
        if (ready == 0)
            return refusal(BoundedRead::Kind::TimedOut,
                           QStringLiteral("no end of the file within %1 ms").arg(timeoutMs));
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got < 0)
            return refusal(BoundedRead::Kind::Failed, systemError("read"));
        if (got == 0)
            break;
        // Checked before appending: with cap 10 and 8 bytes held, a read of 3 makes 11 and is
        // refused, while exactly 10 would pass.
        if (read.bytes.size() + got > cap)
            return refusal(BoundedRead::Kind::TooLarge, QStringLiteral("larger than %1 bytes").arg(cap));
        read.bytes.append(buffer, got);
        // poll() returns at once while data keeps coming, so this check is what stops a writer
        // that never falls silent.
        if (deadline.hasExpired())
            return refusal(BoundedRead::Kind::TimedOut,
                           QStringLiteral("no end of the file within %1 ms").arg(timeoutMs));
    }
    read.kind = BoundedRead::Kind::Read;
    return read;
}

} // namespace rqv5::bus
