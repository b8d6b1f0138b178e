#pragma once

// A test that cannot run on this machine (no pseudo-terminals, a file system
// that ignores permissions...) skips. CI (CI=true) is set up so that every test
// runs, so there the same reason fails the test instead: the suite cannot pass
// in CI with tests silently left out.

#include <QTest>
#include <QtGlobal>

namespace rqv5::test {

inline bool runningInCi() {
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

} // namespace rqv5::test

// Skips the current test for `reason` (a string literal), fails it in CI.
#define RQV5_SKIP_OUTSIDE_CI(reason)                                                                         \
    do {                                                                                                     \
        if (rqv5::test::runningInCi())                                                                       \
            QFAIL(reason "; in CI every test must run");                                                     \
        QSKIP(reason);                                                                                       \
    } while (false)
