#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace rqv5::bus {

// What reading a file handed over as a descriptor came to. The reading is
// bounded twice, so that no client can hold the station up: by size (a file
// or a pipe that never ends) and by time (a pipe nobody writes to).
struct BoundedRead {
    enum class Kind { Read, NotAFile, TooLarge, TimedOut, Failed };
    Kind kind = Kind::Failed;
    QByteArray bytes; // all of it, when Read
    QString reason;   // in English, for the error's message
};

// What fstat() tells at once: a directory (or a kind that holds no bytes to
// read) and a regular file above `cap` are refused before any read. Nullopt:
// worth reading.
std::optional<BoundedRead> checkDescriptor(int fd, qint64 cap);

// Reads `fd` to its end, at most `cap` bytes and for at most `timeoutMs` in
// all. Blocks the calling thread that long at most; never on a silent pipe.
BoundedRead readBounded(int fd, qint64 cap, int timeoutMs);

} // namespace rqv5::bus
