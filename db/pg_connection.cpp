#include "pg_connection.h"

#include <QCoreApplication>
#include <libpq-fe.h>
#include <vector>

namespace rqv5::db {

PgResult::PgResult(pg_result* result) : result_(result) {}

PgResult::~PgResult() {
    PQclear(result_);
}

PgResult::PgResult(PgResult&& other) noexcept : result_(other.result_) {
    other.result_ = nullptr;
}

PgResult& PgResult::operator=(PgResult&& other) noexcept {
    if (this != &other) {
        PQclear(result_);
        result_ = other.result_;
        other.result_ = nullptr;
    }
    return *this;
}

bool PgResult::ok() const {
    if (!result_)
        return false;
    const ExecStatusType status = PQresultStatus(result_);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

QString PgResult::error() const {
    if (!result_)
        return QCoreApplication::translate("database", "the connection to the database was lost");
    return QString::fromUtf8(PQresultErrorMessage(result_)).trimmed();
}

QString PgResult::sqlState() const {
    const char* state = result_ ? PQresultErrorField(result_, PG_DIAG_SQLSTATE) : nullptr;
    return state ? QString::fromLatin1(state) : QString();
}

int PgResult::rows() const {
    return result_ ? PQntuples(result_) : 0;
}

int PgResult::columns() const {
    return result_ ? PQnfields(result_) : 0;
}

bool PgResult::isNull(int row, int column) const {
    return !result_ || PQgetisnull(result_, row, column);
}

QString PgResult::value(int row, int column) const {
    return result_ ? QString::fromUtf8(PQgetvalue(result_, row, column)) : QString();
}

PgConnection::~PgConnection() {
    close();
}

bool PgConnection::open(const QString& conninfo, QString& error) {
    close();
    const QByteArray info = conninfo.toUtf8();
    // The caller's own settings come last, so they win over these defaults.
    const char* keywords[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
    const char* values[] = {"10", "rqv5flash", info.constData(), nullptr};
    conn_ = PQconnectdbParams(keywords, values, 1);
    if (conn_ && PQstatus(conn_) == CONNECTION_OK) {
        PQsetClientEncoding(conn_, "UTF8");
        // The server's notices ("already exists, skipping") are no news to the
        // user: libpq would print them on the standard error.
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
        return true;
    }
    // libpq's message names the server and the user; a password is never in it.
    const QString why = conn_ ? QString::fromUtf8(PQerrorMessage(conn_)).trimmed()
                              : QCoreApplication::translate("database", "out of memory");
    error = QCoreApplication::translate("database", "cannot connect to the database on %1 as user %2: %3")
                .arg(host().isEmpty() ? QStringLiteral("?") : host(),
                     user().isEmpty() ? QStringLiteral("?") : user(), why);
    close();
    return false;
}

void PgConnection::close() {
    if (conn_)
        PQfinish(conn_);
    conn_ = nullptr;
}

bool PgConnection::isOpen() const {
    return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

PgResult PgConnection::exec(const QByteArray& sql) {
    return PgResult(conn_ ? PQexec(conn_, sql.constData()) : nullptr);
}

namespace {

std::vector<const char*> pointers(const QList<QByteArray>& parameters) {
    std::vector<const char*> values;
    values.reserve(static_cast<std::size_t>(parameters.size()));
    for (const QByteArray& p : parameters)
        values.push_back(p.isNull() ? nullptr : p.constData());
    return values;
}

} // namespace

PgResult PgConnection::exec(const QByteArray& sql, const QList<QByteArray>& parameters) {
    if (!conn_)
        return {};
    const std::vector<const char*> values = pointers(parameters);
    return PgResult(PQexecParams(conn_, sql.constData(), static_cast<int>(values.size()), nullptr,
                                 values.data(), nullptr, nullptr, 0));
}

bool PgConnection::prepare(const QByteArray& name, const QByteArray& sql, QString& error) {
    const PgResult result(conn_ ? PQprepare(conn_, name.constData(), sql.constData(), 0, nullptr) : nullptr);
    if (!result.ok())
        error = result.error();
    return result.ok();
}

PgResult PgConnection::execPrepared(const QByteArray& name, const QList<QByteArray>& parameters) {
    if (!conn_)
        return {};
    const std::vector<const char*> values = pointers(parameters);
    return PgResult(PQexecPrepared(conn_, name.constData(), static_cast<int>(values.size()), values.data(),
                                   nullptr, nullptr, 0));
}

PgPipelineFailure PgConnection::execPipelined(const QList<PgStatement>& statements) {
    PgPipelineFailure failure;
    if (!conn_ || PQenterPipelineMode(conn_) != 1) {
        failure.index = 0;
        return failure;
    }
    int sent = 0;
    for (const PgStatement& s : statements) {
        const std::vector<const char*> values = pointers(s.parameters);
        const int ok =
            s.prepared.isEmpty()
                ? PQsendQueryParams(conn_, s.sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0)
                : PQsendQueryPrepared(conn_, s.prepared.constData(), static_cast<int>(values.size()),
                                      values.data(), nullptr, nullptr, 0);
        if (!ok)
            break;
        ++sent;
    }
    const bool synced = PQpipelineSync(conn_) == 1;
    // Each statement's result, then the end of its results (null); the sync's last.
    for (int i = 0; i < sent; ++i) {
        PgResult result(PQgetResult(conn_));
        const bool failed = !result.ok();
        while (PGresult* more = PQgetResult(conn_))
            PQclear(more);
        if (failed && failure.index < 0) {
            failure.index = i;
            failure.result = std::move(result);
        }
        if (PQstatus(conn_) != CONNECTION_OK)
            break;
    }
    if (synced && PQstatus(conn_) == CONNECTION_OK)
        while (PGresult* r = PQgetResult(conn_)) {
            const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
            if (sync)
                break;
        }
    PQexitPipelineMode(conn_);
    if (failure.index < 0 && (sent < statements.size() || !synced || PQstatus(conn_) != CONNECTION_OK))
        failure.index = sent;
    return failure;
}

QString PgConnection::host() const {
    const char* h = conn_ ? PQhost(conn_) : nullptr;
    return h ? QString::fromUtf8(h) : QString();
}

QString PgConnection::user() const {
    const char* u = conn_ ? PQuser(conn_) : nullptr;
    return u ? QString::fromUtf8(u) : QString();
}

} // namespace rqv5::db
