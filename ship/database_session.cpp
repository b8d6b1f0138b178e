#include "database_session.h"

#include "db/migrations.h"
#include "record/log_reader.h"
#include "record_rows.h"
#include "ship_sql.h"
#include "words/translate.h"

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

// One row per station seen in `lines` (all of them, or the one line `only`).
QList<RecordRow> stationRows(const QList<PreparedLine>& lines, qsizetype only = -1) {
    QMap<QString, QList<QByteArray>> times;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].seen && (only < 0 || i == only))
            times[lines[i].seen->first] << lines[i].seen->second;
    QList<RecordRow> rows;
    for (auto it = times.cbegin(); it != times.cend(); ++it)
        rows << stationsRow(it.key(), it.value());
    return rows;
}

QString firstLine(const QString& text) {
    return text.section(QLatin1Char('\n'), 0, 0);
}

} // namespace

// A site's views that count today's records are told, when the batch commits,
// that records came (the site view reads them again, a few seconds apart).
constexpr const char* RecordsNotify = "NOTIFY rqv5_records";

bool recordsFault(const QString& sqlState) {
    // 22: a value the type does not take; 23: a constraint the values break;
    // 54: a value too large for the server (an index row, a field).
    return sqlState.startsWith(QLatin1String("22")) || sqlState.startsWith(QLatin1String("23")) ||
           sqlState.startsWith(QLatin1String("54"));
}

bool DatabaseSession::open(QString& error) {
    if (!connection_.open(conninfo_, error, applicationName_))
        return false;
    const std::optional<int> version = db::schemaVersion(connection_, error);
    if (!version) {
        error = translate("ship", "the database's schema could not be read: %1").arg(error);
        connection_.close();
        return false;
    }
    // A database already at this program's schema is used as it is: a role
    // that may only read and write rows ships into it. Only one that is
    // behind (new, or made by an older program) is brought up to date here.
    // A newer one, made by a program that may come later to this bench, is
    // written to as it is while its steps let this program write.
    if (*version > db::latestSchemaVersion()) {
        const std::optional<bool> may = db::mayWrite(connection_, *version, error);
        if (!may || !*may) {
            connection_.close();
            return false;
        }
    } else if (*version != db::latestSchemaVersion() && !db::migrate(connection_, error)) {
        error = translate("ship", "the database's schema (version %1) could not be brought up to "
                                  "date (version %2); its owner can run 'rqv5flash ship --migrate': %3")
                    .arg(*version)
                    .arg(db::latestSchemaVersion())
                    .arg(error);
        connection_.close();
        return false;
    }
    for (const Statement& s : recordStatements())
        if (!connection_.prepare(s.name, s.sql, error)) {
            connection_.close();
            return false;
        }
    if (!bench_.isEmpty() && (!connection_.prepare("mark", shipSql("mark"), error) || !readMarks(error))) {
        connection_.close();
        return false;
    }
    return true;
}

bool DatabaseSession::readMarks(QString& error) {
    const db::PgResult r = connection_.exec(shipSql("marks"), {bench_.toUtf8()});
    if (!r.ok()) {
        error =
            translate("ship", "how far this bench's logs are shipped could not be read: %1").arg(cause(r));
        return false;
    }
    marks_.clear();
    for (int i = 0; i < r.rows(); ++i) {
        LogMarks& log = marks_[r.value(i, "log")];
        const QByteArray head = r.value(i, "head").toLatin1();
        log.files.insert(head, {r.value(i, "shipped_to").toLongLong(), r.value(i, "lines").toLongLong()});
        if (r.value(i, "newest") == QLatin1String("t"))
            log.newest = head;
    }
    return true;
}

std::optional<RecordRow> DatabaseSession::markRow(const LogBatch& batch) const {
    if (bench_.isEmpty() || batch.after.head.isEmpty())
        return std::nullopt;
    return RecordRow{"mark",
                     {bench_.toUtf8(), batch.log.toUtf8(), batch.after.head,
                      QByteArray::number(batch.after.offset), QByteArray::number(batch.after.lines)}};
}

