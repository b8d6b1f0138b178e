#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace rqv5::ship {

// The statements that put records into the database (ship/sql/*.sql), each
// prepared once per connection under its name. Every one is idempotent: a
// record given twice leaves the database as once.
struct Statement {
    QByteArray name;
    QByteArray sql;
};
const QList<Statement>& recordStatements();

// A record as one execution of a statement: its name and its parameters as
// text (a null QByteArray for SQL NULL). The database judges the values: one it
// does not take (an attempt id that is no UUID, a time that is no time) is
// refused there, with its reason.
struct RecordRow {
    QByteArray statement;
    QList<QByteArray> parameters;
};

// Why the record is refused before it goes to the database, or empty: a
// record goes in as it was written or not at all, never cut at a NUL, and
// only with times a report can place on a day.
QString recordRefusal(const QJsonObject& record);

// The row for a record of the log (a line recordFromLine() took, and
// recordRefusal() did not refuse), or nothing with `why` set for a record
// this program does not store (an unknown event).
std::optional<RecordRow> rowForRecord(const QJsonObject& record, QString& why);

// A line that is no record, or a record the database refused: kept in
// unshipped_lines with `reason`.
RecordRow unshippedRow(const QString& file, qint64 offset, QByteArrayView line, const QString& reason);

// The station a record was made on and when (the start's time for an
// attempt), or nothing when it names none.
std::optional<std::pair<QString, QByteArray>> stationSeen(const QJsonObject& record);
// The row that notes `station` seen at `times` (first_seen, last_seen).
RecordRow stationsRow(const QString& station, const QList<QByteArray>& times);

// What names a record in a message: "attempt 5f0c… (end)" or "run 0c9d… seq 7 (refused)".
QString recordName(const QJsonObject& record);

} // namespace rqv5::ship
