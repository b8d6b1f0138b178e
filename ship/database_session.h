#pragma once

#include "db/pg_connection.h"
#include "log_source.h"

#include <QString>
#include <QStringList>

namespace rqv5::ship {

struct PreparedLine;

// What became of a batch of lines.
struct BatchOutcome {
    bool landed = false;  // committed: every line is in the database (as a record or as unshipped)
    int records = 0;      // records stored
    int refused = 0;      // records the database refused, kept in unshipped_lines
    int notRecords = 0;   // lines that hold no record, kept in unshipped_lines
    QStringList messages; // each refused record and each line that is no record, with why
    QString error;        // why nothing landed (the database is down or went away)
};

// The connection ship writes through: opened, the schema brought up to date
// and the statements prepared; a batch of lines in one transaction.
class DatabaseSession {
public:
    explicit DatabaseSession(QString conninfo) : conninfo_(std::move(conninfo)) {}

    // Connects, migrates and prepares. False with `error` naming the server and user (never the password).
    bool open(QString& error);
    bool isOpen() const { return connection_.isOpen(); }
    void close() { connection_.close(); }

    // The lines of `batch` in one transaction. A record the database refuses
    // does not stop the others: it is kept in unshipped_lines with the
    // database's reason and named in the outcome's messages. When the
    // database goes away nothing lands, and the session is closed.
    BatchOutcome ship(const LogBatch& batch);

private:
    bool runFast(const QList<PreparedLine>& lines, BatchOutcome& outcome);
    bool runOneByOne(const QList<PreparedLine>& lines, BatchOutcome& outcome);
    // The statement failed because of the connection or the server's state
    // (not because of the record): the transaction is given up, and true.
    bool lost(const db::PgResult& result, BatchOutcome& outcome);
    void failed(const db::PgResult& result, BatchOutcome& outcome);

    QString conninfo_;
    db::PgConnection connection_;
    QString currentFile_; // the batch's file, for the lines kept as unshipped
};

} // namespace rqv5::ship
