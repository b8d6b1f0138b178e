// The schema brought up to date on a real PostgreSQL server, from wherever the
// database stands, and never over a schema newer than the program's, which is
// written to only when its newer steps let this program write.
#include "db/migrations.h"
#include "db/pg_connection.h"
#include "pg_cluster.h"

#include <QTest>

using namespace rqv5;
using rqv5::test::PgCluster;

class TstMigrations : public QObject {
    Q_OBJECT
    std::unique_ptr<PgCluster> cluster_;

private slots:
    void initTestCase() { cluster_ = std::make_unique<PgCluster>(); }
    void init() {
        if (cluster_->ok())
            QVERIFY2(cluster_->reset(), qPrintable(cluster_->error()));
    }

    void fromWhereItStands_data() {
        QTest::addColumn<int>("at"); // the version the database is brought to first
        // A later program's step on top, and the oldest writer it names
        // ("" none, as a step made before the column; null: no such step).
        QTest::addColumn<QString>("later");
        QTest::addColumn<bool>("taken");
        const int latest = db::latestSchemaVersion();
        QTest::newRow("a new database") << 0 << QString() << true;
        QTest::newRow("at the first version, with rows") << 1 << QString() << true;
        QTest::newRow("up to date") << latest << QString() << true;
        QTest::newRow("newer, naming no oldest writer") << latest << "" << false;
        QTest::newRow("newer, written to by this program") << latest << RQV5_VERSION << true;
        QTest::newRow("newer, written to by older programs") << latest << "4.2" << true;
        QTest::newRow("newer, for later programs only") << latest << "99.0.0" << false;
    }
    void fromWhereItStands() {
        QFETCH(int, at);
        QFETCH(QString, later);
        QFETCH(bool, taken);
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        db::PgConnection c;
        QString error;
        QVERIFY2(c.open(pg.conninfo(), error), qPrintable(error));
        QVERIFY(c.exec("CREATE TABLE schema_version (version integer PRIMARY KEY, name text NOT NULL, "
                       "applied timestamptz NOT NULL DEFAULT now())")
                    .ok());
        for (const db::Migration& m : db::migrations())
            if (m.version <= at)
                QVERIFY(c.exec(m.sql).ok() &&
                        c.exec("INSERT INTO schema_version (version, name) VALUES ($1, 'x')",
                               {QByteArray::number(m.version)})
                            .ok());
        if (at >= 1)
            QVERIFY(c.exec("INSERT INTO stations VALUES ('bench-1', now(), now())").ok());
        if (!later.isNull())
            QVERIFY(c.exec("INSERT INTO schema_version (version, name, oldest_writer) VALUES (99, 'later', $1)",
                           {later.isEmpty() ? QByteArray() : later.toUtf8()})
                        .ok());
        const std::optional<int> was = db::migrate(c, error);
        QCOMPARE(was.has_value(), taken);
        QCOMPARE(db::mayWrite(c, later.isNull() ? at : 99, error), std::optional<bool>(taken));
        if (!taken) {
            QVERIFY2(error.contains(later.isEmpty() ? "newer" : "99.0.0 or later"), qPrintable(error));
            QCOMPARE(pg.scalar("SELECT max(version) FROM schema_version"), "99");
            return;
        }
        if (!later.isNull()) {
            // Nothing of a newer schema is changed.
            QCOMPARE(*was, 99);
            QCOMPARE(pg.scalar("SELECT count(*) FROM schema_version WHERE version > " +
                               QByteArray::number(db::latestSchemaVersion())),
                     "1");
            return;
        }
        QCOMPARE(*was, at);
        QCOMPARE(pg.scalar("SELECT max(version) FROM schema_version").toInt(), db::latestSchemaVersion());
        QCOMPARE(pg.scalar("SELECT count(*) FROM stations"), at >= 1 ? "1" : "0");
        // The newest step's columns are there.
        QCOMPARE(
            pg.scalar("SELECT count(*) FROM information_schema.columns WHERE table_name = 'refused_radios' "
                      "AND column_name = 'operator'"),
            "1");
    }

    // The figures the report counts follow the attempts, whatever writes them:
    // each attempt's duration and how it ended in one number (milliseconds
    // times 4, plus 2 without an end of its own, plus 1 passed), its keys as a
    // place, the run of an open one.
    void figuresFollowTheAttempts_data() {
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<QString>("figures");
        const QByteArray begun = "INSERT INTO attempts (attempt, started, schema, station, slot, image_crc32, run) "
                                 "VALUES ('00000000-0000-4000-8000-000000000001', '2026-12-01 08:00Z', 2, 'bench-1', "
                                 "'USB 1.0', 'A78B0327', '00000000-0000-4000-8000-0000000000aa');";
        QTest::newRow("begun") << begun << "2 bench-1/USB 1.0/a78b0327/unknown/ run";
        QTest::newRow("ended, passed")
            << begun + "UPDATE attempts SET ended = started + interval '46.5 s', passed = true, seconds = 46.5, "
                       "outcome_code = 'completed'"
            << "186001 bench-1/USB 1.0/a78b0327/unknown/";
        QTest::newRow("ended as unfinished, then failed")
            << begun + "UPDATE attempts SET ended = started, outcome_code = 'unfinished';"
                       "UPDATE attempts SET passed = false, seconds = 3.25, outcome_code = 'write_failed', "
                       "diagnosis_code = 'echo_only', failed_step = 'identify'"
            << "13000 bench-1/USB 1.0/a78b0327/echo_only/identify";
        QTest::newRow("deleted") << begun + "DELETE FROM attempts" << "";
        QTest::newRow("truncated") << begun + "TRUNCATE attempts" << "";
        QTest::newRow("many at once")
            << QByteArray("INSERT INTO attempts (attempt, started, ended, schema, station, image_label, passed, "
                          "seconds) SELECT md5(n::text)::uuid, '2026-12-01 08:00Z', '2026-12-01 08:01Z', 2, "
                          "'bench-2', 'spring', n > 1, 40 FROM generate_series(1, 3) n")
            << "160000 bench-2//spring/unknown/;160001 bench-2//spring/unknown/;160001 bench-2//spring/unknown/";
    }
    void figuresFollowTheAttempts() {
        QFETCH(QByteArray, sql);
        QFETCH(QString, figures);
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        db::PgConnection c;
        QString error;
        QVERIFY2(c.open(pg.conninfo(), error) && db::migrate(c, error), qPrintable(error));
        const db::PgResult written = c.exec(sql);
        QVERIFY2(written.ok(), qPrintable(written.error()));
        QCOMPARE(pg.scalar("SELECT COALESCE(string_agg(r.figure || ' ' || concat_ws('/', p.station, p.slot, "
                           "p.image, p.diagnosis, p.failed_step) || CASE WHEN r.run IS NULL THEN '' ELSE ' run' "
                           "END, ';' ORDER BY r.figure), '') FROM report_attempts r "
                           "JOIN report_places p ON p.id = r.place"),
                 figures);
    }
};

QTEST_GUILESS_MAIN(TstMigrations)
#include "tst_migrations.moc"
