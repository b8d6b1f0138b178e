#pragma once

// Tests that talk over a pseudo-terminal need /dev/ptmx. A machine without it
// skips them; in CI, which always has them, a missing one fails the test
// instead (skip_outside_ci.h).

#include "skip_outside_ci.h"

#include <unistd.h>

namespace rqv5::test {

inline bool ptyAvailable() {
    return ::access("/dev/ptmx", R_OK | W_OK) == 0;
}

} // namespace rqv5::test

// Skips the current test where no pseudo-terminal can be had, fails it in CI.
#define RQV5_REQUIRE_PTY()                                                                                   \
    do {                                                                                                     \
        if (!rqv5::test::ptyAvailable())                                                                     \
            RQV5_SKIP_OUTSIDE_CI("no pseudo-terminals on this machine (/dev/ptmx)");                         \
    } while (false)
