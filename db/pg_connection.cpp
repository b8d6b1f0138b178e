/*
 * Drives one libpq connection only through libpq's non-blocking calls, so that every wait goes
 * through waitSocket(). That function polls the server's socket together with an eventfd, which
 * interrupt() can write from any thread. exec, prepare, execPrepared and execPipelined each send
 * their statements and then gather the answers with nextResult() and collect(), bounded by the
 * deadline set through setDeadline(). A wait that fails, runs out of time or is interrupted goes
 * through fail(). fail() closes the connection and remembers why, and later calls report that
 * first cause. A PgResult owns one libpq result, or, without one, a failure kind and a message.
 */
#include "pg_connection.h"

#include "words/translate.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <libpq-fe.h>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace rqv5::db {

// Takes ownership of `result`. The destructor clears it.
PgResult::PgResult(pg_result* result) : result_(result) {}

PgResult::PgResult(PgFailure failure, QString message) : failure_(failure), message_(std::move(message)) {}

PgResult::~PgResult() {
    // PQclear does nothing for a null result, so a PgResult that holds only a failure is destroyed
    // without a libpq call.
    PQclear(result_);
}

PgResult::PgResult(PgResult&& other) noexcept
    : result_(other.result_), failure_(other.failure_), message_(std::move(other.message_)) {
    // Nulled so that the moved-from object does not clear the same result a second time.
    other.result_ = nullptr;
}

PgResult& PgResult::operator=(PgResult&& other) noexcept {
    if (this != &other) {
        // The result this object held is released before it takes over the other's.
        PQclear(result_);
        result_ = other.result_;
        failure_ = other.failure_;
        message_ = std::move(other.message_);
        other.result_ = nullptr;
    }
    return *this;
}