QString DatabaseSession::cause(const db::PgResult& result) {
    const QString state = result.sqlState();
    const QString server = connection_.host().isEmpty() ? QStringLiteral("?") : connection_.host();
    const QString said = firstLine(result.error());
    if (state == QLatin1String("25006"))
        return translate("ship", "the database on %1 is read-only (a standby, or "
                                 "default_transaction_read_only): %2")
            .arg(server, said);
    if (state == QLatin1String("42501")) {
        QStringList missing;
        if (const db::PgResult rights = connection_.exec(shipSql("missing_rights")); rights.ok())
            for (int i = 0; i < rights.rows(); ++i)
                missing << QStringLiteral("%1 on %2")
                               .arg(rights.value(i, "privilege"), rights.value(i, "relation"));
        return missing.isEmpty()
                   ? translate("ship", "user %1 lacks a right: %2").arg(connection_.user(), said)
                   : translate("ship", "user %1 lacks a right: %2 (missing: %3)")
                         .arg(connection_.user(), said, missing.join(QStringLiteral(", ")));
    }
    if (state == QLatin1String("55P03") || state == QLatin1String("57014")) {
        QStringList holders;
        const QByteArray waited = QByteArray::number(double(connection_.lockTimeout().count()) / 1000.0);
        if (const db::PgResult h = connection_.exec(shipSql("lock_holders"), {waited}); h.ok())
            for (int i = 0; i < h.rows(); ++i)
                holders << translate("ship", "pid %1 (%2, user %3) on %4 for %5 s")
                               .arg(h.value(i, "pid"), h.value(i, "application"), h.value(i, "username"),
                                    h.value(i, "relation"), h.value(i, "seconds"));
        const QString what =
            state == QLatin1String("55P03")
                ? translate("ship", "a lock held by another session kept the records out "
                                    "for %1 s")
                      .arg(connection_.lockTimeout().count() / 1000)
                : translate("ship", "the database on %1 did not finish a statement within %2 s")
                      .arg(server)
                      .arg(connection_.statementTimeout().count() / 1000);
        return holders.isEmpty()
                   ? what
                   : translate("ship", "%1; held by %2").arg(what, holders.join(QStringLiteral(", ")));
    }
    return said;
}

DatabaseSession::Step DatabaseSession::waits(const db::PgResult& result, BatchOutcome& outcome) {
    if (connection_.isOpen()) {
        connection_.exec("ROLLBACK");
        outcome.error = cause(result);
    } else {
        outcome.error = firstLine(result.error());
    }
    // A server shutting down or a connection in doubt is opened anew.
    if (result.sqlState().startsWith(QLatin1String("08")) ||
        result.sqlState().startsWith(QLatin1String("57P")))
        connection_.close();
    return Step::Wait;
}

// All lines and the commit sent at once (libpq's pipeline: one round trip),
// the way almost every batch goes. When a record's values fail, the batch is
// done again a line at a time.
DatabaseSession::Step DatabaseSession::runFast(const QList<PreparedLine>& lines, BatchOutcome& outcome) {
    QList<db::PgStatement> statements;
    statements.reserve(lines.size() + 2);
    statements.append({{}, "BEGIN", {}});
    for (const PreparedLine& line : lines)
        statements.append({line.row.statement, {}, line.row.parameters});
    for (const RecordRow& row : stationRows(lines))
        statements.append({row.statement, {}, row.parameters});
    if (currentMark_)
        statements.append({currentMark_->statement, {}, currentMark_->parameters});
    statements.append({{}, RecordsNotify, {}});
    statements.append({{}, "COMMIT", {}});
    db::PgPipelineFailure failure = connection_.execPipelined(statements);
    if (failure.index < 0)
        return Step::Landed;
    if (!connection_.isOpen() || failure.result.failure() != db::PgFailure::None ||
        !recordsFault(failure.result.sqlState()))
        return waits(failure.result, outcome);
    connection_.exec("ROLLBACK");
    return Step::Isolate;
}

