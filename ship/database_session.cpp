#include "database_session.h"

#include "db/migrations.h"
#include "record/log_reader.h"
#include "record_rows.h"

#include <QCoreApplication>
#include <QMap>

namespace rqv5::ship {

// A line of the batch as what goes to the database.
struct PreparedLine {
    RecordRow row;
    qint64 offset = 0;
    QByteArray text;
    QString name; // the record, for a message; empty for a line that is no record
    std::optional<std::pair<QString, QByteArray>> seen; // the station and when, for stations
};

namespace {

// Errors after which trying again later may work: the connection, the
// server's resources, a conflict with another transaction. Any other is the
// database refusing the record itself.
bool passing(const QString& state) {
    static const QStringList classes{QStringLiteral("08"), QStringLiteral("40"), QStringLiteral("53"),
                                     QStringLiteral("57"), QStringLiteral("58"), QStringLiteral("XX")};
    return state.isEmpty() || classes.contains(state.left(2));
}

// One row per station seen in `lines` (all of them, or those in `landed`).
QList<RecordRow> stationRows(const QList<PreparedLine>& lines, const QList<bool>& landed = {}) {
    QMap<QString, QList<QByteArray>> times;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].seen && (landed.isEmpty() || landed[i]))
            times[lines[i].seen->first] << lines[i].seen->second;
    QList<RecordRow> rows;
    for (auto it = times.cbegin(); it != times.cend(); ++it)
        rows << stationsRow(it.key(), it.value());
    return rows;
}

} // namespace

bool DatabaseSession::open(QString& error) {
    if (!connection_.open(conninfo_, error))
        return false;
    if (!db::migrate(connection_, error)) {
        error =
            QCoreApplication::translate("ship", "the database's schema could not be brought up to date: %1")
                .arg(error);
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

// All lines and the commit sent at once (libpq's pipeline: one round trip),
// the way almost every batch goes. When one fails, the batch is done again a
// line at a time.
bool DatabaseSession::runFast(const QList<PreparedLine>& lines, BatchOutcome& outcome) {
    QList<db::PgStatement> statements;
    statements.reserve(lines.size() + 2);
    statements.append({{}, "BEGIN", {}});
    for (const PreparedLine& line : lines)
        statements.append({line.row.statement, {}, line.row.parameters});
    for (const RecordRow& row : stationRows(lines))
        statements.append({row.statement, {}, row.parameters});
    statements.append({{}, "COMMIT", {}});
    const db::PgPipelineFailure failure = connection_.execPipelined(statements);
    if (failure.index < 0)
        return true;
    if (lost(failure.result, outcome))
        return false;
    connection_.exec("ROLLBACK");
    return runOneByOne(lines, outcome);
}

// Each line behind a savepoint, so that a record the database refuses is kept
// as unshipped with its reason and the others land.
bool DatabaseSession::runOneByOne(const QList<PreparedLine>& lines, BatchOutcome& outcome) {
    if (const db::PgResult begin = connection_.exec("BEGIN"); !begin.ok()) {
        failed(begin, outcome);
        return false;
    }
    QList<bool> landed;
    for (const PreparedLine& line : lines) {
        connection_.exec("SAVEPOINT line");
        const db::PgResult r = connection_.execPrepared(line.row.statement, line.row.parameters);
        landed << r.ok();
        if (!r.ok()) {
            if (lost(r, outcome))
                return false;
            connection_.exec("ROLLBACK TO SAVEPOINT line");
            const QString why = r.error().section(QLatin1Char('\n'), 0, 0);
            outcome.messages << QCoreApplication::translate("ship", "byte %1: the database refused %2: %3")
                                    .arg(line.offset)
                                    .arg(line.name, why);
            ++outcome.refused;
            --outcome.records;
            RecordRow row = unshippedRow(currentFile_, line.offset, line.text, why);
            const db::PgResult noted = connection_.execPrepared(row.statement, row.parameters);
            if (!noted.ok() && lost(noted, outcome))
                return false;
        }
        connection_.exec("RELEASE SAVEPOINT line");
    }
    for (const RecordRow& row : stationRows(lines, landed))
        if (const db::PgResult r = connection_.execPrepared(row.statement, row.parameters); !r.ok()) {
            failed(r, outcome);
            return false;
        }
    const db::PgResult commit = connection_.exec("COMMIT");
    if (!commit.ok())
        failed(commit, outcome);
    return commit.ok();
}

namespace {

// The batch's lines as what goes to the database: a record's row, or the line
// kept as unshipped with why. A record glued to the end of a torn line (as an
// older version left them) goes in, and the torn line is kept too.
QList<PreparedLine> prepareLines(const LogBatch& batch, BatchOutcome& outcome) {
    QList<PreparedLine> lines;
    lines.reserve(batch.lines.size());
    const auto keep = [&](const LogLine& line, const QString& why) {
        lines.append({unshippedRow(batch.file, line.offset, line.text, why), line.offset, line.text, {}, {}});
        outcome.messages << QCoreApplication::translate("ship", "byte %1: %2; kept in unshipped_lines")
                                .arg(line.offset)
                                .arg(why);
        ++outcome.notRecords;
    };
    for (const LogLine& line : batch.lines) {
        if (line.text.trimmed().isEmpty())
            continue; // the newline a writer puts after a torn line: nothing was there
        bool torn = false;
        const std::optional<QJsonObject> record = recordFromLine(line.text, &torn);
        if (!record) {
            keep(line, QCoreApplication::translate(
                           "ship", "no record (torn, not UTF-8, not JSON or of an unknown schema)"));
            continue;
        }
        QString why;
        const std::optional<RecordRow> row = rowForRecord(*record, why);
        if (!row) {
            keep(line, why);
            continue;
        }
        if (torn)
            keep(line, QCoreApplication::translate("ship", "a torn line; the record at its end is shipped"));
        lines.append({*row, line.offset, line.text, recordName(*record), stationSeen(*record)});
        ++outcome.records;
    }
    return lines;
}

} // namespace

BatchOutcome DatabaseSession::ship(const LogBatch& batch) {
    BatchOutcome outcome;
    currentFile_ = batch.file;
    const QList<PreparedLine> lines = prepareLines(batch, outcome);
    if (!isOpen()) {
        outcome.error = QCoreApplication::translate("ship", "not connected");
        outcome.landed = false;
    } else {
        outcome.landed = runFast(lines, outcome);
    }
    if (!outcome.landed)
        outcome = BatchOutcome{false, 0, 0, 0, {}, outcome.error};
    return outcome;
}

} // namespace rqv5::ship
