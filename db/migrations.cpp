/*
 * Keeps the database's schema in step with the migrations built into the program, and decides
 * whether this program may write to a schema that is newer than its own. migrate() applies every
 * step not yet applied, in one transaction and under an advisory lock. It notes each step in
 * schema_version, along with the step's oldest writer when the step's first line names one.
 * mayWrite() reads those notes back. schemaVersion() only reads. Every failure inside migrate()
 * goes through fail(), which rolls the transaction back and returns nothing.
 */
#include "migrations.h"

#include "pg_connection.h"
#include "words/translate.h"

#include <QRegularExpression>
#include <QVersionNumber>

namespace rqv5::db {

namespace {

// pg_advisory_xact_lock's key for our schema: "rqv5" in ASCII.
constexpr const char* LockKey = "1903326773";

// The ROLLBACK's own result is ignored, so the caller sees the error that caused the failure.
// Returning nothing lets each caller write `return fail(...)`.
std::optional<int> fail(PgConnection& connection, QString& error, const QString& why) {
    error = why;
    connection.exec("ROLLBACK");
    return std::nullopt;
}

} // namespace

int latestSchemaVersion() {
    // This relies on migrations() being oldest first, so its last entry is the newest. With no
    // migrations the version is 0.
    return migrations().isEmpty() ? 0 : migrations().constLast().version;
}

QString oldestWriter(const Migration& m) {
    // With the multiline option, ^ and $ match at each line. Only the first 200 bytes are
    // searched, and the capturedStart() == 0 test keeps only a match on the very first line. For
    // example, a first line of "-- oldest writer: 5.0.0" gives "5.0.0".
    static const QRegularExpression line(QStringLiteral("^-- oldest writer: ([0-9][0-9.]*)\\s*$"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromUtf8(m.sql.left(200)));
    return match.hasMatch() && match.capturedStart() == 0 ? match.captured(1) : QString();
}

std::optional<bool> mayWrite(PgConnection& connection, int version, QString& error) {
    // A schema at or behind ours has no newer steps to check.
    if (version <= latestSchemaVersion())
        return true;
    const auto newer = [&] {
        return translate("database", "the database's schema is at version %1, newer than this "
                                     "program's %2: update rqv5flash")
            .arg(version)
            .arg(latestSchemaVersion());
    };
    // Every schema newer than ours was made by a program that notes each
    // step's oldest writer: a schema without that column is not one of those.
    const PgResult r = connection.exec(
        "SELECT version, oldest_writer FROM schema_version WHERE version > $1 ORDER BY version",
        {QByteArray::number(latestSchemaVersion())});
    if (!r.ok()) {
        // 42703 is PostgreSQL's undefined_column state, so the table here has no oldest_writer
        // column.
        if (r.sqlState() == QLatin1String("42703")) {
            error = newer();
            return false;
        }
        error = r.error();
        return std::nullopt;
    }
    // RQV5_VERSION is this program's version, fixed when it is compiled.
    const QVersionNumber ours = QVersionNumber::fromString(QStringLiteral(RQV5_VERSION));
    for (int row = 0; row < r.rows(); ++row) {
        const QString oldest = r.value(row, "oldest_writer");
        // A null oldest writer, or one later than ours, forbids writing. With this program at
        // 5.1.0, a step naming 5.2.0 forbids it and a step naming 5.0.0 allows it. Every newer
        // step must allow it.
        if (r.isNull(row, r.column("oldest_writer")) || QVersionNumber::fromString(oldest) > ours) {
            error = oldest.isEmpty()
                        ? newer()
                        : translate("database", "the database's schema is at version %1, which "
                                                "rqv5flash %2 or later may write to: update rqv5flash")
                              .arg(version)
                              .arg(oldest);
            return false;
        }
    }
    return true;
}

std::optional<int> migrate(PgConnection& connection, QString& error) {
    const auto step = [&](const QByteArray& sql) {
        const PgResult r = connection.exec(sql);
        if (!r.ok())
            error = r.error();
        return r.ok();
    };
    // SET LOCAL lasts only until the transaction ends, so the session's own time-outs return after
    // COMMIT or ROLLBACK. The lock is taken before schema_version is read, so a second program
    // starting at the same moment waits here and then sees the steps the first one applied.
    if (!step("BEGIN") || !step("SET LOCAL statement_timeout = 0") || !step("SET LOCAL lock_timeout = 0") ||
        !step(QByteArray("SELECT pg_advisory_xact_lock(") + LockKey + ")") ||
        !step("CREATE TABLE IF NOT EXISTS schema_version (version integer PRIMARY KEY, name text NOT NULL, "
              "applied timestamptz NOT NULL DEFAULT now())"))
        return fail(connection, error, error);
    // Read inside the transaction after the lock is held. An empty table gives 0.
    const PgResult current = connection.exec("SELECT coalesce(max(version), 0) AS version FROM schema_version");
    if (!current.ok())
        return fail(connection, error, current.error());
    const int was = current.value(0, "version").toInt();
    if (was > latestSchemaVersion()) {
        // Newer than this program: nothing to apply. It is used as it is when
        // its steps let this program write, and left alone either way.
        const std::optional<bool> may = mayWrite(connection, was, error);
        if (!may || !*may)
            return fail(connection, error, error);
        // Nothing was changed. Rolling back releases the lock, and the version that was found is
        // returned.
        connection.exec("ROLLBACK");
        return was;
    }
    for (const Migration& m : migrations()) {
        // Steps at or below the database's version are already applied and are skipped.
        if (m.version <= was)
            continue;
        // The error is prefixed with the step's name. The rollback also undoes every step this run
        // applied before it.
        if (!step(m.sql))
            return fail(connection, error, translate("database", "migration %1: %2").arg(m.name, error));
        const PgResult noted = connection.exec("INSERT INTO schema_version (version, name) VALUES ($1, $2)",
                                               {QByteArray::number(m.version), m.name.toUtf8()});
        if (!noted.ok())
            return fail(connection, error, noted.error());
        // The column is made by a step of its own: the steps before it name none.
        if (const QString oldest = oldestWriter(m); !oldest.isEmpty()) {
            const PgResult writer =
                connection.exec("UPDATE schema_version SET oldest_writer = $2 WHERE version = $1",
                                {QByteArray::number(m.version), oldest.toUtf8()});
            if (!writer.ok())
                return fail(connection, error, writer.error());
        }
    }
    // Only at the commit do the steps and their notes become visible to others, and the advisory
    // lock is released.
    if (!step("COMMIT"))
        return fail(connection, error, error);
    // This is the version found before the steps ran, not the version reached.
    return was;
}

std::optional<int> schemaVersion(PgConnection& connection, QString& error) {
    // to_regclass follows the search path, as the statements that use the tables do.
    const PgResult present = connection.exec("SELECT to_regclass('schema_version') IS NOT NULL AS present");
    if (!present.ok()) {
        error = present.error();
        return std::nullopt;
    }
    // PostgreSQL returns booleans as the text "t" or "f". Without the table, the database holds
    // none of our schema.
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
