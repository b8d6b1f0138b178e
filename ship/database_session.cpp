#include "database_session.h"

#include "db/migrations.h"
#include "record/log_reader.h"
#include "record_rows.h"

#include <QCoreApplication>

namespace rqv5::ship {

// A line of the batch as what goes to the database.
struct PreparedLine {
    RecordRow row;
    qint64 offset = 0;
    QByteArray text;
    QString name; // the record, for a message; empty for a line that is no record
};

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("ship", text);
}

// Errors after which trying again later may work: the connection, the
// server's resources, a conflict with another transaction. Any other is the
// database refusing the record itself.
bool passing(const QString& state) {
    static const QStringList classes{QStringLiteral("08"), QStringLiteral("40"), QStringLiteral("53"),
                                     QStringLiteral("57"), QStringLiteral("58"), QStringLiteral("XX")};
    return state.isEmpty() || classes.contains(state.left(2));
}

} // namespace

bool DatabaseSession::open(QString& error) {
    if (!connection_.open(conninfo_, error))
        return false;
    if (!db::migrate(connection_, error)) {
        error = tr("the database's schema could not be brought up to date: %1").arg(error);
        connection_.close();
        return false;
    }
    for (const Statement& s : recordStatements())
        if (!connection_.prepare(s.name, s.sql, error)) {
            connection_.close();
            return false;
        }
    return true;
}

bool DatabaseSession::lost(const db::PgResult& result, BatchOutcome& outcome) {
    if (!passing(result.sqlState()) && connection_.isOpen())
        return false;
    failed(result, outcome);
    return true;
}

void DatabaseSession::failed(const db::PgResult& result, BatchOutcome& outcome) {
    outcome.error = result.error();
    connection_.exec("ROLLBACK");
    if (!connection_.isOpen() || result.sqlState().startsWith(QLatin1String("08")) ||
        result.sqlState().startsWith(QLatin1String("57")))
        connection_.close();
}

// All lines, then one commit: the way almost every batch goes.
bool DatabaseSession::runFast(const QList<PreparedLine>& lines, BatchOutcome& outcome) {
    for (const PreparedLine& line : lines) {
        const db::PgResult r = connection_.execPrepared(line.row.statement, line.row.parameters);
        if (r.ok())
            continue;
        if (lost(r, outcome))
            return false;
        connection_.exec("ROLLBACK");
        return runOneByOne(lines, outcome);
    }
    const db::PgResult commit = connection_.exec("COMMIT");
    if (!commit.ok())
        failed(commit, outcome);
    return commit.ok();
}

// Each line behind a savepoint, so that a record the database refuses is kept
// as unshipped with its reason and the others land.
bool DatabaseSession::runOneByOne(const QList<PreparedLine>& lines, BatchOutcome& outcome) {
    if (const db::PgResult begin = connection_.exec("BEGIN"); !begin.ok()) {
        failed(begin, outcome);
        return false;
    }
    for (const PreparedLine& line : lines) {
        connection_.exec("SAVEPOINT line");
        const db::PgResult r = connection_.execPrepared(line.row.statement, line.row.parameters);
        if (!r.ok()) {
            if (lost(r, outcome))
                return false;
            connection_.exec("ROLLBACK TO SAVEPOINT line");
            const QString why = r.error().section(QLatin1Char('\n'), 0, 0);
            outcome.messages
                << tr("byte %1: the database refused %2: %3").arg(line.offset).arg(line.name, why);
            ++outcome.refused;
            --outcome.records;
            RecordRow row = unshippedRow(currentFile_, line.offset, line.text, why);
            const db::PgResult noted = connection_.execPrepared(row.statement, row.parameters);
            if (!noted.ok() && lost(noted, outcome))
                return false;
        }
        connection_.exec("RELEASE SAVEPOINT line");
    }
    const db::PgResult commit = connection_.exec("COMMIT");
    if (!commit.ok())
        failed(commit, outcome);
    return commit.ok();
}

BatchOutcome DatabaseSession::ship(const LogBatch& batch) {
    BatchOutcome outcome;
    currentFile_ = batch.file;
    QList<PreparedLine> lines;
    lines.reserve(batch.lines.size());
    for (const LogLine& line : batch.lines) {
        if (line.text.trimmed().isEmpty())
            continue; // the newline a writer puts after a torn line: nothing was there
        bool torn = false;
        const std::optional<QJsonObject> record = recordFromLine(line.text, &torn);
        QString why;
        std::optional<RecordRow> row = record ? rowForRecord(*record, why) : std::nullopt;
        if (!record)
            why = tr("no record (torn, not UTF-8, not JSON or of an unknown schema)");
        if (row) {
            lines.append({*row, line.offset, line.text, recordName(*record)});
            ++outcome.records;
            continue;
        }
        lines.append({unshippedRow(batch.file, line.offset, line.text, why), line.offset, line.text, {}});
        outcome.messages << tr("byte %1: %2; kept in unshipped_lines").arg(line.offset).arg(why);
        ++outcome.notRecords;
    }
    if (!isOpen()) {
        outcome.error = tr("not connected");
        outcome.records = 0;
        return outcome;
    }
    if (const db::PgResult begin = connection_.exec("BEGIN"); !begin.ok()) {
        failed(begin, outcome);
        outcome.records = 0;
        return outcome;
    }
    outcome.landed = runFast(lines, outcome);
    if (!outcome.landed)
        outcome = BatchOutcome{false, 0, 0, 0, {}, outcome.error};
    return outcome;
}

} // namespace rqv5::ship
