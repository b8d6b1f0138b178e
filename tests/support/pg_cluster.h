#pragma once

// A real PostgreSQL server of the test's own: a throwaway cluster made by
// scripts/pg-cluster in a temporary directory, on a unix socket there and on
// no network port, removed when the object goes. Run as root (CI is), the
// server runs as "nobody": PostgreSQL refuses to run as root.
//
//   PgCluster pg;
//   if (!pg.ok()) ...                  // pg.error() says why
//   ship(pg.conninfo());               // "host=/tmp/... port=5432 user=rqv5 dbname=rqv5"
//   QCOMPARE(pg.scalar("SELECT count(*) FROM attempts"), "3");
//   pg.stop(); ... pg.start();         // the database away and back
//   pg.reset();                        // the database as new, between tests
//
// The role "guarded" logs in with the password PgCluster::GuardedPassword
// only; every other role on the socket without one.
//
//   PgCluster pg(PgCluster::Tls);      // TLS too, on a free port of 127.0.0.1
//   pg.tlsConninfo();                  // "host=localhost hostaddr=127.0.0.1 port=... sslmode=verify-full
//                                      //  sslrootcert=.../tls/ca.crt ..."
//
// There TCP takes TLS connections only; the server's certificate is for
// "localhost", signed by the cluster's own CA (tlsDir(): ca.crt, ca.key).

#include "db/pg_connection.h"
#include "skip_outside_ci.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace rqv5::test {

class PgCluster {
public:
    static constexpr const char* GuardedPassword = "guarded-secret";
    enum Listen { SocketOnly, Tls };

    explicit PgCluster(Listen listen = SocketOnly) {
        // The server's user must pass through the directory to its cluster.
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ExeGroup | QFile::ExeOther);
        QString out;
        ok_ = run(listen == Tls ? QStringLiteral("init-tls") : QStringLiteral("init"), &out);
        conninfo_ = out.trimmed();
        port_ = QRegularExpression(QStringLiteral("port=(\\d+)")).match(conninfo_).captured(1);
        if (ok_ && listen == Tls) {
            ok_ = run(QStringLiteral("tls-conninfo"), &out);
            tlsConninfo_ = out.trimmed();
        }
        keep();
    }
    // A streaming standby of `primary` (asynchronous, hot: it takes reads),
    // in a directory of its own.
    struct StandbyOf {
        const PgCluster& primary;
    };
    explicit PgCluster(StandbyOf standby) {
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ExeGroup | QFile::ExeOther);
        QString out;
        ok_ = standby.primary.ok() &&
              run(QStringLiteral("standby"), &out, {standby.primary.socketDir(), socketDir()});
        missing_ = standby.primary.missing();
        conninfo_ = out.trimmed();
        port_ = QStringLiteral("5432");
        keep();
    }
    ~PgCluster() { run(QStringLiteral("destroy")); }
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    bool ok() const { return ok_; }
    // The server's programs are not installed: the only reason a test may skip.
    bool missing() const { return missing_; }
    QString error() const { return error_; }
    // The superuser's conninfo, on the database "rqv5".
    QString conninfo() const { return conninfo_; }
    // The socket directory: the "host" of every conninfo.
    QString socketDir() const { return dir_.filePath(QStringLiteral("pg")); }
    QString conninfoAs(const QString& user) const {
        return QStringLiteral("host=%1 port=%2 user=%3 dbname=rqv5").arg(socketDir(), port_, user);
    }
    // The superuser's conninfo through TLS, the server verified (Tls only).
    QString tlsConninfo() const { return tlsConninfo_; }
    // The server's port, on the socket and on 127.0.0.1.
    QString port() const { return port_; }
    // The cluster's CA and the server's certificate (Tls only).
    QString tlsDir() const { return dir_.filePath(QStringLiteral("pg/tls")); }

    // The database as new: no table of ours, every role allowed to make its own.
    bool reset() {
        rows(QStringLiteral("DROP SCHEMA public CASCADE; CREATE SCHEMA public; "
                            "GRANT ALL ON SCHEMA public TO PUBLIC"));
        return error_.isEmpty();
    }

    bool stop() { return run(QStringLiteral("stop")); }
    bool start() { return run(QStringLiteral("start")); }
    // A copy of the data as it is now (the server stopped a moment), and the
    // server started again from it later: the database gone back in time.
    bool save() { return run(QStringLiteral("save")); }
    // A standby's: it stops receiving its primary's changes; it is made a primary.
    bool stall() { return run(QStringLiteral("stall")); }
    bool promote() { return run(QStringLiteral("promote")); }
    bool restore() { return run(QStringLiteral("restore")); }

    // The rows of `sql` run as the superuser, each as its columns' text (NULL
    // as a null QString); an empty list with error() set when it failed.
    QList<QStringList> rows(const QString& sql) {
        db::PgConnection c;
        QList<QStringList> out;
        error_.clear();
        if (!c.open(conninfo_, error_))
            return out;
        const db::PgResult r = c.exec(sql.toUtf8());
        if (!r.ok()) {
            error_ = r.error();
            return out;
        }
        for (int row = 0; row < r.rows(); ++row) {
            QStringList columns;
            for (int column = 0; column < r.columns(); ++column)
                columns << (r.isNull(row, column) ? QString() : r.value(row, column));
            out << columns;
        }
        return out;
    }
    // The first column of the first row of `sql`; "<error: ...>" when it failed.
    QString scalar(const QString& sql) {
        const QList<QStringList> r = rows(sql);
        if (r.isEmpty() || r.first().isEmpty())
            return QStringLiteral("<error: %1>").arg(error_);
        return r.first().first();
    }