bool PgResult::ok() const {
    // A PgResult that holds only a failure is never ok.
    if (!result_)
        return false;
    const ExecStatusType status = PQresultStatus(result_);
    // Only these two statuses count as success. An error, an aborted pipeline statement or a copy
    // status does not.
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

QString PgResult::error() const {
    // Without a result, the failure's own message is returned, or a generic lost-connection
    // message when the failure has none.
    if (!result_)
        return message_.isEmpty() ? translate("database", "the connection to the database was lost")
                                  : message_;
    return QString::fromUtf8(PQresultErrorMessage(result_)).trimmed();
}

QString PgResult::sqlState() const {
    // Empty when there is no result or the server sent no SQLSTATE. mayWrite() compares this value
    // with 42703.
    const char* state = result_ ? PQresultErrorField(result_, PG_DIAG_SQLSTATE) : nullptr;
    return state ? QString::fromLatin1(state) : QString();
}

QByteArray PgResult::commandStatus() const {
    return result_ ? QByteArray(PQcmdStatus(result_)) : QByteArray();
}

int PgResult::rows() const {
    return result_ ? PQntuples(result_) : 0;
}

int PgResult::columns() const {
    return result_ ? PQnfields(result_) : 0;
}

int PgResult::column(const char* name) const {
    // PQfnumber gives -1 for an unknown name, and so does a missing result. isNull() and value()
    // treat a negative column as absent.
    return result_ ? PQfnumber(result_, name) : -1;
}

bool PgResult::isNull(int row, int column) const {
    return !result_ || column < 0 || PQgetisnull(result_, row, column);
}

QString PgResult::value(int row, int column) const {
    // libpq gives an empty string for a null field, so value() cannot tell null from empty.
    // isNull() can.
    return result_ && column >= 0 ? QString::fromUtf8(PQgetvalue(result_, row, column)) : QString();
}

namespace {

// The settings a service names in a pg_service.conf, as libpq finds it: the
// user's file (PGSERVICEFILE, or ~/.pg_service.conf), then the system's.
QSet<QByteArray> serviceKeys(const QByteArray& service) {
    // Reads one service file. It sets `found` once a section header names the service, and returns
    // the keys under that section.
    const auto read = [&](const QString& path, bool& found) {
        QSet<QByteArray> keys;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return keys;
        bool inside = false;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            if (line.startsWith('[')) {
                // Each header resets `inside`, so only the keys of the matching section are
                // collected. The header is compared whole: "[rqv5flash]" matches the service
                // rqv5flash.
                inside = line == '[' + service + ']';
                found = found || inside;
            } else if (inside && line.contains('=')) {
                // Only the key is kept, so "host = db1" gives "host".
                keys << line.left(line.indexOf('=')).trimmed();
            }
        }
        return keys;
    };
    bool found = false;
    const QByteArray userFile = qgetenv("PGSERVICEFILE");
    QSet<QByteArray> keys = read(userFile.isEmpty() ? QDir::homePath() + QStringLiteral("/.pg_service.conf")
                                                    : QString::fromLocal8Bit(userFile),
                                 found);
    // When the user's file names the service, only its keys count. The system file is read only
    // when the user's file has no such section.
    if (found)
        return keys;
    const QByteArray sysconf = qgetenv("PGSYSCONFDIR");
    return read(
        (sysconf.isEmpty() ? QStringLiteral("/etc/postgresql-common") : QString::fromLocal8Bit(sysconf)) +
            QStringLiteral("/pg_service.conf"),
        found);
}

// What the program asks of every connection unless the conninfo, its
// service or the environment says otherwise: keepalives, so that a path that
// died is noticed by the kernel, and a bound on unacknowledged data.
QList<std::pair<QByteArray, QByteArray>> connectionDefaults(const QString& conninfo,
                                                            std::chrono::milliseconds deadline) {
    // The keys that the connection string, its service or the environment already set. Defaults
    // for these keys are dropped.
    QSet<QByteArray> given;
    // PGSERVICE from the environment is used unless the connection string names its own service=.
    QByteArray service = qgetenv("PGSERVICE");
    char* error = nullptr;
    // A string libpq cannot read gives no keys here. The connect attempt later fails on it with
    // libpq's message.
    if (PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error)) {
        for (const PQconninfoOption* o = options; o->keyword; ++o)
            if (o->val) {
                given << o->keyword;
                if (qstrcmp(o->keyword, "service") == 0)
                    service = o->val;
            }
        PQconninfoFree(options);
    }
    PQfreemem(error);
    if (!service.isEmpty())
        given.unite(serviceKeys(service));
    // tcp_user_timeout is in milliseconds, so it equals the deadline.
    QList<std::pair<QByteArray, QByteArray>> defaults{
        {"keepalives", "1"},
        {"keepalives_idle", "10"},
        {"keepalives_interval", "5"},
        {"keepalives_count", "3"},
        {"tcp_user_timeout", QByteArray::number(qint64(deadline.count()))},
    };
    // With PGCONNECT_TIMEOUT set, libpq takes the value from the environment and ours is not
    // added. Otherwise the deadline is given in whole seconds, at least 2: a 1500 ms deadline
    // gives 2, and 30000 ms gives 30.
    if (qEnvironmentVariableIsSet("PGCONNECT_TIMEOUT"))
        given << "connect_timeout";
    else
        defaults.append({"connect_timeout", QByteArray::number(qMax<qint64>(2, deadline.count() / 1000))});
    defaults.removeIf([&](const auto& d) { return given.contains(d.first); });
    return defaults;
}

std::vector<const char*> pointers(const QList<QByteArray>& parameters) {
    std::vector<const char*> values;
    values.reserve(static_cast<std::size_t>(parameters.size()));
    // A null QByteArray becomes a null pointer, which libpq sends as SQL NULL. An empty but
    // non-null array is sent as an empty string. The pointers are valid only as long as
    // `parameters` lives.
    for (const QByteArray& p : parameters)
        values.push_back(p.isNull() ? nullptr : p.constData());
    return values;
}

QString seconds(std::chrono::milliseconds ms) {
    // Whole seconds are written bare and others with one decimal: 30000 gives "30", and 1500 gives
    // "1.5".
    return ms.count() % 1000 == 0 ? QString::number(ms.count() / 1000)
                                  : QString::number(double(ms.count()) / 1000.0, 'f', 1);
}

} // namespace

// The eventfd is non-blocking, so clearInterrupt() returns at once when nothing was written.
PgConnection::PgConnection() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

