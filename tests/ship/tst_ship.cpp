// The records of the update logs put into a real PostgreSQL server (a
// throwaway cluster of the test's own), each once: given twice, after a kill,
// through both kinds of log rotation and while the database is away.
#include "bench_log.h"
#include "pg_cluster.h"
#include "ship/log_cursor.h"
#include "ship/ship_run.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace rqv5;
using rqv5::test::BenchLog;
using rqv5::test::PgCluster;

namespace {

bool copyFile(const QString& from, const QString& to) {
    QFile::remove(to);
    return QFile::copy(from, to);
}

bool truncateFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.resize(0);
}

} // namespace

class TstShip : public QObject {
    Q_OBJECT

    QTemporaryDir state_;
    QStringList said_;
    // One server for every test, emptied before each: a cluster takes seconds to make.
    std::unique_ptr<PgCluster> cluster_;

    // Ships `logs` once, as `rqv5flash ship --once` does; what it said goes to said_.
    bool shipOnce(PgCluster& pg, const QStringList& logs) {
        ship::ShipRun run(pg.conninfo(), logs, [this](const QString& s) { said_ << s; });
        return run.shipOnce();
    }

private slots:
    void initTestCase() { cluster_ = std::make_unique<PgCluster>(); }

    void init() {
        qputenv("XDG_STATE_HOME", state_.filePath(QTest::currentTestFunction()).toUtf8());
        said_.clear();
        // The schema from the start, as on a database ship has never seen.
        if (cluster_->ok())
            QVERIFY2(cluster_->reset(), qPrintable(cluster_->error()));
    }

    // Start and end joined into one row, whichever came first and however
    // often: the same lines shipped again, from a copy, or in another order.
    void attemptsLandOnce_data() {
        QTest::addColumn<QStringList>("parts"); // the log's lines by attempt, in the order shipped
        QTest::addColumn<int>("ended");
        QTest::newRow("start then end") << QStringList{"s0", "e0", "s1"} << 1;
        QTest::newRow("end before its start") << QStringList{"e0", "s0"} << 1;
        QTest::newRow("a line twice") << QStringList{"s0", "e0", "e0", "s0"} << 1;
        QTest::newRow("an end alone") << QStringList{"e3"} << 1;
    }
    void attemptsLandOnce() {
        QFETCH(QStringList, parts);
        QFETCH(int, ended);
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        QTemporaryDir dir;
        BenchLog log(dir.filePath("updates.jsonl"), "bench-1");
        QByteArray lines;
        QSet<QString> attempts;
        for (const QString& p : parts) {
            const int n = p.mid(1).toInt();
            lines += p.startsWith('s') ? log.start(n) : log.end(n);
            attempts << log.idFor("attempt", n);
        }
        QVERIFY(log.append(lines));
        QVERIFY2(shipOnce(pg, {log.path()}), qPrintable(said_.join('\n')));
        // Once more, every line again: from a copy under another name (no cursor
        // of its own) and loaded from the first line whatever was shipped.
        QVERIFY(copyFile(log.path(), dir.filePath("copy.jsonl")));
        QVERIFY(shipOnce(pg, {dir.filePath("copy.jsonl")}));
        QVERIFY(ship::loadRecords(pg.conninfo(), {log.path()}, [this](const QString& s) { said_ << s; }));
        QCOMPARE(pg.scalar("SELECT count(*) FROM attempts").toInt(), attempts.size());
        QCOMPARE(pg.scalar("SELECT count(*) FROM attempts WHERE ended IS NOT NULL").toInt(), ended);
        QCOMPARE(pg.scalar("SELECT count(*) FROM attempts WHERE started IS NULL OR station <> 'bench-1'"),
                 "0");
        QCOMPARE(pg.scalar("SELECT count(*) FROM stations"), "1");
    }

    // A site upgrades its benches one at a time: a later program's step that
    // lets this one write (new tables, say) does not stop it; one that does
    // not, does, naming the version needed, and nothing is written.
    void newerSchema_data() {
        QTest::addColumn<QString>("oldestWriter");
        QTest::addColumn<bool>("ships");
        QTest::newRow("a later step this program may write beside") << "5.0.0" << true;
        QTest::newRow("a later step for later programs only") << "7.1.0" << false;
    }
    void newerSchema() {
        QFETCH(QString, oldestWriter);
        QFETCH(bool, ships);
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        QTemporaryDir dir;
        BenchLog log(dir.filePath("updates.jsonl"), "bench-1");
        QVERIFY(log.append(log.attempt(0)));
        QVERIFY2(shipOnce(pg, {log.path()}), qPrintable(said_.join('\n')));
        pg.rows("CREATE TABLE later_things (id integer); INSERT INTO schema_version (version, name, oldest_writer) "
                "VALUES (99, '0099_later_things', '" + oldestWriter + "')");
        QVERIFY2(pg.error().isEmpty(), qPrintable(pg.error()));
        QVERIFY(log.append(log.attempt(1)));
        QCOMPARE(shipOnce(pg, {log.path()}), ships);
        QCOMPARE(pg.scalar("SELECT count(*) FROM attempts"), ships ? "2" : "1");
        QCOMPARE(pg.scalar("SELECT max(version) FROM schema_version"), "99");
        if (!ships)
            QVERIFY2(said_.join('\n').contains("rqv5flash 7.1.0 or later"), qPrintable(said_.join('\n')));
    }

