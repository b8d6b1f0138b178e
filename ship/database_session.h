#pragma once

#include "db/pg_connection.h"
#include "log_source.h"
#include "record_rows.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <chrono>

namespace rqv5::ship {

struct PreparedLine;

// What became of a batch of lines.
struct BatchOutcome {
    bool landed = false;  // committed: every line is in the database (as a record or as unshipped)
    int records = 0;      // records stored
    int refused = 0;      // records the database refused, kept in unshipped_lines
    int notRecords = 0;   // lines that hold no record, kept in unshipped_lines
    QStringList messages; // each refused record and each line that is no record, with why
    QString error;        // why nothing landed: the records wait, the cursor stays
};

// The connection ship writes through: opened, the schema checked (brought up
// to date only where it is behind) and the statements prepared; a batch of
// lines in one transaction.
//
// A batch either lands whole or not at all. A record is refused (kept in
// unshipped_lines with the database's reason) only when the fault is the
// record's own: its values, alone, fail and the others pass. Whatever is the
// database's or the connection's fault (a server that became read-only, a
// right not granted, a lock held too long, a server shutting down, no answer
// in time) refuses nothing: the batch waits and is tried again later.
class DatabaseSession {
public:
    explicit DatabaseSession(QString conninfo, QString applicationName = {})
        : conninfo_(std::move(conninfo)), applicationName_(std::move(applicationName)) {}

    // Before open(): each batch also marks, in its transaction, how far its
    // file is shipped, as `bench` (the shipper's host name); open() reads the
    // bench's marks.
    void keepMarks(const QString& bench) { bench_ = bench; }
    // The bench's marks as the last open() read them, by log (absolute path).
    const QHash<QString, LogMarks>& marks() const { return marks_; }

    void setDeadline(std::chrono::milliseconds deadline) { connection_.setDeadline(deadline); }
    // Connects, checks the schema and prepares. False with `error` naming the
    // server and user (never the password).
    bool open(QString& error);
    bool isOpen() const { return connection_.isOpen(); }
    void close() { connection_.close(); }
    // Whether the idle connection is still there (see PgConnection::checkIdle()).
    bool checkIdle() { return connection_.checkIdle(); }
    // Ends the statement waited on (from another thread): the batch fails as
    // waiting and the connection is closed.
    void interrupt() { connection_.interrupt(); }
    void clearInterrupt() { connection_.clearInterrupt(); }

    // The lines of `batch` in one transaction.
    BatchOutcome ship(const LogBatch& batch);

private:
    enum class Step { Landed, Isolate, Wait };
    Step runFast(const QList<PreparedLine>& lines, BatchOutcome& outcome);
    Step runOneByOne(const QList<PreparedLine>& lines, BatchOutcome& outcome);
    // The batch is given up and waits, with why.
    Step waits(const db::PgResult& result, BatchOutcome& outcome);
    // Why a statement failed, in words that name the cause where it is the
    // database's state (read-only, a right, a lock).
    QString cause(const db::PgResult& result);

    QString conninfo_;
    QString applicationName_;
    db::PgConnection connection_;
    // The statement that marks how far the batch's file is shipped; none when
    // no marks are kept.
    std::optional<RecordRow> markRow(const LogBatch& batch) const;
    bool readMarks(QString& error);

    QString currentFile_; // the batch's file, for the lines kept as unshipped
    std::optional<RecordRow> currentMark_;
    QString bench_; // empty: no marks kept
    QHash<QString, LogMarks> marks_;
};

// Whether a statement's failure is about the values it was given (a record
// the database cannot take), and not about the database, its rights, its
// locks or the connection.
bool recordsFault(const QString& sqlState);

} // namespace rqv5::ship
