// The schema brought up to date on a real PostgreSQL server, from wherever the
// database stands, and never over a schema newer than the program's.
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
        QTest::addColumn<int>("at"); // the version the database is brought to first; -1: a newer one
        QTest::addColumn<bool>("taken");
        QTest::newRow("a new database") << 0 << true;
        QTest::newRow("at the first version, with rows") << 1 << true;
        QTest::newRow("up to date") << db::latestSchemaVersion() << true;
        QTest::newRow("newer than the program") << -1 << false;
    }
    void fromWhereItStands() {
        QFETCH(int, at);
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
        if (at < 0)
            QVERIFY(c.exec("INSERT INTO schema_version (version, name) VALUES (99, 'later')").ok());
        const std::optional<int> was = db::migrate(c, error);
        QCOMPARE(was.has_value(), taken);
        if (!taken) {
            QVERIFY2(error.contains("newer"), qPrintable(error));
            QCOMPARE(pg.scalar("SELECT count(*) FROM pg_tables WHERE tablename = 'attempts'"), "0");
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
};

QTEST_GUILESS_MAIN(TstMigrations)
#include "tst_migrations.moc"
