#include "migrations.h"

#include "pg_connection.h"

#include <QCoreApplication>

namespace rqv5::db {

namespace {

// pg_advisory_xact_lock's key for our schema: "rqv5" in ASCII.
constexpr const char* LockKey = "1903326773";

std::optional<int> fail(PgConnection& connection, QString& error, const QString& why) {
    error = why;
    connection.exec("ROLLBACK");
    return std::nullopt;
}

} // namespace

int latestSchemaVersion() {
    return migrations().isEmpty() ? 0 : migrations().constLast().version;
}

std::optional<int> migrate(PgConnection& connection, QString& error) {
    const auto step = [&](const QByteArray& sql) {
        const PgResult r = connection.exec(sql);
        if (!r.ok())
            error = r.error();
        return r.ok();
    };
    if (!step("BEGIN") || !step("SET LOCAL statement_timeout = 0") || !step("SET LOCAL lock_timeout = 0") ||
        !step(QByteArray("SELECT pg_advisory_xact_lock(") + LockKey + ")") ||
        !step("CREATE TABLE IF NOT EXISTS schema_version (version integer PRIMARY KEY, name text NOT NULL, "
              "applied timestamptz NOT NULL DEFAULT now())"))
        return fail(connection, error, error);
    const PgResult current = connection.exec("SELECT coalesce(max(version), 0) FROM schema_version");
    if (!current.ok())
        return fail(connection, error, current.error());
    const int was = current.value(0, 0).toInt();
    if (was > latestSchemaVersion())
        return fail(connection, error,
                    QCoreApplication::translate("database",
                                                "the database's schema is at version %1, newer than this "
                                                "program's %2: update rqv5flash")
                        .arg(was)
                        .arg(latestSchemaVersion()));
    for (const Migration& m : migrations()) {
        if (m.version <= was)
            continue;
        if (!step(m.sql))
            return fail(connection, error,
                        QCoreApplication::translate("database", "migration %1: %2").arg(m.name, error));
        const PgResult noted = connection.exec("INSERT INTO schema_version (version, name) VALUES ($1, $2)",
                                               {QByteArray::number(m.version), m.name.toUtf8()});
        if (!noted.ok())
            return fail(connection, error, noted.error());
    }
    if (!step("COMMIT"))
        return fail(connection, error, error);
    return was;
}

std::optional<int> schemaVersion(PgConnection& connection, QString& error) {
    // to_regclass follows the search path, as the statements that use the tables do.
    const PgResult present = connection.exec("SELECT to_regclass('schema_version') IS NOT NULL AS present");
    if (!present.ok()) {
        error = present.error();
        return std::nullopt;
    }
    if (present.value(0, "present") != QLatin1String("t"))
        return 0;
    const PgResult r = connection.exec("SELECT coalesce(max(version), 0) AS version FROM schema_version");
    if (!r.ok()) {
        error = r.error();
        return std::nullopt;
    }
    return r.value(0, "version").toInt();
}

} // namespace rqv5::db
