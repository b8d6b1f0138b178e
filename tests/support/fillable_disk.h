#pragma once

// A log on a disk the test fills (every write fails as a full disk's does)
// and frees again: the log writes while the flag returned is false.

#include "record/attempt_log.h"

#include <atomic>
#include <cerrno>
#include <memory>
#include <unistd.h>

namespace rqv5::test {

inline std::shared_ptr<std::atomic<bool>> fillableDisk(AttemptLog& log) {
    auto full = std::make_shared<std::atomic<bool>>(false);
    log.setWriteFunction([full](int fd, const char* data, size_t size) -> ssize_t {
        if (*full) {
            errno = ENOSPC;
            return -1;
        }
        return ::write(fd, data, size);
    });
    return full;
}

} // namespace rqv5::test
