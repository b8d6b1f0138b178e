#pragma once

// Tests that talk over a pseudo-terminal need /dev/ptmx. A machine without it
// skips them; in CI (CI=true), which always has them, a missing one fails the
// test instead, so the suite cannot pass there with those tests silently left out.

#include <QTest>
#include <QtGlobal>
#include <unistd.h>

namespace rqv5::test {

inline bool ptyAvailable() {
    return ::access("/dev/ptmx", R_OK | W_OK) == 0;
}

inline bool runningInCi() {
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

} // namespace rqv5::test

// Skips the current test where no pseudo-terminal can be had, fails it in CI.
#define RQV5_REQUIRE_PTY()                                                                                   \
    do {                                                                                                     \
        if (!rqv5::test::ptyAvailable()) {                                                                   \
            if (rqv5::test::runningInCi())                                                                   \
                QFAIL("no pseudo-terminals (/dev/ptmx) in CI, where every test must run");                   \
            QSKIP("no pseudo-terminals on this machine (/dev/ptmx)");                                        \
        }                                                                                                    \
    } while (false)
