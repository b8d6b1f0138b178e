#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace rqv5::db {

class PgConnection;

// One step of the schema: db/migrations/NNNN_name.sql, compiled in.
struct Migration {
    int version;
    QString name;
    QByteArray sql;
};

// Every step, oldest first.
const QList<Migration>& migrations();

// The version the program's schema is at: the newest migration's.
int latestSchemaVersion();

// The oldest program version that may still write to a schema with step `m`,
// from its first line ("-- oldest writer: 5.0.0"); empty where it names none,
// and then only programs that know the step may write.
QString oldestWriter(const Migration& m);

// Whether this program may write to a database whose schema is at `version`:
// at or behind its own, or newer with every newer step naming an oldest writer
// no later than this program. Nothing, with `error` set, when the steps
// cannot be read; false with `error` saying which version is needed.
std::optional<bool> mayWrite(PgConnection& connection, int version, QString& error);

// Brings the database's schema to the program's: the migrations not yet
// applied, in order, in one transaction, under an advisory lock so that two
// shippers starting at once apply them once. Each applied step is noted in the
// table schema_version (version, name, applied). Returns the version the
// database was at, or nothing with `error` set (nothing then changed).
// A database newer than the program is left as it is: an error unless
// mayWrite() allows it.
// A migration may rewrite every row, so the server's statement and lock
// time-outs are lifted for it; the connection's deadline still bounds it.
std::optional<int> migrate(PgConnection& connection, QString& error);

// The version the database's schema is at, read and nothing made: 0 when it
// has none of ours yet. Nothing, with `error` set, when it cannot be read.
std::optional<int> schemaVersion(PgConnection& connection, QString& error);

} // namespace rqv5::db