PgConnection::~PgConnection() {
    close();
    if (wake_ >= 0)
        ::close(wake_);
}

void PgConnection::setDeadline(std::chrono::milliseconds deadline) {
    // The deadline has a floor of one second, so 200 ms becomes 1000.
    deadline_ = std::max(deadline, std::chrono::milliseconds(1000));
}

void PgConnection::interrupt() {
    const std::uint64_t one = 1;
    // Adds one to the eventfd's counter. Until the counter is read back, POLLIN stays set on it,
    // so every later wait returns Interrupted.
    [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
}

void PgConnection::clearInterrupt() {
    std::uint64_t count = 0;
    // Reading an eventfd returns its counter and resets it to zero, so one read clears any number
    // of interrupt() calls.
    [[maybe_unused]] const ssize_t n = ::read(wake_, &count, sizeof count);
}

PgConnection::Wait PgConnection::waitSocket(bool read, bool write, Clock::time_point until) {
    for (;;) {
        pollfd fds[2] = {{PQsocket(conn_), short((read ? POLLIN : 0) | (write ? POLLOUT : 0)), 0},
                         {wake_, POLLIN, 0}};
        // PQsocket gives -1 once libpq holds no socket, and the wait then fails instead of polling
        // nothing.
        if (fds[0].fd < 0)
            return Wait::Failed;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0)
            return Wait::Deadline;
        // Waits at most a minute at a time. A longer wait loops and works out again how much time
        // is left.
        const int n = ::poll(fds, 2, int(std::min<qint64>(left, 60000)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Wait::Failed;
        // The interrupt is checked before the socket, so it wins when both are ready at once.
        if (fds[1].revents)
            return Wait::Interrupted;
        // A poll that timed out with no events goes round the loop again, where the deadline check
        // ends it.
        if (fds[0].revents)
            return Wait::Ready;
    }
}

std::optional<QList<PgConnection::Notification>> PgConnection::notifications(std::chrono::milliseconds wait,
                                                                             QString& error) {
    QList<Notification> payloads;
    // Reads whatever has arrived and moves every queued notification into `payloads`. It returns
    // false when libpq can no longer read.
    const auto take = [&] {
        if (!PQconsumeInput(conn_))
            return false;
        while (PGnotify* n = PQnotifies(conn_)) {
            payloads.append({QByteArray(n->relname), QByteArray(n->extra)});
            PQfreemem(n);
        }
        return true;
    };
    if (!isOpen()) {
        error = fail(Wait::Failed).error();
        return std::nullopt;
    }
    const Clock::time_point until = Clock::now() + wait;
    // Waits only while nothing has been queued. If take() fails, the loop ends with no payloads
    // and the lost-connection error below is returned.
    while (take() && payloads.isEmpty()) {
        const Wait w = waitSocket(true, false, until);
        // Reaching the deadline with nothing queued is not an error: the result is an empty list.
        if (w == Wait::Deadline)
            return payloads;
        if (w != Wait::Ready) {
            error = fail(w).error();
            return std::nullopt;
        }
    }
    if (!payloads.isEmpty())
        return payloads;
    error = fail(Wait::Failed).error();
    return std::nullopt;
}

PgResult PgConnection::fail(Wait why) {
    // A statement on a connection closed for a reason fails for that reason:
    // the first failure names the cause, the ones after it only follow.
    if (why == Wait::Failed && !conn_ && closedFor_ != PgFailure::None)
        return {closedFor_, closedWhy_};
    // The host is read while conn_ may still name it, for the message.
    const QString server = host_.isEmpty() ? QStringLiteral("?") : host_;
    // close() resets closedFor_, so the cause is recorded after the close and not before it.
    close();
    switch (why) {
    case Wait::Deadline:
        closedFor_ = PgFailure::Deadline;
        closedWhy_ = translate("database", "the database on %1 did not answer within %2 s")
                         .arg(server, seconds(deadline_));
        break;
    case Wait::Interrupted:
        closedFor_ = PgFailure::Interrupted;
        closedWhy_ = translate("database", "the wait for the database on %1 was interrupted").arg(server);
        break;
    case Wait::Ready:
    case Wait::Failed:
        closedFor_ = PgFailure::Lost;
        closedWhy_ = translate("database", "the connection to the database on %1 was lost").arg(server);
        break;
    }
    return {closedFor_, closedWhy_};
}

bool PgConnection::open(const QString& conninfo, QString& error, const QString& applicationName) {
    close();
    // One deadline covers the whole connect and the session set-up, not each step separately.
    const Clock::time_point until = Clock::now() + deadline_;
    const QByteArray info = conninfo.toUtf8();
    const QByteArray application =
        applicationName.isEmpty() ? QByteArray("rqv5flash") : applicationName.toUtf8();
    const auto defaults = connectionDefaults(conninfo, deadline_);
    // The conninfo comes last and wins over what comes before it: only what
    // neither it nor its service sets is ours.
    std::vector<const char*> keywords{"fallback_application_name"};
    std::vector<const char*> values{application.constData()};
    for (const auto& [key, value] : defaults) {
        keywords.push_back(key.constData());
        values.push_back(value.constData());
    }
    // libpq reads the whole connection string, whether a URI or key=value pairs, from this one
    // dbname value, because expand_dbname is passed as 1 below.
    keywords.push_back("dbname");
    values.push_back(info.constData());
    // Every text is read and sent as UTF-8, whatever the conninfo, the
    // service or PGCLIENTENCODING say. It goes with the start-up message:
    // PQsetClientEncoding would wait for its answer without a bound.
    keywords.push_back("client_encoding");
    values.push_back("UTF8");
    // libpq reads both arrays up to this null entry. Their pointers point into `info`,
    // `application` and `defaults`, which outlive the call.
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    conn_ = PQconnectStartParams(keywords.data(), values.data(), 1);
    QString why;
    if (!conn_) {
        why = translate("database", "out of memory");
    } else {
        // PQconnectPoll ignores connect_timeout: the deadline is ours to keep.
        for (PostgresPollingStatusType status = PGRES_POLLING_WRITING;
             status != PGRES_POLLING_OK && status != PGRES_POLLING_FAILED;) {
            // The status starts as WRITING, which is what libpq asks for after a connect is
            // started. A connection that is bad from the start, such as one from an unreadable
            // string, leaves the loop with libpq's message.
            if (PQstatus(conn_) == CONNECTION_BAD)
                break;
            const Wait w =
                waitSocket(status == PGRES_POLLING_READING, status == PGRES_POLLING_WRITING, until);
            if (w == Wait::Deadline || w == Wait::Interrupted) {
                host_ = host();
                why = w == Wait::Deadline
                          ? translate("database", "no answer within %1 s").arg(seconds(deadline_))
                          : translate("database", "interrupted");
                break;
            }
            status = PQconnectPoll(conn_);
        }
    }
    // Host and user are kept so that messages can still name them after close().
    host_ = host();
    user_ = user();
    // Non-blocking mode makes sending and flushing return instead of waiting on a full socket
    // buffer. If the mode cannot be set, the connect is treated as failed.
    if (why.isEmpty() && conn_ && PQstatus(conn_) == CONNECTION_OK && PQsetnonblocking(conn_, 1) == 0) {
        // The server's notices ("already exists, skipping") are no news to the
        // user: libpq would print them on the standard error.
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
        // A server (or a pooler in front of it) may take the connection and
        // then never answer: the session's set-up counts within the deadline.
        if (const PgResult failed = setUpSession(until); failed.failure() == PgFailure::None && isOpen())
            return true;
        else
            why = failed.error();
    }
    // libpq's message names the server and the user; a password is never in it.
    if (why.isEmpty())
        why = conn_ ? QString::fromUtf8(PQerrorMessage(conn_)).trimmed()
                    : translate("database", "out of memory");
    // host() and user() are read before close(), so they still come from the connection when there
    // is one.
    error = translate("database", "cannot connect to the database on %1 as user %2: %3")
                .arg(host().isEmpty() ? QStringLiteral("?") : host(),
                     user().isEmpty() ? QStringLiteral("?") : user(), why);
    close();
    return false;
}

// The server gives up before the client's deadline: a statement, and a wait
// for a lock still sooner so that a lock is named as such; and a backend whose
// client went away ends within a second, so that it never commits later.
PgResult PgConnection::setUpSession(Clock::time_point until) {
    // Each alone: a server too old for one of them still takes the others.
    for (const QByteArray& setting :
         {"SET statement_timeout = " + QByteArray::number(qint64(statementTimeout().count())),
          "SET lock_timeout = " + QByteArray::number(qint64(lockTimeout().count())),
          QByteArray("SET client_connection_check_interval = 1000")}) {
        // Checked before each setting, because a failed one may have closed the connection.
        if (!isOpen() || !PQsendQuery(conn_, setting.constData()))
            return fail(Wait::Failed);
        // Only a failure of the connection itself stops the set-up here. A server that refuses one
        // setting returns a plain error result, and the next setting is still sent.
        if (PgResult r = collect(until); r.failure() != PgFailure::None)
            return r;
    }
    // A result with no failure and no libpq result. open() looks only at failure() and isOpen().
    return PgResult(PgFailure::None, {});
}

void PgConnection::close() {
    if (conn_)
        PQfinish(conn_);
    conn_ = nullptr;
    // Forgets the cause of the last failure. fail() sets a new one after closing.
    closedFor_ = PgFailure::None;
}

bool PgConnection::isOpen() const {
    return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

bool PgConnection::checkIdle() {
    if (!isOpen())
        return false;
    // A poll with a zero timeout looks for unread data without waiting.
    pollfd fd{PQsocket(conn_), POLLIN, 0};
    if (fd.fd < 0 || ::poll(&fd, 1, 0) < 0)
        return false;
    // Data that cannot be consumed, or that leaves the connection not OK, means the server has
    // closed it. fail() then closes our side too and records the cause.
    if (fd.revents && (!PQconsumeInput(conn_) || PQstatus(conn_) != CONNECTION_OK)) {
        fail(Wait::Failed);
        return false;
    }
    // No data, or data consumed while the connection stays OK, counts as open and idle.
    return true;
}

pg_result* PgConnection::nextResult(Clock::time_point until, std::optional<PgResult>& failure) {
    for (;;) {
        // PQflush returns 0 when everything is sent, 1 when more remains to send, and -1 on
        // failure.
        const int flushed = PQflush(conn_);
        if (flushed < 0) {
            failure = fail(Wait::Failed);
            return nullptr;
        }
        // With everything sent and a whole result in hand, PQgetResult returns without blocking.
        // Its null marks the end of one statement's results.
        if (flushed == 0 && !PQisBusy(conn_))
            return PQgetResult(conn_);
        // Always waits to read. It waits to write only while unsent data remains.
        const Wait w = waitSocket(true, flushed == 1, until);
        if (w != Wait::Ready) {
            failure = fail(w);
            return nullptr;
        }
        if (!PQconsumeInput(conn_)) {
            // What came before the connection broke may still be read.
            if (!PQisBusy(conn_))
                return PQgetResult(conn_);
            failure = fail(Wait::Failed);
            return nullptr;
        }
    }
}

// Every result of what was sent: the first error, or else the last result
// (as PQexec returns them).
PgResult PgConnection::collect(Clock::time_point until) {
    PgResult kept;
    bool failed = false;
    for (;;) {
        std::optional<PgResult> failure;
        pg_result* r = nextResult(until, failure);
        // A null ends the statement's results, or else signals a failure set in `failure`.
        if (!r) {
            // The server's own error says more than a connection it then closed.
            if (failure && (!failed || failure->failure() != PgFailure::Lost))
                return std::move(*failure);
            return kept;
        }
        PgResult result(r);
        // Results after an error are still read, so that the connection is ready for the next
        // statement, but they are dropped.
        if (failed)
            continue;
        // Each result replaces the kept one until one fails. For "SELECT 1; SELECT 2", the second
        // result is returned. If the first statement fails, its error is returned.
        failed = !result.ok();
        kept = std::move(result);
    }
}

PgResult PgConnection::exec(const QByteArray& sql) {
    if (!isOpen())
        return fail(Wait::Failed);
    if (!PQsendQuery(conn_, sql.constData()))
        return fail(Wait::Failed);
    // Each statement gets a full deadline, counted from when it is sent.
    return collect(Clock::now() + deadline_);
}

PgResult PgConnection::exec(const QByteArray& sql, const QList<QByteArray>& parameters) {
    if (!isOpen())
        return fail(Wait::Failed);
    const std::vector<const char*> values = pointers(parameters);
    // No parameter types or formats are given, so every parameter is sent as text for the server
    // to type. The final 0 asks for text results.
    if (!PQsendQueryParams(conn_, sql.constData(), static_cast<int>(values.size()), nullptr, values.data(),
                           nullptr, nullptr, 0))
        return fail(Wait::Failed);
    return collect(Clock::now() + deadline_);
}

bool PgConnection::prepare(const QByteArray& name, const QByteArray& sql, QString& error) {
    // A send that fails, or a closed connection, goes through fail(), so the error names the
    // cause.
    PgResult result = isOpen() && PQsendPrepare(conn_, name.constData(), sql.constData(), 0, nullptr)
                          ? collect(Clock::now() + deadline_)
                          : fail(Wait::Failed);
    if (!result.ok())
        error = result.error();
    return result.ok();
}

PgResult PgConnection::execPrepared(const QByteArray& name, const QList<QByteArray>& parameters) {
    if (!isOpen())
        return fail(Wait::Failed);
    const std::vector<const char*> values = pointers(parameters);
    if (!PQsendQueryPrepared(conn_, name.constData(), static_cast<int>(values.size()), values.data(), nullptr,
                             nullptr, 0))
        return fail(Wait::Failed);
    return collect(Clock::now() + deadline_);
}

namespace {

// The connection failed at statement `at` of a pipeline: the first statement
// that failed keeps its own error, unless the connection's failure says more
// (a deadline, an interruption).
void lostAt(PgPipelineFailure& outcome, int at, PgResult lost) {
    // Suppose statement 2 failed with a server error and the connection was then lost: the index
    // stays 2 and keeps its own error. If a deadline was reached instead, the index stays 2 but
    // the result becomes the deadline's.
    if (outcome.index >= 0 && lost.failure() == PgFailure::Lost)
        return;
    if (outcome.index < 0)
        outcome.index = at;
    outcome.result = std::move(lost);
}

} // namespace

bool PgConnection::sendPipeline(const QList<PgStatement>& statements, int& sent) {
    sent = 0;
    // Entering pipeline mode fails unless the connection is idle. The function then returns false
    // with `sent` at 0.
    if (!isOpen() || PQenterPipelineMode(conn_) != 1)
        return false;
    for (const PgStatement& s : statements) {
        const std::vector<const char*> values = pointers(s.parameters);
        const int n = static_cast<int>(values.size());
        // An empty prepared name sends the statement's SQL with its parameters. Otherwise the
        // statement prepared under that name is run, and s.sql is not sent.
        const int ok = s.prepared.isEmpty()
                           ? PQsendQueryParams(conn_, s.sql.constData(), n, nullptr, values.data(), nullptr,
                                               nullptr, 0)
                           : PQsendQueryPrepared(conn_, s.prepared.constData(), n, values.data(), nullptr,
                                                 nullptr, 0);
        if (!ok)
            return false;
        // Counts only what was queued. Results are read back for those statements alone.
        ++sent;
    }
    // The sync marks the end of the pipeline. The server answers it with a PGRES_PIPELINE_SYNC
    // result after every statement.
    return PQpipelineSync(conn_) == 1;
}

// Reads and drops results. With toSync false it stops at the null that ends one statement. With
// toSync true it stops at the sync result. It returns the failure when the connection fails on the
// way.
std::optional<PgResult> PgConnection::skipResults(Clock::time_point until, bool toSync) {
    while (isOpen()) {
        std::optional<PgResult> lost;
        pg_result* r = nextResult(until, lost);
        if (!r) {
            // When looking for the sync, a null without a failure only separates statements, so
            // the loop goes on.
            if (lost || !toSync)
                return lost;
            continue;
        }
        const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sync && toSync)
            return std::nullopt;
    }
    return std::nullopt;
}

PgPipelineFailure PgConnection::execPipelined(const QList<PgStatement>& statements) {
    PgPipelineFailure outcome;
    // One deadline covers the whole pipeline, not each statement.
    const Clock::time_point until = Clock::now() + deadline_;
    int sent = 0;
    if (!sendPipeline(statements, sent)) {
        outcome.index = sent;
        // `sent` is the index of the first statement that could not be queued, or equals the
        // number of statements when only the sync failed.
        outcome.result = fail(Wait::Failed);
        return outcome;
    }
    // Each statement's result, then the end of its results (null); the sync's last.
    for (int i = 0; i < sent && isOpen(); ++i) {
        // The loop stops early once the connection is gone. The check after the sync then blames
        // position `sent`.
        std::optional<PgResult> lost;
        pg_result* r = nextResult(until, lost);
        if (!r) {
            lostAt(outcome, i, lost ? std::move(*lost) : fail(Wait::Failed));
            return outcome;
        }
        // A statement after a failed one is not run: its result says so.
        const bool aborted = PQresultStatus(r) == PGRES_PIPELINE_ABORTED;
        PgResult result(r);
        // A COMMIT of a transaction the server had rolled back is answered ROLLBACK.
        const bool rolledBack = statements[i].sql == "COMMIT" && result.commandStatus() == "ROLLBACK";
        // Only the first failure is kept. Later statements' results are still read, so the
        // pipeline drains to its sync.
        if (outcome.index < 0 && (aborted || rolledBack || !result.ok())) {
            outcome.index = i;
            // An aborted statement is recorded with an empty PgResult. A COMMIT answered with
            // ROLLBACK is recorded as a lost-connection failure with its own message.
            outcome.result = aborted      ? PgResult()
                             : rolledBack ? PgResult(PgFailure::Lost, translate("database", "the commit was rolled back"))
                                          : std::move(result);
        }
        // Reads past the null that ends this statement's results.
        if (std::optional<PgResult> gone = skipResults(until, false)) {
            lostAt(outcome, i, std::move(*gone));
            return outcome;
        }
    }
    // The sync must be read before pipeline mode can be left. A failure here is blamed on position
    // `sent`.
    if (std::optional<PgResult> gone = skipResults(until, true)) {
        lostAt(outcome, sent, std::move(*gone));
        return outcome;
    }
    // Leaving pipeline mode succeeds only once every result, the sync's included, has been read.
    if (isOpen())
        PQexitPipelineMode(conn_);
    // A connection that closed while results were read, with no statement yet blamed, is blamed on
    // position `sent`.
    if (outcome.index < 0 && !isOpen()) {
        outcome.index = sent;
        outcome.result = fail(Wait::Failed);
    }
    // A negative index means that every statement succeeded.
    return outcome;
}

QByteArray PgConnection::literal(const QByteArray& text) const {
    // libpq's quoting needs a connection, so without one the result is an empty array.
    if (!conn_)
        return {};
    // PQescapeLiteral adds the outer quotes and doubles any inner ones, so O'Brien becomes
    // 'O''Brien'. It returns null on failure, which gives an empty array here.
    char* quoted = PQescapeLiteral(conn_, text.constData(), size_t(text.size()));
    if (!quoted)
        return {};
    QByteArray out(quoted);
    PQfreemem(quoted);
    return out;
}

QString PgConnection::setting(const char* keyword) const {
    // PQconninfo lists the options the connection actually uses. The list is freed after the value
    // has been copied out.
    PQconninfoOption* options = conn_ ? PQconninfo(conn_) : nullptr;
    QString value;
    for (const PQconninfoOption* o = options; o && o->keyword; ++o)
        if (qstrcmp(o->keyword, keyword) == 0 && o->val)
            value = QString::fromUtf8(o->val);
    PQconninfoFree(options);
    return value;
}

QString PgConnection::host() const {
    const char* h = conn_ ? PQhost(conn_) : nullptr;
    // Once conn_ is gone, this falls back to host_, the value saved by the last open().
    return h ? QString::fromUtf8(h) : host_;
}

QString PgConnection::user() const {
    const char* u = conn_ ? PQuser(conn_) : nullptr;
    // Falls back to user_, as host() does.
    return u ? QString::fromUtf8(u) : user_;
}

} // namespace rqv5::db
