// `rqv5flash ship` as a user and a service run it, against a real PostgreSQL
// server: its status with --once, secrets kept out of the command line and
// of every message, and a shipper killed with -9 in the middle.
#include "bench_log.h"
#include "cli_program.h"
#include "pg_cluster.h"
#include "ship/log_cursor.h"
#include "silent_proxy.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using namespace rqv5;
using rqv5::test::BenchLog;
using rqv5::test::PgCluster;
using rqv5::test::runProgram;

class TstShipCommand : public QObject {
    Q_OBJECT

    QTemporaryDir state_;
    std::unique_ptr<PgCluster> cluster_;

    bool writeFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
               file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

private slots:
    void initTestCase() { cluster_ = std::make_unique<PgCluster>(); }

    void init() {
        qputenv("XDG_STATE_HOME", state_.filePath(QTest::currentTestFunction()).toUtf8());
        qunsetenv("PGPASSFILE");
        if (cluster_->ok())
            QVERIFY2(cluster_->reset(), qPrintable(cluster_->error()));
    }

    // --once ends with 0 only when every record of the logs landed.
    void onceStatus_data() {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("every record landed") << "" << 0 << "";
        QTest::newRow("a record refused") << "refused" << 1 << "the database refused attempt";
        QTest::newRow("the database stopped") << "stopped" << 1 << "cannot connect to the database on";
        QTest::newRow("a log not there") << "missing" << 1 << "No such file";
    }
    void onceStatus() {
        QFETCH(QString, trouble);
        QFETCH(int, status);
        QFETCH(QString, said);
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        QTemporaryDir dir;
        BenchLog log(dir.filePath("updates.jsonl"), "bench-1");
        QByteArray lines = log.attempt(0) + log.attempt(1);
        if (trouble == "refused")
            lines += QByteArray(log.start(2)).replace("\"baud\":57600", "\"baud\":\"fast\"");
        QVERIFY(log.append(lines));
        QStringList logs{log.path()};
        if (trouble == "missing")
            logs << dir.filePath("not-there.jsonl");
        if (trouble == "stopped")
            QVERIFY(pg.stop());
        const auto run = runProgram(QStringList{"ship", "--once", "--database", pg.conninfo()} + logs);
        if (trouble == "stopped")
            QVERIFY(pg.start());
        QVERIFY2(run.status == status, run.err.constData());
        QVERIFY2(QString::fromUtf8(run.err).contains(said), run.err.constData());
        // Stopped before it was reached, the database holds nothing; else the good records landed.
        QCOMPARE(pg.scalar("SELECT count(*) FROM pg_tables WHERE tablename = 'attempts'"),
                 trouble == "stopped" ? "0" : "1");
        if (trouble != "stopped")
            QCOMPARE(pg.scalar("SELECT count(*) FROM attempts WHERE ended IS NOT NULL"), "2");
    }