// Each line behind a savepoint, with its station, so that a record the
// database refuses is kept as unshipped with its reason and the others land.
DatabaseSession::Step DatabaseSession::runOneByOne(const QList<PreparedLine>& lines, BatchOutcome& outcome) {
    if (const db::PgResult begin = connection_.exec("BEGIN"); !begin.ok())
        return waits(begin, outcome);
    int passed = 0;
    QStringList failures; // each record's error, to tell one common to all
    BatchOutcome refusals;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const PreparedLine& line = lines[i];
        if (const db::PgResult r = connection_.exec("SAVEPOINT line"); !r.ok())
            return waits(r, outcome);
        db::PgResult r = connection_.execPrepared(line.row.statement, line.row.parameters);
        for (const RecordRow& row : stationRows(lines, i))
            if (r.ok())
                r = connection_.execPrepared(row.statement, row.parameters);
        if (r.ok()) {
            passed += line.name.isEmpty() ? 0 : 1;
        } else {
            if (!connection_.isOpen() || r.failure() != db::PgFailure::None || !recordsFault(r.sqlState()) ||
                line.name.isEmpty())
                return waits(r, outcome);
            if (const db::PgResult back = connection_.exec("ROLLBACK TO SAVEPOINT line"); !back.ok())
                return waits(back, outcome);
            const QString why = firstLine(r.error());
            failures << r.sqlState() + QLatin1Char(' ') + why;
            refusals.messages << translate("ship", "byte %1: the database refused %2: %3")
                                     .arg(line.offset)
                                     .arg(line.name, why);
            ++refusals.refused;
            const RecordRow row = unshippedRow(currentFile_, line.offset, line.text, why);
            if (const db::PgResult noted = connection_.execPrepared(row.statement, row.parameters);
                !noted.ok())
                return waits(noted, outcome);
        }
        if (const db::PgResult r2 = connection_.exec("RELEASE SAVEPOINT line"); !r2.ok())
            return waits(r2, outcome);
    }
    // Every record failing alone in the same words is no fault of theirs
    // (a constraint or a type the schema's owner changed): the batch waits.
    if (passed == 0 && failures.size() > 1 && failures.count(failures.first()) == failures.size()) {
        connection_.exec("ROLLBACK");
        outcome.error =
            translate("ship", "every record of the batch was refused alike: %1").arg(failures.first().mid(6));
        return Step::Wait;
    }
    if (currentMark_)
        if (const db::PgResult marked =
                connection_.execPrepared(currentMark_->statement, currentMark_->parameters);
            !marked.ok())
            return waits(marked, outcome);
    connection_.exec(RecordsNotify);
    const db::PgResult commit = connection_.exec("COMMIT");
    if (!commit.ok() || commit.commandStatus() != "COMMIT")
        return commit.ok()
                   ? waits(db::PgResult(db::PgFailure::Lost, translate("ship", "the commit was rolled back")),
                           outcome)
                   : waits(commit, outcome);
    outcome.refused += refusals.refused;
    outcome.records -= refusals.refused;
    outcome.messages << refusals.messages;
    return Step::Landed;
}

namespace {

// The batch's lines as what goes to the database: a record's row, or the line
// kept as unshipped with why. A record glued to the end of a torn line (as an
// older version left them) goes in, and the torn line is kept too.
QList<PreparedLine> prepareLines(const LogBatch& batch, BatchOutcome& outcome) {
    QList<PreparedLine> lines;
    lines.reserve(batch.lines.size());
    // `counted`: a line that holds no record, or a record refused here.
    const auto keep = [&](const LogLine& line, const QString& why, int& counted) {
        lines.append({unshippedRow(batch.file, line.offset, line.text, why), line.offset, line.text, {}, {}});
        outcome.messages
            << translate("ship", "byte %1: %2; kept in unshipped_lines").arg(line.offset).arg(why);
        ++counted;
    };
    for (const LogLine& line : batch.lines) {
        if (line.text.trimmed().isEmpty())
            continue; // the newline a writer puts after a torn line: nothing was there
        bool torn = false;
        const std::optional<QJsonObject> record = recordFromLine(line.text, &torn);
        if (!record) {
            keep(line, translate("ship", "no record (torn, not UTF-8, not JSON or of an unknown schema)"),
                 outcome.notRecords);
            continue;
        }
        // The record's own fault, judged here: counted as refused, as the database's refusals are.
        if (const QString refused = recordRefusal(*record); !refused.isEmpty()) {
            keep(line, refused, outcome.refused);
            continue;
        }
        QString why;
        const std::optional<RecordRow> row = rowForRecord(*record, why);
        if (!row) {
            keep(line, why, outcome.notRecords);
            continue;
        }
        if (torn)
            keep(line, translate("ship", "a torn line; the record at its end is shipped"),
                 outcome.notRecords);
        lines.append({*row, line.offset, line.text, recordName(*record), stationSeen(*record)});
        ++outcome.records;
    }
    return lines;
}

} // namespace

BatchOutcome DatabaseSession::ship(const LogBatch& batch) {
    BatchOutcome outcome;
    currentFile_ = batch.file;
    currentMark_ = markRow(batch);
    const QList<PreparedLine> lines = prepareLines(batch, outcome);
    Step step = Step::Wait;
    if (!isOpen())
        outcome.error = translate("ship", "not connected");
    else if (step = runFast(lines, outcome); step == Step::Isolate)
        step = runOneByOne(lines, outcome);
    outcome.landed = step == Step::Landed;
    if (!outcome.landed)
        outcome = BatchOutcome{false, 0, 0, 0, {}, outcome.error};
    return outcome;
}

} // namespace rqv5::ship
