#pragma once

// A database named the way libpq names one: a conninfo string
// ("host=db1 user=ship dbname=rqv5"), a URI ("postgresql://ship@db1/rqv5") or a
// service ("service=rqv5flash", from pg_service.conf). Secrets, the password
// and the client key's passphrase (sslpassword), come from PGPASSFILE,
// ~/.pgpass or the service file, never from our command line: a command line
// is there for every user of the machine to read in `ps`.

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace rqv5::db {

// `conninfo` as it may be printed, in a message, a log or a status line: as
// "key=value" pairs, every secret left out. What libpq cannot read prints as
// a placeholder, since it may hold a secret in a form we do not know.
QString printableConninfo(const QString& conninfo);

// The options libpq itself keeps out of sight ("password", "sslpassword", ...).
const QStringList& secretOptions();

// The secret options `conninfo` holds itself, by name and in libpq's order:
// password= or user:password@ in a URI, sslpassword=, ... Empty when it holds
// none, or when libpq cannot read it.
QStringList conninfoSecrets(const QString& conninfo);

// Why libpq cannot read `conninfo`, or nothing when it can. The reason names
// no value, so it may be printed.
std::optional<QString> conninfoProblem(const QString& conninfo);

// A deadline as a user gives one (--deadline, "deadline = "): 1 to 86400 whole
// seconds; nothing, with `problem` saying so, for anything else.
std::optional<std::chrono::seconds> deadlineFromText(const QString& text, QString& problem);

} // namespace rqv5::db
