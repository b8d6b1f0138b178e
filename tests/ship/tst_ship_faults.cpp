// The shipper against what real networks and servers do: a path that goes
// silent, a lock held, a server turned read-only under an open session, a
// role without a right, a poisoned record among good ones, a server restarted
// in the middle of a batch. Nothing read is ever left without a trace: every
// record is in the database once, or in unshipped_lines with its reason, or
// still ahead of the cursor; and the figures say when records wait.
#include "bench_log.h"
#include "db/migrations.h"
#include "pg_cluster.h"
#include "ship/log_cursor.h"
#include "ship/ship_run.h"
#include "ship/ship_status.h"
#include "silent_proxy.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

using namespace rqv5;
using rqv5::test::BenchLog;
using rqv5::test::PgCluster;
using rqv5::test::SilentProxy;

namespace {

// The superuser's own session, held open by the test: a lock, a setting.
struct Session {
    db::PgConnection c;
    Session(const QString& conninfo) {
        QString error;
        c.open(conninfo, error);
    }
    QString scalar(const QByteArray& sql) {
        const db::PgResult r = c.exec(sql);
        return r.ok() ? r.value(0, 0) : QStringLiteral("<error: %1>").arg(r.error());
    }
};

// Text the server cannot compress below its index's limit.
QByteArray incompressible(int size) {
    QByteArray text;
    quint32 x = 2463534242u;
    while (text.size() < size) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        text += char('a' + x % 26);
    }
    return text;
}

} // namespace

class TstShipFaults : public QObject {
    Q_OBJECT

    QTemporaryDir state_;
    QStringList said_;
    std::unique_ptr<PgCluster> cluster_;

    std::function<void(const QString&)> sayer() {
        return [this](const QString& s) { said_ << s; };
    }
    QString said() const { return said_.join('\n'); }
    int ended(PgCluster& pg) {
        return pg.scalar("SELECT count(*) FROM attempts WHERE ended IS NOT NULL").toInt();
    }
    bool migrated(PgCluster& pg) {
        db::PgConnection c;
        QString error;
        return c.open(pg.conninfo(), error) && db::migrate(c, error);
    }

private slots:
    void initTestCase() { cluster_ = std::make_unique<PgCluster>(); }

    void init() {
        qputenv("XDG_STATE_HOME", state_.filePath(QTest::currentTestFunction()).toUtf8());
        said_.clear();
        if (cluster_->ok()) {
            // Whatever a test before left set on the server is undone.
            cluster_->rows("ALTER SYSTEM RESET ALL");
            cluster_->rows("SELECT pg_reload_conf()");
            QVERIFY2(cluster_->reset(), qPrintable(cluster_->error()));
        }
    }

