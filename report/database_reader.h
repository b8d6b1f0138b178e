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

// Every statement reportFromDatabase() would run for `request` (the session's
// settings first), each whole and ended by ';', its parameters listed before
// it in comments ("-- $1 = '2026-12-01T00:00:00.000Z'"), none of them run.
// It connects to make them: the schema's version, the runs still going on
// and the time span of the days are read. Nullopt with `error` as
// reportFromDatabase() has it.
std::optional<QByteArray> databaseStatements(const QString& conninfo, const ReportRequest& request,
                                             QString& error);

} // namespace rqv5