    // An end written by a later run (unfinished) gives way to the real end, in either order.
    void realEndWins_data() {
        QTest::addColumn<bool>("unfinishedFirst");
        QTest::newRow("unfinished first") << true;
        QTest::newRow("real end first") << false;
    }
    void realEndWins() {
        QFETCH(bool, unfinishedFirst);
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        QTemporaryDir dir;
        BenchLog log(dir.filePath("updates.jsonl"), "bench-1");
        QByteArray unfinished = log.end(0, false);
        unfinished.replace("\"write_failed\"", "\"unfinished\"");
        const QByteArray real = log.end(0, true);
        QVERIFY(log.append(log.start(0) + (unfinishedFirst ? unfinished + real : real + unfinished)));
        QVERIFY(shipOnce(pg, {log.path()}));
        QCOMPARE(pg.scalar("SELECT outcome_code FROM attempts"), "completed");
    }

    // A record the database does not take is named with why and kept; the
    // others land, and --once says not all landed. A record that could not
    // go in as it was written (a text with a NUL, which would land cut) or
    // whose time no report can place on a day is refused the same way
    // before it reaches the database.
    void refusedRecordNamed_data() {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("why");
        const QString noDay = "\"time\" is %1, no time a report can place on a day";
        QTest::newRow("attempt id") << QByteArray("\"attempt\":\"") << QByteArray("\"attempt\":\"x")
                                    << "uuid";
        QTest::newRow("baud") << QByteArray("\"baud\":57600") << QByteArray("\"baud\":\"fast\"") << "integer";
        QTest::newRow("time") << QByteArray("\"time\":\"2026") << QByteArray("\"time\":\"never")
                              << noDay.arg("\"never-12-01T07:01:00.000Z\"");
        QTest::newRow("year 99999") << QByteArray("\"time\":\"2026") << QByteArray("\"time\":\"99999")
                                    << noDay.arg("\"99999-12-01T07:01:00.000Z\"");
        QTest::newRow("NUL in the operator")
            << QByteArray("\"operator\":\"kim\"") << QByteArray("\"operator\":\"kim\\u0000mallory\"")
            << "\"operator\" holds a NUL character";
        QTest::newRow("NUL after the time")
            << QByteArray(".000Z\"") << QByteArray(".000Z\\u0000\"") << "\"time\" holds a NUL character";
        QTest::newRow("NUL in the adapter's serial")
            << QByteArray("\"serial\":\"") << QByteArray("\"serial\":\"\\u0000")
            << "\"adapter.serial\" holds a NUL character";
    }
    void refusedRecordNamed() {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, why);
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        QTemporaryDir dir;
        BenchLog log(dir.filePath("updates.jsonl"), "bench-1");
        QByteArray bad = log.start(1);
        QVERIFY(bad.contains(from));
        bad.replace(from, to);
        QVERIFY(log.append(log.attempt(0) + bad + log.attempt(2) + "not a record\n"));
        QVERIFY(!shipOnce(pg, {log.path()}));
        QCOMPARE(pg.scalar("SELECT count(*) FROM attempts"), "2");
        QCOMPARE(pg.scalar("SELECT count(*) FROM unshipped_lines"), "2");
        // The stations from the records that landed only.
        QCOMPARE(pg.scalar("SELECT count(*) FROM stations, (SELECT min(started) a, max(started) b FROM "
                           "attempts) x WHERE first_seen = a AND last_seen = b"),
                 "1");
        const QString said = said_.join('\n');
        QVERIFY2(said.contains("refused") && said.contains(why) && said.contains("(start)"),
                 qPrintable(said));
        QVERIFY2(said.contains("no record"), qPrintable(said));
        QCOMPARE(pg.scalar("SELECT count(*) FROM unshipped_lines WHERE strpos(reason, $$" + why + "$$) > 0"),
                 "1");
        // Kept as the line was written.
        QCOMPARE(pg.scalar("SELECT count(*) FROM unshipped_lines WHERE line = $$" +
                           QString::fromUtf8(bad.trimmed()) + "$$ AND line_sha256 = '" +
                           QCryptographicHash::hash(bad.trimmed(), QCryptographicHash::Sha256).toHex() + "'"),
                 "1");
    }

    // A line kept in unshipped_lines is kept whatever bytes it holds: a NUL
    // byte as the four characters \x00 (a NUL in a JSON text, \u0000, stays as
    // written), bytes that are no UTF-8 as U+FFFD. Its hash is of the bytes as
    // read, so the same line is kept once.
    void unshippedLineKeptWhatever_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("kept");
        QTest::newRow("NUL bytes") << QByteArray("torn@@ line").replace('@', '\0') << "torn\\x00\\x00 line";
        QTest::newRow("NUL byte inside a record")
            << QByteArray(R"({"schema":2,"event":"run_end","how":"a@b"})").replace('@', '\0')
            << R"({"schema":2,"event":"run_end","how":"a\x00b"})";
        QTest::newRow("not UTF-8") << QByteArray("caf\xe9!") << QString::fromUtf8("caf\uFFFD!");
        QTest::newRow("backslashes and quotes") << QByteArray("a\\u0000 '\\\"\"") << "a\\u0000 '\\\"\"";
    }
    void unshippedLineKeptWhatever() {
        QFETCH(QByteArray, line);
        QFETCH(QString, kept);
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        QTemporaryDir dir;
        BenchLog log(dir.filePath("updates.jsonl"), "bench-1");
        QVERIFY(log.append(log.attempt(0) + line + '\n' + log.attempt(1) + line + '\n'));
        QVERIFY2(shipOnce(pg, {log.path()}), qPrintable(said_.join('\n')));
        QCOMPARE(pg.scalar("SELECT count(*) FROM attempts WHERE ended IS NOT NULL"), "2");
        QCOMPARE(pg.scalar("SELECT count(*) FROM unshipped_lines"), "1");
        QCOMPARE(pg.scalar("SELECT line_sha256 FROM unshipped_lines"),
                 QCryptographicHash::hash(line, QCryptographicHash::Sha256).toHex());
        QCOMPARE(pg.scalar("SELECT line FROM unshipped_lines"), kept);
    }

    // A batch whose commit landed but whose cursor was never saved (killed in
    // between) is shipped again: nothing changes.
    void batchShippedAgainChangesNothing() {
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        QTemporaryDir dir;
        BenchLog log(dir.filePath("updates.jsonl"), "bench-1");
        QByteArray lines = log.attempt(0) + log.refused(1) + log.start(2);
        QVERIFY(log.append(lines));
        QVERIFY(shipOnce(pg, {log.path()}));
        const QString query =
            "SELECT string_agg(t::text, ',' ORDER BY t::text) FROM "
            "(SELECT a::text t FROM attempts a UNION ALL SELECT r::text FROM refused_radios r "
            "UNION ALL SELECT s::text FROM stations s) x";
        const QString before = pg.scalar(query);
        QCOMPARE(pg.scalar("SELECT operator FROM refused_radios"), "kim");
        QVERIFY(QFile::remove(ship::cursorPath(log.path())));
        QVERIFY(shipOnce(pg, {log.path()}));
        QCOMPARE(pg.scalar(query), before);
    }

    // Rotation, followed while shipping (live) and while nothing ran (restart):
    // the lines written after the last shipped one and before the rotation
    // come from the rotated file, then the new file from its start.
    void rotation_data() {
        QTest::addColumn<bool>("copytruncate");
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("shippedBefore"); // some of the file was shipped before the rotation
        QTest::addColumn<int>("added");          // attempts in the new file before ship looks
        QTest::newRow("create, live") << false << true << true << 1;
        QTest::newRow("create, after a restart") << false << false << true << 1;
        QTest::newRow("create, nothing shipped yet") << false << true << false << 1;
        QTest::newRow("copytruncate, live") << true << true << true << 1;
        QTest::newRow("copytruncate, after a restart") << true << false << true << 1;
        QTest::newRow("copytruncate, nothing shipped yet") << true << true << false << 1;
        // The new file grown past the old cursor while ship was stopped: only
        // its first line tells it is another file.
        QTest::newRow("copytruncate, after a restart, grown past") << true << false << true << 4;
    }
    void rotation() {
        QFETCH(bool, copytruncate);
        QFETCH(bool, live);
        QFETCH(bool, shippedBefore);
        QFETCH(int, added);
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        QTemporaryDir dir;
        BenchLog log(dir.filePath("updates.jsonl"), "bench-1");
        const QString rotated = log.path() + ".1";
        QVERIFY(log.append(log.attempt(0) + log.attempt(1)));
        auto run = std::make_unique<ship::ShipRun>(pg.conninfo(), QStringList{log.path()},
                                                   [this](const QString& s) { said_ << s; });
        if (shippedBefore)
            QVERIFY(run->shipOnce());
        QVERIFY(log.append(log.attempt(2))); // not shipped before the rotation
        if (copytruncate)
            QVERIFY(copyFile(log.path(), rotated) && truncateFile(log.path()));
        else
            QVERIFY(QFile::rename(log.path(), rotated));
        QByteArray after;
        for (int n = 3; n < 3 + added; ++n)
            after += log.attempt(n);
        QVERIFY(log.append(after));
        if (!live)
            run = std::make_unique<ship::ShipRun>(pg.conninfo(), QStringList{log.path()},
                                                  [this](const QString& s) { said_ << s; });
        QVERIFY2(run->shipOnce(), qPrintable(said_.join('\n')));
        QCOMPARE(pg.scalar("SELECT count(*) FROM attempts WHERE ended IS NOT NULL").toInt(), 3 + added);
        QVERIFY(log.append(log.attempt(3 + added)));
        QVERIFY(run->shipOnce());
        QCOMPARE(pg.scalar("SELECT count(*) FROM attempts WHERE ended IS NOT NULL").toInt(), 4 + added);
        QVERIFY2(said_.join('\n').contains("rotated"), qPrintable(said_.join('\n')));
    }

    // A rotation by create while the writer still holds the file moved away:
    // a record it adds there after ship has read that file to its end and
    // seen the rotation still lands, before the new file's records.
    void recordWrittenToTheMovedFile_data() {
        QTest::addColumn<bool>("writerMovedOn"); // the new file has a record when ship looks again
        QTest::newRow("new file still empty") << false;
        QTest::newRow("writer already on the new file") << true;
    }
    void recordWrittenToTheMovedFile() {
        QFETCH(bool, writerMovedOn);
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        QTemporaryDir dir;
        BenchLog log(dir.filePath("updates.jsonl"), "bench-1");
        BenchLog moved(log.path() + ".1", "bench-1");
        QVERIFY(log.append(log.attempt(0)));
        ship::ShipRun run(pg.conninfo(), QStringList{log.path()}, [this](const QString& s) { said_ << s; });
        QVERIFY(run.shipOnce());
        QVERIFY(QFile::rename(log.path(), moved.path()));
        QVERIFY(log.append({})); // logrotate's new, empty file
        QVERIFY(run.shipOnce()); // the rotation seen, the moved file read to its end
        QVERIFY2(said_.join('\n').contains("rotated"), qPrintable(said_.join('\n')));
        QVERIFY(moved.append(log.attempt(1))); // the writer, not yet reopened
        if (writerMovedOn)
            QVERIFY(log.append(log.attempt(2)));
        QVERIFY(run.shipOnce());
        QCOMPARE(pg.scalar("SELECT count(*) FROM attempts WHERE ended IS NOT NULL"),
                 writerMovedOn ? "3" : "2");
        QVERIFY(log.append(log.attempt(3)));
        QVERIFY(run.shipOnce());
        QCOMPARE(pg.scalar("SELECT count(*) FROM attempts WHERE ended IS NOT NULL"),
                 writerMovedOn ? "4" : "3");
        QCOMPARE(pg.scalar("SELECT count(*) FROM attempts"), writerMovedOn ? "4" : "3");
    }

    // Followed while the database is stopped: the records wait, the wait
    // shows, and once it is back they land, the last one too.
    void databaseAwayAndBack() {
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        QTemporaryDir dir;
        BenchLog log(dir.filePath("updates.jsonl"), "bench-1");
        QVERIFY(log.append(log.attempt(0)));
        ship::ShipRun run(pg.conninfo(), {log.path()}, [this](const QString& s) { said_ << s; });
        run.follow();
        QTRY_COMPARE(pg.scalar("SELECT count(*) FROM attempts WHERE ended IS NOT NULL"), "1");
        QVERIFY(pg.stop());
        QByteArray more;
        for (int n = 1; n <= 50; ++n)
            more += log.attempt(n);
        QVERIFY(log.append(more));
        QTRY_VERIFY(run.state().waitingSince.isValid() && run.state().pendingBytes == more.size());
        QTRY_VERIFY(!run.state().databaseUp);
        QVERIFY(run.statusText().contains("waiting"));
        QVERIFY(pg.start());
        QTRY_COMPARE_WITH_TIMEOUT(pg.scalar("SELECT count(*) FROM attempts WHERE ended IS NOT NULL"), "51",
                                  30000);
        QTRY_VERIFY(!run.state().waitingSince.isValid());
        QCOMPARE(run.state().pendingBytes, 0);
    }
};

QTEST_GUILESS_MAIN(TstShip)
#include "tst_ship.moc"
