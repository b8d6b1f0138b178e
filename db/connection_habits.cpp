/*
 * Two rules for database sessions: how long to pause after failed tries before trying again, and
 * the name a session reports to the server, reduced to printable ASCII.
 */
#include "connection_habits.h"

#include <algorithm>

namespace rqv5::db {

namespace {

constexpr std::chrono::milliseconds FirstRetry{1000};
constexpr std::chrono::milliseconds LongestRetry{15000};

} // namespace

std::chrono::milliseconds retryDelay(int failures) {
    std::chrono::milliseconds delay = FirstRetry;
    for (int i = 1; i < failures && delay < LongestRetry; ++i)
        delay *= 2;
    // For example, failures=5 doubles 1000 ms four times to 16000 ms, which is cut back to 15000.
    // Zero or fewer failures give 1000.
    return std::min(delay, LongestRetry);
}

QString applicationName(const QString& name) {
    QString printable = name;
    for (QChar& c : printable)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            c = QLatin1Char('?');
    return printable.left(63);
}

} // namespace rqv5::db
