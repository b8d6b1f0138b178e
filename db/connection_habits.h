#pragma once

#include <QString>
#include <chrono>

namespace rqv5::db {

// The pause before the next try after `failures` tries in a row that failed
// (to connect, or a statement): a second, doubling, up to 15 seconds, so that
// a database back after an outage is met within 15 s and one that stays away
// is not hammered.
std::chrono::milliseconds retryDelay(int failures);

// `name` as the server lists a session (pg_stat_activity.application_name):
// printable ASCII, at most 63 bytes, as the server keeps it.
QString applicationName(const QString& name);

} // namespace rqv5::db