private:
    // A test killed (by its time limit, or -9) takes its cluster with it: a
    // keeper outside the test watches it and removes the cluster once it is
    // gone. The server runs on its own (pg_ctl made it a daemon), so nothing
    // else would stop it.
    void keep() {
        if (!ok_)
            return;
        QProcess::startDetached(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("exec </dev/null >/dev/null 2>&1; while kill -0 %1 2>/dev/null; do sleep 1; "
                            "done; \"$0\" destroy \"$1\"; rm -rf \"$2\"")
                 .arg(QCoreApplication::applicationPid()),
             QStringLiteral(RQV5_SOURCE_DIR "/scripts/pg-cluster"), socketDir(), dir_.path()});
    }

    bool run(const QString& command, QString* out = nullptr, QStringList dirs = {}) {
        QProcess p;
        p.start(QStringLiteral(RQV5_SOURCE_DIR "/scripts/pg-cluster"),
                QStringList{command} + (dirs.isEmpty() ? QStringList{socketDir()} : dirs));
        p.waitForFinished(120000);
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput());
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return true;
        missing_ = p.exitCode() == 3;
        error_ =
            QStringLiteral("pg-cluster %1: %2").arg(command, QString::fromUtf8(p.readAllStandardError()));
        return false;
    }

    QTemporaryDir dir_;
    bool ok_ = false;
    bool missing_ = false;
    QString error_;
    QString conninfo_;
    QString tlsConninfo_;
    QString port_;
};

// The rights docs/database.md gives a shipping role, less `lacking`: its
// records and its bench's live state, rows only.
inline QString shippingRights(const QString& role, const QString& lacking = {}) {
    QString sql = QStringLiteral("GRANT SELECT ON schema_version TO %1; "
                                 "GRANT SELECT, INSERT, UPDATE ON attempts, runs, stations TO %1; "
                                 "GRANT INSERT ON refused_radios, too_soon, unshipped_lines TO %1; "
                                 "GRANT SELECT, INSERT, UPDATE, DELETE ON benches, bench_cables TO %1; "
                                 "GRANT SELECT, INSERT, UPDATE ON ship_marks TO %1; ")
                      .arg(role);
    if (!lacking.isEmpty())
        sql += QStringLiteral("REVOKE %1 FROM %2; ").arg(lacking, role);
    return sql;
}

} // namespace rqv5::test

// Starts `cluster` or ends the test: skipped only where PostgreSQL's server is
// not installed (and failed there too in CI), failed for any other reason.
#define RQV5_REQUIRE_PG(cluster)                                                                             \
    do {                                                                                                     \
        if ((cluster).missing())                                                                             \
            RQV5_SKIP_OUTSIDE_CI("PostgreSQL's server programs are not installed");                          \
        QVERIFY2((cluster).ok(), qPrintable((cluster).error()));                                             \
    } while (false)