    // What is the database's fault and not the records' refuses nothing: the
    // batch waits, saying why, with its records ahead of the cursor, and once
    // the fault is mended every record lands, each once.
    void databaseHoldsRecordsBack_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("why"); // what ship says while the records wait
        QTest::newRow("read-only under an open session") << "read-only"
                                                         << "is read-only";
        QTest::newRow("a role without INSERT") << "no insert"
                                               << "missing: INSERT on attempts";
        QTest::newRow("a lock held by another session") << "lock"
                                                        << "a lock held by another session";
    }
    void databaseHoldsRecordsBack() {
        QFETCH(QString, fault);
        QFETCH(QString, why);
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        QTemporaryDir dir;
        BenchLog log(dir.filePath("updates.jsonl"), "bench-1");
        QString conninfo = pg.conninfo();
        if (fault == "no insert") {
            // The schema's owner migrates; the bench ships as a role that may only read and write rows.
            QVERIFY(migrated(pg));
            pg.rows("DROP ROLE IF EXISTS shipper; CREATE ROLE shipper LOGIN; "
                    "REVOKE CREATE ON SCHEMA public FROM PUBLIC; GRANT USAGE ON SCHEMA public TO shipper; " +
                    rqv5::test::shippingRights("shipper", "INSERT ON attempts"));
            QVERIFY2(pg.error().isEmpty(), qPrintable(pg.error()));
            conninfo = pg.conninfoAs("shipper");
        }
        ship::ShipRun run(conninfo, {log.path()}, sayer());
        run.setDeadline(std::chrono::seconds(3));
        QVERIFY(log.append(log.refused(0)));
        run.follow();
        QTRY_VERIFY2(run.state().databaseUp && run.state().pendingBytes == 0, qPrintable(said()));
        Session holder(pg.conninfo());
        QString holderPid;
        if (fault == "read-only") {
            pg.rows("ALTER SYSTEM SET default_transaction_read_only = on");
            QCOMPARE(pg.scalar("SELECT pg_reload_conf()"), "t");
            // The open session takes the new setting after its next command:
            // a record may still land in the transaction begun before.
            QVERIFY(log.append(log.attempt(1)));
            QTRY_VERIFY(run.state().pendingBytes == 0 || said().contains(why));
        } else if (fault == "lock") {
            holderPid = holder.scalar("SELECT pg_backend_pid()");
            QCOMPARE(holder.scalar("BEGIN"), QString());
            QCOMPARE(holder.scalar("LOCK TABLE attempts IN SHARE MODE"), QString());
        }
        const int before = ended(pg);
        QByteArray more;
        for (int n = 2; n < 22; ++n)
            more += log.attempt(n, n % 3 != 0);
        QVERIFY(log.append(more));
        QTRY_VERIFY2_WITH_TIMEOUT(said().contains(why), qPrintable(said()), 20000);
        if (fault == "lock")
            QVERIFY2(said().contains("pid " + holderPid), qPrintable(said()));
        QVERIFY(!run.state().databaseUp);
        QVERIFY(run.state().waitingSince.isValid());
        QVERIFY(run.state().pendingBytes >= more.size());
        QCOMPARE(ended(pg), before);
        QCOMPARE(pg.scalar("SELECT count(*) FROM unshipped_lines"), "0");
        QCOMPARE(run.state().refused, 0);
        // Mended: every record lands, each once.
        if (fault == "read-only") {
            db::PgConnection c;
            QString error;
            QVERIFY(c.open(pg.conninfo(), error));
            QVERIFY(c.exec("SET default_transaction_read_only = off").ok());
            QVERIFY(c.exec("ALTER SYSTEM RESET default_transaction_read_only").ok());
            QVERIFY(c.exec("SELECT pg_reload_conf()").ok());
        } else if (fault == "no insert") {
            pg.rows("GRANT INSERT ON attempts TO shipper");
        } else {
            QCOMPARE(holder.scalar("ROLLBACK"), QString());
        }
        const int all = fault == "read-only" ? 21 : 20;
        QTRY_COMPARE_WITH_TIMEOUT(ended(pg), all, 30000);
        QTRY_VERIFY(run.state().databaseUp && !run.state().waitingSince.isValid());
        QCOMPARE(pg.scalar("SELECT count(*) FROM attempts").toInt(), all);
        QCOMPARE(pg.scalar("SELECT count(*) FROM refused_radios"), "1");
        QVERIFY2(!said().contains("refused"), qPrintable(said()));
        QCOMPARE(pg.scalar("SELECT count(*) FROM unshipped_lines"), "0");
        QCOMPARE(ship::loadCursor(log.path())->offset, QFileInfo(log.path()).size());
    }

    // A record the database cannot take, among good ones, is refused alone:
    // it goes to unshipped_lines with the database's reason, the good ones
    // land, and the next run has nothing left to try.
    void poisonedRecordAmongGoodOnes_data() {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a station too long for its index")
            << QByteArray("\"station\":\"bench-1\"") << "\"station\":\"" + incompressible(3000) + '"'
            << "index row size";
        QTest::newRow("a baud that is no number")
            << QByteArray("\"baud\":57600") << QByteArray("\"baud\":\"x\"") << "integer";
    }
    void poisonedRecordAmongGoodOnes() {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, reason);
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        QTemporaryDir dir;
        BenchLog log(dir.filePath("updates.jsonl"), "bench-1");
        QByteArray poison = from.contains("baud") ? log.start(50) : log.refused(50);
        QVERIFY(poison.contains(from));
        poison.replace(from, to);
        QByteArray lines;
        for (int n = 0; n < 40; ++n)
            lines += log.attempt(n) + (n == 20 ? poison : QByteArray());
        QVERIFY(log.append(lines));
        ship::ShipRun run(pg.conninfo(), {log.path()}, sayer());
        QVERIFY(!run.shipOnce());
        QCOMPARE(ended(pg), 40);
        QCOMPARE(pg.scalar("SELECT count(*) FROM unshipped_lines WHERE reason LIKE '%" + reason + "%'"), "1");
        QCOMPARE(pg.scalar("SELECT count(*) FROM unshipped_lines"), "1");
        QCOMPARE(run.state().refused, 1);
        QVERIFY2(run.shipOnce(), qPrintable(said()));
        QCOMPARE(run.state().refused, 1);
    }

    // A batch each of whose records fails alone, and in the same words, is
    // not refused line by line: something of the database's is wrong.
    void everyRecordRefusedAlikeWaits() {
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        QVERIFY(migrated(pg));
        pg.rows("ALTER TABLE attempts ADD CONSTRAINT planted CHECK (baud < 0) NOT VALID");
        QVERIFY2(pg.error().isEmpty(), qPrintable(pg.error()));
        QTemporaryDir dir;
        BenchLog log(dir.filePath("updates.jsonl"), "bench-1");
        QVERIFY(log.append(log.attempt(0) + log.attempt(1) + log.attempt(2)));
        ship::ShipRun run(pg.conninfo(), {log.path()}, sayer());
        QVERIFY(!run.shipOnce());
        QVERIFY2(said().contains("refused alike") && said().contains("planted"), qPrintable(said()));
        QCOMPARE(pg.scalar("SELECT count(*) FROM attempts"), "0");
        QCOMPARE(pg.scalar("SELECT count(*) FROM unshipped_lines"), "0");
        QVERIFY(!ship::loadCursor(log.path()));
        pg.rows("ALTER TABLE attempts DROP CONSTRAINT planted");
        QVERIFY2(run.shipOnce(), qPrintable(said()));
        QCOMPARE(ended(pg), 3);
    }

    // A path that goes silent with no reset: the statement under way ends by
    // its deadline, the figures say the database is down and records wait
    // (their wait counted from when they came, not from each poll), and the
    // records written meanwhile land through a new connection once one goes.
    //
    // The new connections tried meanwhile may be taken and then go silent
    // too, at their first query or a later one: each ends by its deadline and
    // the next is tried.
    void silentPath_data() {
        QTest::addColumn<int>("silentAt");
        QTest::newRow("new connections unanswered") << 0;
        QTest::newRow("new connections silent at the session's set-up") << 1;
        QTest::newRow("new connections silent at the statements' preparing") << 7;
    }
    void silentPath() {
        QFETCH(int, silentAt);
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        SilentProxy proxy(pg.socketDir());
        QVERIFY(proxy.ok());
        QTemporaryDir dir;
        BenchLog log(dir.filePath("updates.jsonl"), "bench-1");
        ship::ShipRun run(proxy.conninfo("rqv5"), {log.path()}, sayer());
        run.setDeadline(std::chrono::seconds(1));
        // The next try comes on ship's clock: each look moves it past any pause.
        QDateTime now = QDateTime::currentDateTimeUtc();
        run.setClock([&now] { return now; });
        const auto later = [&] {
            now = now.addSecs(16);
            return true;
        };
        QVERIFY(log.append(log.attempt(0)));
        run.follow();
        QTRY_COMPARE(ended(pg), 1);
        if (silentAt > 0) {
            proxy.goSilentAtExchange(silentAt);
            proxy.freezeOpen();
        } else {
            proxy.goSilent();
        }
        const int connections = proxy.connections();
        QVERIFY(log.append(log.attempt(1) + log.attempt(2)));
        QTRY_VERIFY(run.state().waitingSince.isValid());
        const QDateTime since = run.state().waitingSince;
        QTRY_VERIFY2_WITH_TIMEOUT(said().contains("did not answer within 1 s"), qPrintable(said()), 20000);
        // Each silent connection ended by its deadline: a second one was tried after it.
        QTRY_VERIFY_WITH_TIMEOUT(later() && proxy.connections() >= connections + 2, 30000);
        QVERIFY(!run.state().databaseUp);
        QCOMPARE(run.state().waitingSince, since);
        QVERIFY(ship::shipMetricsText(run.state(), since.addSecs(70)).contains("waiting_seconds 70"));
        QVERIFY(ship::shipMetricsText(run.state(), since).contains("database_up 0"));
        QCOMPARE(ended(pg), 1);
        proxy.heal();
        QTRY_VERIFY_WITH_TIMEOUT(later() && ended(pg) == 3, 60000);
        QTRY_VERIFY(run.state().databaseUp && !run.state().waitingSince.isValid());
        QCOMPARE(pg.scalar("SELECT count(*) FROM attempts"), "3");
    }

    // A statement on a silent path ends by its deadline, and another thread
    // ends the wait at once; either way the connection is closed.
    void statementBounded_data() {
        QTest::addColumn<bool>("interrupted");
        QTest::newRow("past its deadline") << false;
        QTest::newRow("interrupted from another thread") << true;
    }
    void statementBounded() {
        QFETCH(bool, interrupted);
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        SilentProxy proxy(pg.socketDir());
        db::PgConnection c;
        c.setDeadline(std::chrono::seconds(interrupted ? 600 : 1));
        QString error;
        QVERIFY2(c.open(proxy.conninfo("rqv5"), error), qPrintable(error));
        QCOMPARE(c.exec("SELECT 1").value(0, 0), "1");
        proxy.goSilent();
        std::thread other;
        if (interrupted)
            other = std::thread([&c] { c.interrupt(); });
        const db::PgResult r = c.exec("SELECT 2");
        if (other.joinable())
            other.join();
        QCOMPARE(r.failure(), interrupted ? db::PgFailure::Interrupted : db::PgFailure::Deadline);
        QVERIFY2(r.error().contains(proxy.dir()), qPrintable(r.error()));
        QVERIFY(!c.isOpen());
        // The server was told to give up first, and a backend whose client went away ends.
        c.clearInterrupt();
        c.setDeadline(std::chrono::seconds(10));
        QVERIFY2(c.open(pg.conninfo(), error), qPrintable(error));
        QCOMPARE(c.exec("SHOW statement_timeout").value(0, 0), "8333ms");
        QCOMPARE(c.exec("SHOW lock_timeout").value(0, 0), "6666ms");
        QCOMPARE(c.exec("SHOW client_connection_check_interval").value(0, 0), "1s");
    }

    // What a site's service file sets for its connections stands: the
    // program's keepalives and time-outs fill in only what neither the
    // conninfo nor its service sets, and the conninfo wins over both.
    void serviceSettingsStand() {
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        QTemporaryDir dir;
        QFile file(dir.filePath("pg_service.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[bench]\nhost=" + pg.socketDir().toUtf8() +
                   "\nport=5432\nuser=rqv5\ndbname=rqv5\n"
                   "keepalives_idle=99\nconnect_timeout=7\ntcp_user_timeout=1234\n");
        file.close();
        qputenv("PGSERVICEFILE", file.fileName().toUtf8());
        const auto unset = qScopeGuard([] { qunsetenv("PGSERVICEFILE"); });
        db::PgConnection c;
        QString error;
        QVERIFY2(c.open("service=bench", error), qPrintable(error));
        QCOMPARE(c.setting("keepalives_idle"), "99");
        QCOMPARE(c.setting("connect_timeout"), "7");
        QCOMPARE(c.setting("tcp_user_timeout"), "1234");
        QCOMPARE(c.setting("keepalives_interval"), "5");
        QCOMPARE(c.setting("client_encoding"), "UTF8");
        QVERIFY2(c.open("service=bench keepalives_idle=42", error), qPrintable(error));
        QCOMPARE(c.setting("keepalives_idle"), "42");
        QCOMPARE(c.setting("connect_timeout"), "7");
    }

    // The server stopped and started while a long log is shipped: each
    // record lands once whatever batch the restart fell in.
    void serverRestartedMidBatch() {
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        QTemporaryDir dir;
        BenchLog log(dir.filePath("updates.jsonl"), "bench-1");
        constexpr int Attempts = 20000;
        QVERIFY(log.append(log.attempts(Attempts)));
        ship::ShipRun run(pg.conninfo(), {log.path()}, sayer());
        run.follow();
        QTRY_VERIFY_WITH_TIMEOUT(pg.scalar("SELECT count(*) FROM attempts").toInt() > 0, 30000);
        QVERIFY(pg.stop());
        QVERIFY(pg.start());
        QTRY_COMPARE_WITH_TIMEOUT(ended(pg), Attempts, 120000);
        QCOMPARE(pg.scalar("SELECT count(*) FROM attempts").toInt(), Attempts);
        QCOMPARE(pg.scalar("SELECT count(*) FROM unshipped_lines"), "0");
    }

    // The database goes back in time: a standby promoted without the last
    // commits, or a restore from a backup. What the bench shipped after the
    // copy the database now runs from was taken is shipped again from the
    // database's own mark of each file, whatever the bench's cursor says, and
    // ship says so; what is gone from the bench too is named. Every record is
    // then in the database exactly once.
    void databaseGoneBackInTime_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("attempts");  // in the database at the end
        QTest::addColumn<QString>("words"); // what ship says of it
        QTest::addColumn<qint64>("lacked"); // records the database had taken and lost
        QTest::newRow("within one file, ship running throughout")
            << "one file" << 6 << "the database lacks 6 records of" << qint64(6);
        QTest::newRow("across a rotation, ship restarted")
            << "rotated" << 6 << "the database lacks 6 records of" << qint64(6);
        QTest::newRow("the file with its last mark compressed away")
            << "compressed" << 4 << "only up to line 6 of a file no longer beside it" << qint64(2);
        QTest::newRow("a copy from before the bench shipped")
            << "before any" << 3 << "holds no mark of how far" << qint64(0);
    }
    void databaseGoneBackInTime() {
        QFETCH(QString, how);
        QFETCH(int, attempts);
        QFETCH(QString, words);
        QFETCH(qint64, lacked);
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        QTemporaryDir dir;
        BenchLog log(dir.filePath("updates.jsonl"), "bench-1");
        const auto shipAll = [&](ship::ShipRun& run) {
            QTRY_VERIFY2_WITH_TIMEOUT(run.state().databaseUp && run.state().pendingBytes == 0 &&
                                          !run.state().waitingSince.isValid(),
                                      qPrintable(said()), 60000);
        };
        if (how == "before any")
            QVERIFY(pg.save());
        auto run = std::make_unique<ship::ShipRun>(pg.conninfo(), QStringList{log.path()}, sayer());
        QVERIFY(log.append(log.attempt(0) + log.attempt(1) + log.attempt(2)));
        run->follow();
        QTRY_COMPARE_WITH_TIMEOUT(ended(pg), 3, 30000);
        shipAll(*run); // and the cursor kept
        if (how != "before any") {
            QVERIFY(pg.save());
            if (how == "one file") {
                QVERIFY(log.append(log.attempt(3) + log.attempt(4) + log.attempt(5)));
            } else {
                run.reset();
                QVERIFY(log.append(log.attempt(3) + log.attempt(4)));
                QVERIFY(QFile::rename(log.path(), log.path() + ".1"));
                QVERIFY(log.append(log.attempt(5)));
                run = std::make_unique<ship::ShipRun>(pg.conninfo(), QStringList{log.path()}, sayer());
                run->follow();
            }
            QTRY_COMPARE_WITH_TIMEOUT(ended(pg), 6, 60000);
            shipAll(*run);
            if (how == "compressed")
                QVERIFY(QFile::rename(log.path() + ".1", log.path() + ".1.gz") &&
                        QFile::resize(log.path() + ".1.gz", 10));
        }
        if (how != "one file")
            run.reset();
        said_.clear();
        QVERIFY(pg.restore());
        if (how != "one file") {
            run = std::make_unique<ship::ShipRun>(pg.conninfo(), QStringList{log.path()}, sayer());
            run->follow();
        }
        QTRY_VERIFY2_WITH_TIMEOUT(said().contains(words), qPrintable(said()), 60000);
        shipAll(*run);
        QTRY_COMPARE_WITH_TIMEOUT(ended(pg), attempts, 30000);
        QCOMPARE(pg.scalar("SELECT count(*) FROM attempts").toInt(), attempts);
        QCOMPARE(run->state().lacked, lacked);
        QCOMPARE(run->state().rewinds, 1);
        QVERIFY(ship::shipMetricsText(run->state(), QDateTime::currentDateTimeUtc())
                    .contains(QStringLiteral("rqv5flash_ship_lacked_records_total %1").arg(lacked)));
        // Once shipped again the database's marks and the bench agree: a new
        // connection finds nothing to ship again.
        if (how != "one file")
            return;
        said_.clear();
        const qint64 connects = run->state().connects;
        QVERIFY(pg.stop() && pg.start());
        QTRY_VERIFY_WITH_TIMEOUT(run->state().connects > connects && run->state().databaseUp, 60000);
        shipAll(*run);
        QCOMPARE(run->state().rewinds, 1);
        QVERIFY2(!said().contains("again"), qPrintable(said()));
    }

    // A failover to an asynchronous standby that had fallen behind: its
    // stream stalled, the primary took more records and died, the standby
    // was promoted. ship, given both servers, follows to the new primary and
    // ships again what it lacks; every attempt is there once.
    void failoverToAStandbyBehind() {
        PgCluster primary;
        RQV5_REQUIRE_PG(primary);
        PgCluster standby(PgCluster::StandbyOf{primary});
        RQV5_REQUIRE_PG(standby);
        QTemporaryDir dir;
        BenchLog log(dir.filePath("updates.jsonl"), "bench-1");
        ship::ShipRun run(QStringLiteral("host=%1,%2 port=5432,5432 user=rqv5 dbname=rqv5 "
                                         "target_session_attrs=read-write")
                              .arg(primary.socketDir(), standby.socketDir()),
                          {log.path()}, sayer());
        run.setDeadline(std::chrono::seconds(3));
        QVERIFY(log.append(log.attempt(0) + log.attempt(1)));
        run.follow();
        QTRY_COMPARE_WITH_TIMEOUT(ended(primary), 2, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(ended(standby), 2, 30000);
        QVERIFY(standby.stall());
        QVERIFY(log.append(log.attempt(2) + log.attempt(3) + log.attempt(4)));
        QTRY_COMPARE_WITH_TIMEOUT(ended(primary), 5, 30000);
        QVERIFY(primary.stop());
        QCOMPARE(ended(standby), 2);
        said_.clear();
        QVERIFY(standby.promote());
        QVERIFY(log.append(log.attempt(5)));
        QTRY_VERIFY2_WITH_TIMEOUT(said().contains("the database lacks 6 records of"), qPrintable(said()),
                                  60000);
        QTRY_COMPARE_WITH_TIMEOUT(ended(standby), 6, 60000);
        QCOMPARE(standby.scalar("SELECT count(*) FROM attempts").toInt(), 6);
        QCOMPARE(run.state().rewinds, 1);
        QCOMPARE(run.state().lacked, 6);
    }

    // On a virtual clock: after each failure the next try waits a second,
    // then two, then four; and the records' wait counts from when they came.
    void retryWaitsAndWaitingCounts() {
        QTemporaryDir dir;
        BenchLog log(dir.filePath("updates.jsonl"), "bench-1");
        QDateTime now(QDate(2026, 12, 14), QTime(9, 0), QTimeZone::utc());
        // No server at all: every connection fails at once.
        ship::ShipRun run(QStringLiteral("host=%1 port=5432 dbname=rqv5").arg(dir.path()), {log.path()},
                          sayer());
        run.setClock([&now] { return now; });
        QVERIFY(log.append(log.attempt(0)));
        run.follow();
        const QDateTime came = now;
        // Doubling up to 15 s, and no further.
        for (const int waitMs : {1000, 2000, 4000, 8000, 15000, 15000}) {
            QTRY_COMPARE(run.state().failures, run.state().connects);
            const qint64 tries = run.state().connects;
            now = now.addMSecs(waitMs - 1);
            // Polls go on, and none tries before its time.
            QSignalSpy polls(&run, &ship::ShipRun::stateChanged);
            QTRY_VERIFY(polls.size() >= 2);
            QCOMPARE(run.state().connects, tries);
            now = now.addMSecs(1);
            QTRY_COMPARE(run.state().connects, tries + 1);
        }
        QCOMPARE(run.state().waitingSince, came);
        QVERIFY(ship::shipMetricsText(run.state(), now).contains("rqv5flash_ship_waiting_seconds 45\n"));
    }

    // On a virtual clock: a statement whose thread does not come back (past
    // its deadline, whatever holds it) leaves the database counted as up only
    // until twice the deadline and five seconds have passed.
    void stuckStatementCountsAsDown() {
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        SilentProxy proxy(pg.socketDir());
        QTemporaryDir dir;
        BenchLog log(dir.filePath("updates.jsonl"), "bench-1");
        QDateTime now(QDate(2026, 12, 14), QTime(9, 0), QTimeZone::utc());
        ship::ShipRun run(proxy.conninfo("rqv5"), {log.path()}, sayer());
        run.setClock([&now] { return now; });
        run.setDeadline(std::chrono::seconds(600));
        QVERIFY(log.append(log.attempt(0)));
        run.follow();
        QTRY_VERIFY(run.state().databaseUp && run.state().pendingBytes == 0);
        proxy.goSilent();
        QVERIFY(log.append(log.attempt(1)));
        // Polls went by: the batch was sent, and hangs.
        QSignalSpy polls(&run, &ship::ShipRun::stateChanged);
        QTRY_VERIFY(polls.size() >= 4);
        now = now.addSecs(2 * 600 + 4);
        polls.clear();
        QTRY_VERIFY(polls.size() >= 2);
        QVERIFY(run.state().databaseUp);
        now = now.addSecs(2);
        QTRY_VERIFY(!run.state().databaseUp);
        QVERIFY(ship::shipMetricsText(run.state(), now).contains("rqv5flash_ship_database_up 0"));
    }

    // The server answering a batch's COMMIT with ROLLBACK (a transaction it
    // had rolled back): nothing counts as landed and the cursor stays; the
    // batch goes again once a commit is answered as one.
    void commitAnsweredWithRollback() {
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        SilentProxy proxy(pg.socketDir());
        QTemporaryDir dir;
        BenchLog log(dir.filePath("updates.jsonl"), "bench-1");
        ship::ShipRun run(proxy.conninfo("rqv5"), {log.path()}, sayer());
        QVERIFY(log.append(log.attempt(0)));
        run.follow();
        QTRY_VERIFY(run.state().databaseUp && run.state().pendingBytes == 0);
        proxy.answerCommitWithRollback(true);
        QVERIFY(log.append(log.attempt(1)));
        QTRY_VERIFY2_WITH_TIMEOUT(said().contains("the commit was rolled back"), qPrintable(said()), 20000);
        QCOMPARE(run.state().records, 2);
        QVERIFY(!run.state().databaseUp);
        QVERIFY(run.state().pendingBytes > 0);
        QCOMPARE(ship::loadCursor(log.path())->offset, log.attempt(0).size());
        proxy.answerCommitWithRollback(false);
        QTRY_VERIFY_WITH_TIMEOUT(run.state().records == 4 && run.state().pendingBytes == 0, 30000);
    }
};

QTEST_GUILESS_MAIN(TstShipFaults)
#include "tst_ship_faults.moc"
