// `rqv5flash ship` as a user and a service run it, against a real PostgreSQL
// server: its status with --once, passwords kept out of the command line and
// of every message, and a shipper killed with -9 in the middle.
#include "bench_log.h"
#include "cli_program.h"
#include "pg_cluster.h"
#include "ship/log_cursor.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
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

    // A password on the command line is refused before anything is tried,
    // and the message shows the database without it.
    void passwordOnCommandLineRefused_data() {
        QTest::addColumn<QString>("database");
        QTest::newRow("conninfo") << "host=%1 user=guarded dbname=rqv5 password=hunter2";
        QTest::newRow("quoted") << "host=%1 user=guarded dbname=rqv5 password='hunter2 x'";
        QTest::newRow("URI") << "postgresql://guarded:hunter2@/rqv5?host=%1";
        QTest::newRow("URI parameter") << "postgresql:///rqv5?host=%1&password=hunter2";
    }
    void passwordOnCommandLineRefused() {
        QFETCH(QString, database);
        const QString dir = state_.path();
        const auto run = runProgram({"ship", "--once", "--database", database.arg(dir)});
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains("password") && !run.err.contains("hunter2"), run.err.constData());
        QVERIFY2(run.err.contains(dir.toUtf8()), run.err.constData());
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
        constexpr int Attempts = 30000;
        QByteArray lines;
        for (int n = 0; n < Attempts; ++n)
            lines += log.attempt(n, n % 7 != 0);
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
};

QTEST_GUILESS_MAIN(TstShipCommand)
#include "tst_ship_command.moc"
