#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

struct pg_conn;
struct pg_result;

namespace rqv5::db {

// Why a statement gave no answer of the server's own: the connection was lost
// or could not be used, the statement's deadline passed, or another thread
// interrupted the wait. In each case the connection is closed.
enum class PgFailure { None, Lost, Deadline, Interrupted };

// One statement's result; empty (not ok) when the statement could not be sent
// or no answer came in time.
class PgResult {
public:
    PgResult() = default;
    explicit PgResult(pg_result* result);
    PgResult(PgFailure failure, QString message);
    ~PgResult();
    PgResult(PgResult&& other) noexcept;
    PgResult& operator=(PgResult&& other) noexcept;
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;

    // The statement ran (a command, or a query with rows).
    bool ok() const;
    // No answer of the server's: lost, past its deadline or interrupted.
    PgFailure failure() const { return result_ ? PgFailure::None : failure_; }
    // The server's message (or libpq's, or ours), one line per part, without a trailing newline.
    QString error() const;
    // The five-character SQLSTATE, e.g. "22P02" for a value the type does not take.
    QString sqlState() const;
    // The command's tag: "INSERT 0 1", "COMMIT", or "ROLLBACK" for a COMMIT
    // of a transaction that had failed.
    QByteArray commandStatus() const;
    int rows() const;
    int columns() const;
    // The column called `name`; -1 when there is none.
    int column(const char* name) const;
    bool isNull(int row, int column) const;
    QString value(int row, int column) const;
    QString value(int row, const char* name) const { return value(row, column(name)); }

private:
    pg_result* result_ = nullptr;
    PgFailure failure_ = PgFailure::Lost;
    QString message_;
};

// A statement for a pipeline: a prepared one by its name, or SQL, with its parameters.
struct PgStatement {
    QByteArray prepared;
    QByteArray sql;
    QList<QByteArray> parameters;
};

// The first statement of a pipeline that failed (index -1: none did). A
// COMMIT answered with ROLLBACK (its transaction had failed) is one that failed.
struct PgPipelineFailure {
    int index = -1;
    PgResult result;
};

// A connection to PostgreSQL through libpq. `conninfo` is whatever libpq
// takes: "key=value" pairs, a URI or "service=NAME"; the password, when the
// server asks for one, comes from PGPASSFILE, ~/.pgpass or the service file.
//
// No call waits without a bound. libpq is driven without blocking and its
// socket polled: connecting and each statement (or pipeline) end by their
// deadline, and interrupt() from any thread ends the wait at once. A call
// that ends so closes the connection, since libpq 15 cannot cancel a
// statement without blocking; the server gives up on its side first, because
// the session's statement_timeout and lock_timeout are set below the deadline,
// and a backend whose client went away notices it within a second.
//
// A host name is resolved by the system's resolver, which blocks for its own
// time-outs; `hostaddr` avoids that.
class PgConnection {
public:
    static constexpr std::chrono::milliseconds DefaultDeadline{30000};

    PgConnection();
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // How long connecting, and each statement, may take (at least a second).
    void setDeadline(std::chrono::milliseconds deadline);
    std::chrono::milliseconds deadline() const { return deadline_; }
    // The server's own limits, set on each new session, below the deadline.
    std::chrono::milliseconds statementTimeout() const { return deadline_ * 5 / 6; }
    std::chrono::milliseconds lockTimeout() const { return deadline_ * 2 / 3; }

    // Connects. False with `error` set when it cannot: the reason, naming the
    // server and the user tried but never the password. `applicationName` is
    // how the server lists the session, unless the conninfo names one itself.
    bool open(const QString& conninfo, QString& error, const QString& applicationName = {});
    void close();
    // Connected, and the connection not lost since.
    bool isOpen() const;
    // Whether an idle connection is still there, without waiting: what the
    // server sent meanwhile is read, and a connection it closed (a server shut
    // down, a failover) or that the kernel gave up on is closed here too.
    bool checkIdle();

    // Ends the wait in progress on another thread, or the next one: it fails
    // as interrupted and the connection is closed. Safe from any thread.
    void interrupt();
    // Waits may go on again after interrupt().
    void clearInterrupt();

    PgResult exec(const QByteArray& sql);
    // `parameters` as text; a null QByteArray is SQL NULL.
    PgResult exec(const QByteArray& sql, const QList<QByteArray>& parameters);
    // A statement prepared once per connection under `name`.
    bool prepare(const QByteArray& name, const QByteArray& sql, QString& error);
    PgResult execPrepared(const QByteArray& name, const QList<QByteArray>& parameters);
    // Every statement sent at once and their results read after (libpq's
    // pipeline mode: one round trip for all), within one deadline. After a
    // statement fails the rest are not run. A lost connection fails at the
    // statement it was lost at.
    PgPipelineFailure execPipelined(const QList<PgStatement>& statements);

    // The notifications of the channels this session LISTENs to, as (channel,
    // payload), waited for up to `wait` when none has come yet: empty when none
    // came by then. Nothing, with `error` set, when the connection was lost or
    // the wait interrupted (the connection is then closed).
    using Notification = std::pair<QByteArray, QByteArray>;
    std::optional<QList<Notification>> notifications(std::chrono::milliseconds wait, QString& error);

    // `text` as an SQL literal quoted for this connection ('...', or E'...'),
    // for the few commands that take no parameters; empty when not connected.
    QByteArray literal(const QByteArray& text) const;

    // What libpq took for `keyword` on this connection: from the conninfo, its
    // service, the environment or the program's own defaults; empty when not
    // connected or not set.
    QString setting(const char* keyword) const;

    // The server (host name or socket directory) and the user, as libpq chose them.
    QString host() const;
    QString user() const;

private:
    enum class Wait { Ready, Deadline, Interrupted, Failed };
    using Clock = std::chrono::steady_clock;
    Wait waitSocket(bool read, bool write, Clock::time_point until);
    // The next result of what was sent, by `until`; null at the end of the
    // results or, with `failure` set, when none came.
    pg_result* nextResult(Clock::time_point until, std::optional<PgResult>& failure);
    PgResult collect(Clock::time_point until);
    // A pipeline's statements and its sync sent; `sent`: how many went.
    bool sendPipeline(const QList<PgStatement>& statements, int& sent);
    // The results read past, up to the end of a statement's results (or, with
    // `toSync`, up to the pipeline's sync): nothing, or why the connection failed.
    std::optional<PgResult> skipResults(Clock::time_point until, bool toSync);
    PgResult fail(Wait why);
    // The session's own limits, each statement by `until`: the first failure
    // to get an answer (None: every one was answered).
    PgResult setUpSession(Clock::time_point until);

    pg_conn* conn_ = nullptr;
    std::chrono::milliseconds deadline_ = DefaultDeadline;
    int wake_ = -1; // an eventfd: interrupt() makes it readable
    QString host_;  // kept past a close, for the messages
    QString user_;
    // Why the connection was closed under a statement (None: it was not).
    PgFailure closedFor_ = PgFailure::None;
    QString closedWhy_;
};

} // namespace rqv5::db
