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

// Brings the database's schema to the program's: the migrations not yet
// applied, in order, in one transaction, under an advisory lock so that two
// shippers starting at once apply them once. Each applied step is noted in the
// table schema_version (version, name, applied). Returns the version the
// database was at, or nothing with `error` set (nothing then changed).
// A database newer than the program is an error too: its rows may mean what
// this program does not know.
std::optional<int> migrate(PgConnection& connection, QString& error);

} // namespace rqv5::db
