#pragma once

#include "report.h"

#include <QString>
#include <optional>

namespace rqv5 {

// The report of the records shipped to the PostgreSQL database `conninfo`
// names (a conninfo string, a URI or service=NAME; the password from
// PGPASSFILE, ~/.pgpass or the service file). The database counts: each total,
// group, median and cause is one row of an aggregate query, and only the CSV
// takes the attempts one by one. The same records give the same figures as
// from their files. Nullopt with `error` (naming the server and the user,
// never a password) when the database cannot be read.
std::optional<Report> reportFromDatabase(const QString& conninfo, const ReportRequest& request,
                                         QString& error);

} // namespace rqv5