    // The password is read from a pgpass file, never printed; a wrong one is
    // named with the server and the user.
    void passwordFromPassFile_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::newRow("right") << PgCluster::GuardedPassword << 0;
        QTest::newRow("wrong") << "not-the-guarded-one" << 1;
    }
    void passwordFromPassFile() {
        QFETCH(QString, password);
        QFETCH(int, status);
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        QTemporaryDir dir;
        const QString passFile = dir.filePath("pgpass");
        QVERIFY(writeFile(passFile, ("*:*:*:guarded:" + password + "\n").toUtf8()));
        qputenv("PGPASSFILE", passFile.toUtf8());
        BenchLog log(dir.filePath("updates.jsonl"), "bench-1");
        QVERIFY(log.append(log.attempt(0)));
        const auto run = runProgram({"ship", "--once", "--database", pg.conninfoAs("guarded"), log.path()});
        QVERIFY2(run.status == status, run.err.constData());
        QVERIFY(!run.err.contains(password.toUtf8()) && !run.out.contains(password.toUtf8()));
        if (status != 0) {
            QVERIFY2(run.err.contains(pg.socketDir().toUtf8()) && run.err.contains("as user guarded") &&
                         run.err.contains("password authentication failed"),
                     run.err.constData());
        }
    }

    // A secret on the command line, the password or the client key's
    // passphrase, is refused before anything is tried: the message names the
    // option and shows the database without its value. The secrets are
    // known with PGSERVICE naming no service too.
    void secretOnCommandLineRefused_data() {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("secrets");
        QTest::addColumn<QString>("service");
        QTest::newRow("conninfo") << "host=%1 user=guarded dbname=rqv5 password=hunter2"
                                  << "password"
                                  << "";
        QTest::newRow("quoted") << "host=%1 user=guarded dbname=rqv5 password='hunter2 x'"
                                << "password"
                                << "";
        QTest::newRow("URI") << "postgresql://guarded:hunter2@/rqv5?host=%1"
                             << "password"
                             << "";
        QTest::newRow("URI parameter") << "postgresql:///rqv5?host=%1&password=hunter2"
                                       << "password"
                                       << "";
        QTest::newRow("key passphrase") << "host=%1 dbname=rqv5 sslkey=%1/ship.key sslpassword=hunter2"
                                        << "sslpassword"
                                        << "";
        QTest::newRow("key passphrase in a URI") << "postgresql:///rqv5?host=%1&sslpassword=hunter2"
                                                 << "sslpassword"
                                                 << "";
        QTest::newRow("both") << "host=%1 dbname=rqv5 password=hunter2 sslpassword=hunter2"
                              << "password, sslpassword"
                              << "";
        QTest::newRow("no such service") << "host=%1 dbname=rqv5 sslpassword=hunter2"
                                         << "sslpassword"
                                         << "not-there";
    }
    void secretOnCommandLineRefused() {
        QFETCH(QString, database);
        QFETCH(QString, secrets);
        QFETCH(QString, service);
        const QString dir = state_.path();
        QProcessEnvironment env = rqv5::test::terminalEnvironment();
        if (!service.isEmpty()) {
            env.insert("PGSERVICEFILE", dir + "/no-pg_service.conf");
            env.insert("PGSERVICE", service);
        }
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(RQV5_PROGRAM), {"ship", "--once", "--database", database.arg(dir)});
        const auto run = rqv5::test::finishProgram(process);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains("--database holds " + secrets.toUtf8() + ", which every user sees"),
                 run.err.constData());
        QVERIFY2(!run.err.contains("hunter2") && run.err.contains(dir.toUtf8()), run.err.constData());
    }

    // A settings file holding a secret is read only when no one else may
    // read it; one without a secret whoever may read it.
    void configWithSecret_data() {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<bool>("othersRead");
        QTest::addColumn<QString>("refused");
        QTest::newRow("password, private") << "password=guarded-secret" << false << "";
        QTest::newRow("password, readable") << "password=guarded-secret" << true << "holds password and";
        QTest::newRow("key passphrase, private") << "sslpassword=hunter2" << false << "";
        QTest::newRow("key passphrase, readable") << "sslpassword=hunter2" << true << "holds sslpassword and";
        QTest::newRow("none, readable") << "" << true << "";
    }
    void configWithSecret() {
        QFETCH(QString, secret);
        QFETCH(bool, othersRead);
        QFETCH(QString, refused);
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        QTemporaryDir dir;
        BenchLog log(dir.filePath("updates.jsonl"), "bench-1");
        QVERIFY(log.append(log.attempt(0)));
        // The key's passphrase is unused on a unix socket: the secret in the
        // file is the whole difference.
        const QString user = secret.startsWith("password") ? "guarded" : "rqv5";
        const QString config = dir.filePath("ship.conf");
        QVERIFY(writeFile(config, QStringLiteral("database = %1 %2\nlogs = %3\n")
                                      .arg(pg.conninfoAs(user), secret, log.path())
                                      .toUtf8()));
        if (othersRead)
            QVERIFY(QFile::setPermissions(config, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                      QFile::ReadOther));
        const auto run = runProgram({"ship", "--once", "--config", config});
        QVERIFY(!run.err.contains("hunter2") && !run.err.contains(PgCluster::GuardedPassword));
        if (refused.isEmpty()) {
            QVERIFY2(run.status == 0, run.err.constData());
            QCOMPARE(pg.scalar("SELECT count(*) FROM attempts"), "1");
        } else {
            QCOMPARE(run.status, 2);
            QVERIFY2(run.err.contains(QStringLiteral("--config %1 %2 others may read it: chmod 600 %1")
                                          .arg(config, refused)
                                          .toUtf8()),
                     run.err.constData());
        }
    }

    // --once ships records and --migrate only the schema: asked together,
    // neither is done.
    void onceWithMigrateRefused() {
        const auto run = runProgram({"ship", "--once", "--migrate", "--database",
                                     QStringLiteral("host=%1 dbname=rqv5").arg(state_.path())});
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains("--once and --migrate: choose one"), run.err.constData());
    }

    // Killed with -9 while shipping a long log, then started again: every
    // record lands once, and the second run goes on from the cursor.
    void killedAndStartedAgain() {
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        QTemporaryDir dir;
        BenchLog log(dir.filePath("updates.jsonl"), "bench-1");
        constexpr int Attempts = 10000;
        const QByteArray lines = log.attempts(Attempts, 7);
        QVERIFY(log.append(lines));
        QProcess shipper;
        rqv5::test::startProgram(shipper, {"ship", "--database", pg.conninfo(), log.path()});
        QVERIFY(shipper.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(pg.scalar("SELECT count(*) FROM attempts").toInt() > 0, 60000);
        ::kill(static_cast<pid_t>(shipper.processId()), SIGKILL);
        QVERIFY(shipper.waitForFinished());
        const int before = pg.scalar("SELECT count(*) FROM attempts").toInt();
        QVERIFY2(before < Attempts, "the shipper finished before it was killed: make the log longer");
        // The cursor is saved after its batch's commit: every attempt begun
        // before it is in the database.
        const auto cursor = ship::loadCursor(log.path());
        QVERIFY(cursor && cursor->offset > 0 && cursor->offset < lines.size());
        QVERIFY(lines.left(cursor->offset).count("\"event\":\"start\"") <= before);
        const auto run = runProgram({"ship", "--once", "--database", pg.conninfo(), log.path()});
        QVERIFY2(run.status == 0, run.err.constData());
        QCOMPARE(pg.scalar("SELECT count(*) FROM attempts WHERE ended IS NOT NULL").toInt(), Attempts);
        QCOMPARE(pg.scalar("SELECT count(*) FILTER (WHERE passed) FROM attempts").toInt(),
                 Attempts - (Attempts + 6) / 7);
        QCOMPARE(ship::loadCursor(log.path())->offset, lines.size());
    }

    // SIGTERM while a statement hangs on a silent path: ship ends at once,
    // well before the statement's deadline, and its cursor stays at the last
    // commit; the records of the abandoned batch land on the next run, once.
    void sigtermWhileAStatementHangs() {
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        rqv5::test::SilentProxy proxy(pg.socketDir());
        QVERIFY(proxy.ok());
        QTemporaryDir dir;
        BenchLog log(dir.filePath("updates.jsonl"), "bench-1");
        const QByteArray first = log.attempt(0);
        QVERIFY(log.append(first));
        const QString metrics = dir.filePath("ship.prom");
        QProcess shipper;
        rqv5::test::startProgram(shipper, {"ship", "--database", proxy.conninfo("rqv5"), "--deadline", "600",
                                           "--metrics", metrics, log.path()});
        QVERIFY(shipper.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(pg.scalar("SELECT count(*) FROM attempts"), "1", 30000);
        proxy.goSilent();
        QVERIFY(log.append(log.attempt(1) + log.attempt(2)));
        // The batch is sent and hangs; the figures still come, and say the records wait.
        const auto waited = [&] {
            QFile file(metrics);
            return file.open(QIODevice::ReadOnly) &&
                   QRegularExpression("rqv5flash_ship_waiting_seconds [1-9]")
                       .match(file.readAll())
                       .hasMatch();
        };
        QTRY_VERIFY_WITH_TIMEOUT(waited(), 30000);
        ::kill(static_cast<pid_t>(shipper.processId()), SIGTERM);
        // Far within the deadline of 600 s: ended by the signal, not by a time-out.
        QVERIFY(shipper.waitForFinished(15000));
        QCOMPARE(shipper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(shipper.exitCode(), 0);
        QCOMPARE(ship::loadCursor(log.path())->offset, first.size());
        QCOMPARE(pg.scalar("SELECT count(*) FROM attempts"), "1");
        const auto run = runProgram({"ship", "--once", "--database", pg.conninfo(), log.path()});
        QVERIFY2(run.status == 0, run.err.constData());
        QCOMPARE(pg.scalar("SELECT count(*) FROM attempts WHERE ended IS NOT NULL"), "3");
    }
};

QTEST_GUILESS_MAIN(TstShipCommand)
#include "tst_ship_command.moc"
