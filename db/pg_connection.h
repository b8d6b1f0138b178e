#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

struct pg_conn;
struct pg_result;

namespace rqv5::db {

// One statement's result; empty (not ok) when the statement could not be sent.
class PgResult {
public:
    PgResult() = default;
    explicit PgResult(pg_result* result);
    ~PgResult();
    PgResult(PgResult&& other) noexcept;
    PgResult& operator=(PgResult&& other) noexcept;
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;

    // The statement ran (a command, or a query with rows).
    bool ok() const;
    // The server's message (or libpq's), one line per part, without a trailing newline.
    QString error() const;
    // The five-character SQLSTATE, e.g. "22P02" for a value the type does not take.
    QString sqlState() const;
    int rows() const;
    int columns() const;
    bool isNull(int row, int column) const;
    QString value(int row, int column) const;

private:
    pg_result* result_ = nullptr;
};

// A statement for a pipeline: a prepared one by its name, or SQL without parameters.
struct PgStatement {
    QByteArray prepared;
    QByteArray sql;
    QList<QByteArray> parameters;
};

// The first statement of a pipeline that failed (index -1: none did).
struct PgPipelineFailure {
    int index = -1;
    PgResult result;
};

// A connection to PostgreSQL through libpq. `conninfo` is whatever libpq
// takes: "key=value" pairs, a URI or "service=NAME"; the password, when the
// server asks for one, comes from PGPASSFILE, ~/.pgpass or the service file.
class PgConnection {
public:
    PgConnection() = default;
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Connects. False with `error` set when it cannot: the reason, naming the
    // server and the user tried but never the password.
    bool open(const QString& conninfo, QString& error);
    void close();
    // Connected, and the connection not lost since.
    bool isOpen() const;

    PgResult exec(const QByteArray& sql);
    // `parameters` as text; a null QByteArray is SQL NULL.
    PgResult exec(const QByteArray& sql, const QList<QByteArray>& parameters);
    // A statement prepared once per connection under `name`.
    bool prepare(const QByteArray& name, const QByteArray& sql, QString& error);
    PgResult execPrepared(const QByteArray& name, const QList<QByteArray>& parameters);
    // Every statement sent at once and their results read after (libpq's
    // pipeline mode: one round trip for all). After a statement fails the
    // rest are not run. A lost connection fails at the statement it was lost at.
    PgPipelineFailure execPipelined(const QList<PgStatement>& statements);

    // The server (host name or socket directory) and the user, as libpq chose them.
    QString host() const;
    QString user() const;

private:
    pg_conn* conn_ = nullptr;
};

} // namespace rqv5::db
