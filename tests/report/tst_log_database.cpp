// `rqv5flash log --database`: the records of two stations' logs loaded into a
// real PostgreSQL server (a throwaway cluster of the test's own) give the same
// report as the files themselves, in every format and grouping.
#include "cli_program.h"
#include "db/pg_connection.h"
#include "pg_cluster.h"
#include "ship/ship_run.h"
#include "silent_proxy.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace rqv5::test;

namespace {

QByteArray line(QJsonObject record) {
    record.insert("schema", 2);
    return QJsonDocument(record).toJson(QJsonDocument::Compact) + "\n";
}

QString uuid(int station, int n) {
    return QStringLiteral("%1-0000-4000-8000-%2")
        .arg(station + 1, 8, 16, QChar('0'))
        .arg(n, 12, 16, QChar('0'));
}

QString timeText(const QDateTime& t) {
    return t.toUTC().toString(Qt::ISODateWithMs);
}

// One station's log over four days around midnights in several zones: two
// runs, each opened and closed; cables, operators and images of both runs;
// attempts passed, failed (of two causes, in two steps), left open (closed
// as unfinished by the next run, or never closed), one that passed after an
// unfinished end was written for it; radios of another region and ones that
// answered as no RQ-V5 does. The names need quoting in CSV and escaping in
// HTML.
QByteArray stationLog(int station,
                      const QDateTime& from = QDateTime(QDate(2026, 12, 1), QTime(20, 0), Qt::UTC)) {
    const QString name = station == 0 ? QStringLiteral("bench-a") : QStringLiteral("bench \"b\", two");
    QByteArray log;
    int seq = 0;
    for (int r = 0; r < 2; ++r) {
        const QString run = uuid(station + 10, r);
        const QString label = r == 0 ? QStringLiteral("spring <5.0>") : QString();
        const QJsonObject image{{"crc32", r == 0 ? "a78b0327" : "0b0c0d0e"},
                                {"label", label},
                                {"sha256", "00"},
                                {"source", "built-in"}};
        const QDateTime begun = from.addSecs(r * 36 * 3600);
        log += line({{"event", "run_start"},
                     {"time", timeText(begun)},
                     {"run", run},
                     {"seq", seq++},
                     {"command", "station"},
                     {"station", name},
                     {"operator", r ? "lee" : "kim"},
                     {"process", QJsonObject{{"pid", 1}, {"boot_id", "x"}, {"started", "1"}}},
                     {"image", image}});
        for (int i = 0; i < 40; ++i) {
            const int n = r * 100 + i;
            const QDateTime t = begun.addSecs(i * 1900 + station * 61);
            QJsonObject start{{"event", "start"},
                              {"time", timeText(t)},
                              {"run", run},
                              {"seq", seq++},
                              {"attempt", uuid(station, n)},
                              {"station", name},
                              {"operator", i % 7 == 3 ? "=cmd|' /C calc'!A0" : (r ? "lee" : "kim")},
                              {"slot", QStringLiteral("USB 1.%1").arg(i % 4)},
                              {"device", "/dev/ttyUSB0"},
                              {"adapter", QJsonValue()},
                              {"image", image},
                              {"boot_block", false},
                              {"baud", 57600},
                              {"program_version", "5.0.0"}};
            log += line(start);
            if (i % 9 == 5)
                continue; // left open
            const bool passed = i % 4 != 1 || i % 8 == 1;
            QJsonObject end = start;
            end.insert("event", "end");
            end.insert("seq", seq++);
            end.insert("time", timeText(t.addSecs(44)));
            end.insert("started", timeText(t));
            end.insert("outcome", passed ? "Completed." : "Write failed.");
            end.insert("outcome_code", passed ? "completed" : (i % 3 ? "write_failed" : "connect_failed"));
            end.insert("passed", passed);
            end.insert("failed_step", passed ? QJsonValue() : QJsonValue(i % 3 ? "write" : "connect"));
            end.insert("diagnosis", passed ? "" : "the radio, said \"NG\"");
            end.insert("diagnosis_code",
                       passed ? QJsonValue() : QJsonValue(i % 3 ? "refused_packet" : "echo_only"));
            end.insert("seconds", 40.0 + (i * 37 % 100) / 8.0 + station * 0.125);
            end.insert("packets_sent", 1024 + i);
            end.insert("packets_repeated", i % 5);
            log += line(end);
            if (i % 11 == 2)
                log += line({{"event", "refused"},
                             {"time", timeText(t.addSecs(600))},
                             {"run", run},
                             {"seq", seq++},
                             {"station", name},
                             {"operator", r ? "lee" : "kim"},
                             {"slot", QStringLiteral("USB 1.%1").arg(i % 4)},
                             {"outcome_code", i % 2 ? "region_error" : "identify_failed"},
                             {"diagnosis_code", i % 2 ? "other_region" : "answered"}});
        }
        log += line({{"event", "run_end"},
                     {"time", timeText(begun.addSecs(40 * 1900))},
                     {"run", run},
                     {"seq", seq++},
                     {"how", "stopped"}});
    }
    return log;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A JSON report without the names of what it was read from.
QJsonObject figures(const QByteArray& json) {
    QJsonObject report = QJsonDocument::fromJson(json).object();
    for (const char* source : {"files", "database", "skipped_lines"})
        report.remove(source);
    return report;
}

// The program run with `arguments` on the files `sources` and on the database
// `database`, in the time zone `zone`.
struct Reports {
    ProgramRun fromFiles;
    ProgramRun fromDatabase;
};

Reports reportsOf(const QByteArray& zone, const QStringList& arguments, const QStringList& sources,
                  const QString& database) {
    return {runInZone(zone, arguments + sources),
            runInZone(zone, arguments + QStringList{"--database", database})};
}

} // namespace

class LogDatabaseTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QStringList files;
    std::unique_ptr<PgCluster> cluster;
    // Logs over days when clocks were put forward or back, in a database of their own.
    QStringList clockFiles;
    QString clocks;

private slots:
    void initTestCase() {
        // Station A's log rotated in the middle: its first part in a.jsonl.1.
        const QByteArray a = stationLog(0);
        const qsizetype middle = a.indexOf('\n', a.size() / 2) + 1;
        files = {dir.filePath("a.jsonl.1"), dir.filePath("a.jsonl"), dir.filePath("b.jsonl")};
        QVERIFY(writeFile(files[0], a.first(middle)));
        QVERIFY(writeFile(files[1], a.mid(middle)));
        QVERIFY(writeFile(files[2], stationLog(1)));
        // A third station's attempt in the year 99999 beside one of its time:
        // the files' report skips it, ship refuses it, and so it is in no
        // total, as it would be in no day.
        QByteArray c;
        for (const char* year : {"2026", "99999"}) {
            const QString begun = QStringLiteral("%1-12-02T10:00:00.000Z").arg(year);
            QJsonObject start{
                {"event", "start"},     {"time", begun},     {"attempt", uuid(9, c.size())},
                {"station", "bench-c"}, {"slot", "USB 1.0"}, {"image", QJsonObject{{"crc32", "a78b0327"}}},
                {"operator", "kim"},    {"baud", 57600}};
            c += line(start);
            QJsonObject end = start;
            end.insert("event", "end");
            end.insert("time", QStringLiteral("%1-12-02T10:00:44.000Z").arg(year));
            end.insert("started", begun);
            end.insert("outcome_code", "completed");
            end.insert("passed", true);
            end.insert("seconds", 44.0);
            c += line(end);
        }
        files << dir.filePath("c.jsonl");
        QVERIFY(writeFile(files[3], c));
        cluster = std::make_unique<PgCluster>();
        if (!cluster->ok())
            return;
        QStringList said;
        QVERIFY2(rqv5::ship::loadRecords(cluster->conninfo(), files.first(3),
                                         [&](const QString& s) { said << s; }),
                 qPrintable(said.join('\n')));
        rqv5::ship::loadRecords(cluster->conninfo(), {files[3]}, [&](const QString& s) { said << s; });
        QCOMPARE(cluster->scalar("SELECT count(*) FROM unshipped_lines WHERE reason LIKE '%99999%'"), "2");
        // New York forward an hour (2026-03-08 07:00 UTC), Lord Howe Island
        // forward half an hour (2026-10-03 15:30 UTC), Berlin back an hour
        // (2026-10-25 01:00 UTC).
        const QList<QDateTime> changes{QDateTime(QDate(2026, 3, 7), QTime(20, 0), Qt::UTC),
                                       QDateTime(QDate(2026, 10, 3), QTime(8, 0), Qt::UTC),
                                       QDateTime(QDate(2026, 10, 24), QTime(20, 0), Qt::UTC)};
        for (int i = 0; i < changes.size(); ++i) {
            clockFiles << dir.filePath(QStringLiteral("clock-%1.jsonl").arg(i));
            QVERIFY(writeFile(clockFiles.last(), stationLog(i + 2, changes[i])));
        }
        QVERIFY(cluster->rows("CREATE DATABASE clocks").isEmpty() && cluster->error().isEmpty());
        clocks = QString(cluster->conninfo()).replace("dbname=rqv5", "dbname=clocks");
        QVERIFY2(rqv5::ship::loadRecords(clocks, clockFiles, [&](const QString& s) { said << s; }),
                 qPrintable(said.join('\n')));
    }

    // The same figures from the files and from the database: the totals, each
    // grouping, within bounds, days in three zones.
    void jsonAsFromFiles_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("all") << QByteArray("UTC") << QStringList{};
        QTest::newRow("by day in Tokyo") << QByteArray("Asia/Tokyo") << QStringList{"--by", "day"};
        QTest::newRow("by day in New York") << QByteArray("America/New_York") << QStringList{"--by", "day"};
        QTest::newRow("by day in UTC") << QByteArray("Asia/Tokyo") << QStringList{"--by", "day", "--utc"};
        for (const char* by : {"cable", "image", "diagnosis", "operator", "station"})
            QTest::newRow(by) << QByteArray("Europe/Berlin") << QStringList{"--by", by};
        QTest::newRow("since and until, local days")
            << QByteArray("Asia/Tokyo")
            << QStringList{"--by", "cable", "--since", "2026-12-02", "--until", "2026-12-03"};
        QTest::newRow("since a time, UTC")
            << QByteArray("UTC")
            << QStringList{"--by", "diagnosis", "--since", "2026-12-02T03:00:00", "--utc"};
        QTest::newRow("until a time with its zone")
            << QByteArray("Europe/Berlin")
            << QStringList{"--by", "day", "--until", "2026-12-03T01:30:00+09:00"};
        QTest::newRow("nothing in the period") << QByteArray("UTC") << QStringList{"--since", "2030-01-01"};
    }

    void jsonAsFromFiles() {
        QFETCH(QByteArray, zone);
        QFETCH(QStringList, options);
        RQV5_REQUIRE_PG(*cluster);
        const auto [fromFiles, fromDatabase] =
            reportsOf(zone, QStringList{"log", "--json"} + options, files, cluster->conninfo());
        QCOMPARE(fromFiles.status, 0);
        QVERIFY2(fromDatabase.status == 0, fromDatabase.err.constData());
        QVERIFY(figures(fromFiles.out).value("attempts").toInt() > 0 || options.contains("2030-01-01"));
        QCOMPARE(figures(fromDatabase.out), figures(fromFiles.out));
    }

    // Days in the viewer's zone on the days its clocks changed, by an hour or
    // half an hour, and in a zone a quarter of an hour off the hour.
    void daysWhenClocksChange_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QStringList>("options");
        for (const char* zone :
             {"America/New_York", "Australia/Lord_Howe", "Europe/Berlin", "Asia/Kathmandu"})
            QTest::newRow(zone) << QByteArray(zone) << QStringList{"--by", "day"};
        QTest::newRow("since the local midnight before a change")
            << QByteArray("Europe/Berlin") << QStringList{"--by", "day", "--since", "2026-10-25"};
    }

    void daysWhenClocksChange() {
        QFETCH(QByteArray, zone);
        QFETCH(QStringList, options);
        RQV5_REQUIRE_PG(*cluster);
        const auto [fromFiles, fromDatabase] =
            reportsOf(zone, QStringList{"log", "--json"} + options, clockFiles, clocks);
        QCOMPARE(fromFiles.status, 0);
        QVERIFY2(fromDatabase.status == 0, fromDatabase.err.constData());
        QVERIFY(figures(fromFiles.out).value("groups").toArray().size() >= 3);
        QCOMPARE(figures(fromDatabase.out), figures(fromFiles.out));
    }

    // The text and CSV byte for byte, and the page's totals.
    void everyFormatAsFromFiles_data() {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("text") << QStringList{};
        QTest::newRow("text by cable") << QStringList{"--by", "cable"};
        QTest::newRow("CSV") << QStringList{"--csv"};
        QTest::newRow("CSV since a day") << QStringList{"--csv", "--since", "2026-12-02", "--utc"};
    }

    void everyFormatAsFromFiles() {
        QFETCH(QStringList, options);
        RQV5_REQUIRE_PG(*cluster);
        const auto [fromFiles, fromDatabase] =
            reportsOf("Asia/Tokyo", QStringList{"log"} + options, files, cluster->conninfo());
        QCOMPARE(fromFiles.status, 0);
        QVERIFY2(fromDatabase.status == 0, fromDatabase.err.constData());
        QVERIFY(fromFiles.out.count('\n') > 1 || !options.contains("--csv"));
        QCOMPARE(fromDatabase.out, fromFiles.out);
    }

    void pageAsFromFiles_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("UTC") << QByteArray("UTC");
        QTest::newRow("Kathmandu") << QByteArray("Asia/Kathmandu");
    }

    void pageAsFromFiles() {
        QFETCH(QByteArray, zone);
        RQV5_REQUIRE_PG(*cluster);
        const QString fromFiles = dir.filePath("files.html");
        const QString fromDatabase = dir.filePath("database.html");
        QCOMPARE(runInZone(zone, QStringList{"log", "--html", fromFiles} + files).status, 0);
        const ProgramRun run =
            runInZone(zone, {"log", "--html", fromDatabase, "--database", cluster->conninfo()});
        QVERIFY2(run.status == 0, run.err.constData());
        const auto body = [](const QString& path) {
            QFile page(path);
            return page.open(QIODevice::ReadOnly) ? QString::fromUtf8(page.readAll()) : QString();
        };
        // The same page but for the sources it names and when it was made.
        static const QRegularExpression made(QStringLiteral("From .*? Made [^<]*"));
        QString a = body(fromFiles), b = body(fromDatabase);
        QVERIFY(a.contains("data-total"));
        a.replace(made, QString());
        b.replace(made, QString());
        QCOMPARE(b.split('\n'), a.split('\n'));
    }

    // The CSV is read from the database 10,000 attempts at a time: a log of
    // more than two batches, its attempts begun in an order not their ids',
    // some at the same moment, gives the same rows as the file, none twice.
    void csvOverSeveralBatches() {
        RQV5_REQUIRE_PG(*cluster);
        const QString run = uuid(40, 0);
        QByteArray log = line({{"event", "run_start"},
                               {"time", "2026-12-01T00:00:00.000Z"},
                               {"run", run},
                               {"seq", 0},
                               {"command", "update"},
                               {"station", "bench-c"}});
        int seq = 1;
        for (int n = 0; n < 20'050; ++n) {
            const QDateTime t =
                QDateTime(QDate(2026, 12, 1), QTime(1, 0), Qt::UTC).addSecs((n * 7919) % 20'000);
            const QJsonObject start{{"event", "start"},
                                    {"time", timeText(t)},
                                    {"run", run},
                                    {"seq", seq++},
                                    {"attempt", uuid(41, n)},
                                    {"station", "bench-c"},
                                    {"slot", "USB 1.0"},
                                    {"image", QJsonObject{{"crc32", "a78b0327"}}}};
            QJsonObject end = start;
            end.insert("event", "end");
            end.insert("seq", seq++);
            end.insert("time", timeText(t.addSecs(45)));
            end.insert("started", timeText(t));
            end.insert("outcome", "Completed.");
            end.insert("outcome_code", "completed");
            end.insert("passed", true);
            end.insert("seconds", 45.0 + n % 7);
            log += line(start) + line(end);
        }
        const QString file = dir.filePath("many.jsonl");
        QVERIFY(writeFile(file, log));
        QVERIFY(cluster->rows("CREATE DATABASE many").isEmpty() && cluster->error().isEmpty());
        const QString many = QString(cluster->conninfo()).replace("dbname=rqv5", "dbname=many");
        QStringList said;
        QVERIFY2(rqv5::ship::loadRecords(many, {file}, [&](const QString& s) { said << s; }),
                 qPrintable(said.join('\n')));
        const ProgramRun fromFile = runInZone("UTC", {"log", "--csv", file});
        const ProgramRun fromDatabase = runInZone("UTC", {"log", "--csv", "--database", many});
        QVERIFY2(fromDatabase.status == 0, fromDatabase.err.constData());
        QCOMPARE(fromFile.out.count('\n'), 20'051);
        QCOMPARE(fromDatabase.out, fromFile.out);
    }

    // A database an older rqv5flash made holds the attempts but not the
    // figures the report counts: the report says how to bring it up to date,
    // and once it is, the attempts already there count as from their files.
    void olderDatabaseBroughtUpToDate() {
        RQV5_REQUIRE_PG(*cluster);
        const auto in = [&](const char* name) {
            return QString(cluster->conninfo()).replace("dbname=rqv5", QStringLiteral("dbname=%1").arg(name));
        };
        rqv5::db::PgConnection c;
        QString error;
        QVERIFY2(c.open(in("postgres"), error), qPrintable(error));
        QVERIFY2(c.exec("CREATE DATABASE older TEMPLATE rqv5").ok(), "cannot copy the database");
        QVERIFY2(c.open(in("older"), error), qPrintable(error));
        QVERIFY(
            c.exec("DROP TRIGGER attempts_inserted ON attempts; DROP TRIGGER attempts_updated ON attempts; "
                   "DROP TRIGGER attempts_deleted ON attempts; DROP TRIGGER attempts_truncated ON attempts; "
                   "DROP FUNCTION report_attempts_changed(), report_attempts_deleted(); "
                   "DROP TABLE report_attempts, report_places; "
                   "DROP FUNCTION report_figures_of(attempts); DROP FUNCTION report_image_key(text, text); "
                   "DROP TABLE bench_cables, benches, ship_marks; "
                   "ALTER TABLE schema_version DROP COLUMN oldest_writer; "
                   "DELETE FROM schema_version WHERE version >= 3")
                .ok());
        const ProgramRun refused = runInZone("UTC", {"log", "--database", in("older")});
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains("ship --migrate"), refused.err.constData());
        const ProgramRun migrated = runProgram({"ship", "--migrate", "--database", in("older")});
        QVERIFY2(migrated.status == 0, migrated.err.constData());
        for (const QStringList& options : {QStringList{"--by", "day"}, QStringList{"--by", "diagnosis"}}) {
            const auto [fromFiles, fromDatabase] =
                reportsOf("Asia/Tokyo", QStringList{"log", "--json"} + options, files, in("older"));
            QVERIFY2(fromDatabase.status == 0, fromDatabase.err.constData());
            QCOMPARE(figures(fromDatabase.out), figures(fromFiles.out));
        }
    }

    // A wrong password is refused naming the server and the user, never the
    // password; a secret on the command line (the password, the client key's
    // passphrase) is refused, named, before anything is sent.
    void credentialsNeverShown() {
        RQV5_REQUIRE_PG(*cluster);
        const QByteArray secret = "wrong-secret-71";
        const QString passfile = dir.filePath("pgpass");
        QVERIFY(writeFile(passfile, "*:*:*:guarded:" + secret + "\n"));
        QFile::setPermissions(passfile, QFile::ReadOwner | QFile::WriteOwner);
        QProcess process;
        QProcessEnvironment env = terminalEnvironment();
        env.insert("PGPASSFILE", passfile);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(RQV5_PROGRAM), {"log", "--database", cluster->conninfoAs("guarded")});
        const ProgramRun wrong = finishProgram(process);
        QCOMPARE(wrong.status, 1);
        QVERIFY2(wrong.err.contains("guarded") && wrong.err.contains(cluster->socketDir().toUtf8()),
                 wrong.err.constData());
        QVERIFY(!wrong.err.contains(secret) && !wrong.out.contains(secret));
        for (const QString option : {"password", "sslpassword"}) {
            const ProgramRun given = runProgram(
                {"log", "--database", cluster->conninfoAs("guarded") + " " + option + "=" + secret});
            QCOMPARE(given.status, 2);
            QVERIFY2(given.err.contains("--database holds " + option.toUtf8() + ",") &&
                         !given.err.contains(secret),
                     given.err.constData());
        }
    }

    // A role with SELECT alone, as docs/database.md grants a reading role,
    // has every form of the report, each the same as the superuser's.
    void readingRoleReportsEveryForm_data() {
        QTest::addColumn<QStringList>("form");
        QTest::newRow("text") << QStringList{};
        QTest::newRow("by day, JSON") << QStringList{"--by", "day", "--json"};
        QTest::newRow("by cable, JSON") << QStringList{"--by", "cable", "--json"};
        QTest::newRow("CSV") << QStringList{"--csv"};
        QTest::newRow("page") << QStringList{"--html", "-"};
    }
    void readingRoleReportsEveryForm() {
        QFETCH(QStringList, form);
        RQV5_REQUIRE_PG(*cluster);
        cluster->rows(
            "DO $$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'reader') THEN "
            "CREATE ROLE reader LOGIN; END IF; END$$; "
            "GRANT USAGE ON SCHEMA public TO reader; GRANT SELECT ON ALL TABLES IN SCHEMA public TO reader");
        QVERIFY2(cluster->error().isEmpty(), qPrintable(cluster->error()));
        QStringList page = form;
        const qsizetype at = page.indexOf("-");
        const auto asUser = [&](const QString& conninfo, const QString& name) {
            if (at >= 0)
                page[at] = dir.filePath(name + ".html");
            return runInZone("UTC", QStringList{"log", "--utc", "--database", conninfo} + page);
        };
        const ProgramRun owner = asUser(cluster->conninfo(), "owner");
        const ProgramRun reader = asUser(cluster->conninfoAs("reader"), "reader");
        QVERIFY2(owner.status == 0 && reader.status == 0, reader.err.constData());
        if (at < 0)
            QCOMPARE(QString(reader.out).replace("user=reader", "user=rqv5"), QString(owner.out));
    }

    // --show-sql prints each statement of the report whole, its parameters
    // listed before it and numbered in its text, no placeholder of a name
    // left: each runs as printed, and the page is not written.
    void showSqlRunsAsPrinted_data() {
        QTest::addColumn<QStringList>("form");
        QTest::newRow("text") << QStringList{};
        for (const char* by : {"day", "cable", "image", "diagnosis", "operator", "station"})
            QTest::newRow(by) << QStringList{"--by", by};
        QTest::newRow("by day, JSON, since a day")
            << QStringList{"--by", "day", "--json", "--since", "2026-12-02"};
        QTest::newRow("CSV") << QStringList{"--csv"};
        QTest::newRow("CSV within bounds")
            << QStringList{"--csv", "--since", "2026-12-02", "--until", "2026-12-03"};
        QTest::newRow("page") << QStringList{"--html", "-"};
    }
    void showSqlRunsAsPrinted() {
        QFETCH(QStringList, form);
        RQV5_REQUIRE_PG(*cluster);
        const QString page = dir.filePath("shown.html");
        if (const qsizetype at = form.indexOf("-"); at >= 0)
            form[at] = page;
        const QStringList report = QStringList{"log", "--database", cluster->conninfo()} + form;
        const ProgramRun shown = runInZone("Asia/Tokyo", report + QStringList{"--show-sql"});
        QVERIFY2(shown.status == 0, shown.err.constData());
        QVERIFY(!QFile::exists(page));
        QVERIFY2(!QRegularExpression("\\$[A-Za-z]").match(QString::fromUtf8(shown.out)).hasMatch(),
                 shown.out.constData());
        rqv5::db::PgConnection c;
        QString error;
        QVERIFY2(c.open(cluster->conninfo(), error), qPrintable(error));
        int queries = 0;
        int rows = 0;
        QString firstAttempts; // the first statement's n_all of its first row
        for (const QString& text : QString::fromUtf8(shown.out).split("\n\n", Qt::SkipEmptyParts)) {
            const QByteArray block = text.toUtf8();
            QList<QByteArray> parameters;
            QByteArrayList literals;
            QByteArrayList sql;
            for (const QByteArray& l : block.split('\n')) {
                if (!l.startsWith("-- $")) {
                    sql << l;
                    continue;
                }
                QCOMPARE(l.mid(4, l.indexOf(' ', 4) - 4).toInt(), parameters.size() + 1);
                const QByteArray value = l.mid(l.indexOf(" = ") + 3);
                literals << value;
                parameters << (value == "NULL"
                                   ? QByteArray()
                                   : value.mid(value.indexOf('\'') + 1).chopped(1).replace("''", "'"));
            }
            const QByteArray statement = sql.join('\n').trimmed();
            QVERIFY2(statement.endsWith(';'), block.constData());
            const rqv5::db::PgResult r =
                parameters.isEmpty() ? c.exec(statement) : c.exec(statement, parameters);
            QVERIFY2(r.ok(), qPrintable(r.error() + '\n' + block));
            if (statement.contains("SELECT")) {
                ++queries;
                rows = r.rows();
                QVERIFY2(rows > 0, block.constData());
                if (queries == 1 && r.column("n_all") >= 0)
                    firstAttempts = r.value(0, "n_all");
                // As a DBA pastes it: each parameter's literal in its place, under EXPLAIN.
                QByteArray pasted = statement;
                for (qsizetype i = parameters.size(); i > 0; --i)
                    pasted.replace('$' + QByteArray::number(i), literals[i - 1]);
                const rqv5::db::PgResult explained = c.exec("EXPLAIN " + pasted);
                QVERIFY2(explained.ok() && explained.rows() > 0,
                         qPrintable(explained.error() + '\n' + pasted));
            }
        }
        QVERIFY(queries >= (form.contains("--csv") ? 1 : 2));
        // With no grouping, the one row of the first statement is the
        // report's totals.
        if (form.isEmpty()) {
            const ProgramRun json = runInZone("Asia/Tokyo", report + QStringList{"--json"});
            QVERIFY2(json.status == 0, json.err.constData());
            QCOMPARE(queries, 2);
            QCOMPARE(firstAttempts.toInt(), figures(json.out).value("attempts").toInt());
            QVERIFY(firstAttempts.toInt() > 0);
        }
        // The CSV's statement gives the report's rows.
        if (form.contains("--csv")) {
            const ProgramRun csv = runInZone("Asia/Tokyo", report);
            QVERIFY2(csv.status == 0, csv.err.constData());
            QCOMPARE(rows, csv.out.count('\n') - 1);
        }
    }

    // The report's statements, on connections of their own, all see the one
    // snapshot the first exported: attempts committed while the report is
    // made (here, while its first connection waits on a lock after the
    // export) are in neither its totals nor its days.
    void statementsShareOneSnapshot() {
        RQV5_REQUIRE_PG(*cluster);
        cluster->rows("DROP DATABASE IF EXISTS snapshot");
        QVERIFY(cluster->rows("CREATE DATABASE snapshot").isEmpty() && cluster->error().isEmpty());
        const QString url = QString(cluster->conninfo()).replace("dbname=rqv5", "dbname=snapshot");
        QStringList said;
        QVERIFY2(rqv5::ship::loadRecords(url, files.first(3), [&](const QString& s) { said << s; }),
                 qPrintable(said.join('\n')));
        rqv5::db::PgConnection holder;
        QString error;
        QVERIFY2(holder.open(url, error), qPrintable(error));
        const QString before = holder.exec("SELECT count(*) FROM attempts").value(0, 0);
        QVERIFY(holder.exec("BEGIN").ok() && holder.exec("LOCK TABLE runs IN ACCESS EXCLUSIVE MODE").ok());
        QProcess process;
        startProgram(process, {"log", "--database", url, "--by", "day", "--json", "--deadline", "120"});
        QVERIFY(process.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(
            cluster->scalar("SELECT count(*) FROM pg_stat_activity WHERE application_name = "
                            "'rqv5flash log' AND wait_event_type = 'Lock'"),
            "1", 30000);
        // Five more attempts, committed after the snapshot was taken.
        rqv5::db::PgConnection writer;
        QVERIFY2(writer.open(url, error), qPrintable(error));
        for (const char* sql :
             {"CREATE TEMP TABLE more AS SELECT * FROM attempts WHERE ended IS NOT NULL LIMIT 5",
              "UPDATE more SET attempt = gen_random_uuid()", "INSERT INTO attempts SELECT * FROM more"}) {
            const rqv5::db::PgResult r = writer.exec(sql);
            QVERIFY2(r.ok(), qPrintable(r.error()));
        }
        QVERIFY(holder.exec("ROLLBACK").ok());
        const ProgramRun run = finishProgram(process);
        QVERIFY2(run.status == 0, run.err.constData());
        const QJsonObject report = figures(run.out);
        QCOMPARE(QString::number(report.value("attempts").toInt()), before);
        int days = 0;
        for (const QJsonValue day : report.value("groups").toArray())
            days += day.toObject().value("attempts").toInt();
        QCOMPARE(QString::number(days), before);
        QCOMPARE(holder.exec("SELECT count(*) FROM attempts").value(0, 0).toInt(), before.toInt() + 5);
    }

    // A path that goes silent, and a lock that keeps the report's statements
    // waiting: every form of the report ends with an error naming the
    // server, by its deadline, its statements on other connections too.
    void endsWhenTheDatabaseStopsAnswering_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("form");
        // A connection that is made and then goes silent: at its first query
        // (the session's set-up, the same for every form), at the report's
        // own first statement, or at one of its counting statements.
        QTest::newRow("silent at query 1, text") << "silent at query 1" << QStringList{};
        QTest::newRow("silent at query 8, text") << "silent at query 8" << QStringList{};
        for (const QString fault : {"silent path", "a lock", "silent at query 12"}) {
            QTest::newRow(qPrintable(fault + ", text")) << fault << QStringList{};
            QTest::newRow(qPrintable(fault + ", by day")) << fault << QStringList{"--by", "day", "--json"};
            QTest::newRow(qPrintable(fault + ", csv")) << fault << QStringList{"--csv"};
            QTest::newRow(qPrintable(fault + ", html"))
                << fault << QStringList{"--html", dir.filePath("p.html")};
        }
    }
    void endsWhenTheDatabaseStopsAnswering() {
        QFETCH(QString, fault);
        QFETCH(QStringList, form);
        RQV5_REQUIRE_PG(*cluster);
        rqv5::test::SilentProxy proxy(cluster->socketDir());
        QVERIFY(proxy.ok());
        rqv5::db::PgConnection holder;
        QString error;
        QString server = cluster->socketDir();
        if (fault == "a lock") {
            QVERIFY2(holder.open(cluster->conninfo(), error), qPrintable(error));
            QVERIFY(holder.exec("BEGIN").ok());
            QVERIFY(holder.exec("LOCK TABLE attempts, report_attempts IN ACCESS EXCLUSIVE MODE").ok());
        } else if (fault.startsWith("silent at query ")) {
            proxy.goSilentAtExchange(fault.section(' ', -1).toInt());
            server = proxy.dir();
        } else {
            proxy.goSilent();
            server = proxy.dir();
        }
        const QString url = fault == "a lock" ? cluster->conninfo() : proxy.conninfo("rqv5");
        QProcess process;
        startProgram(process, QStringList{"log", "--database", url, "--deadline", "1"} + form);
        QVERIFY(process.waitForStarted());
        // Bounded, whatever it waits on: well within a minute.
        const ProgramRun run = finishProgram(process, 60000);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(server.toUtf8()), run.err.constData());
        const char* why = fault == "a lock"                ? "lock timeout"
                          : fault.startsWith("silent at ") ? "did not answer within 1 s"
                                                           : "no answer within 1 s";
        QVERIFY2(run.err.contains(why), run.err.constData());
        holder.exec("ROLLBACK");
    }
};

QTEST_GUILESS_MAIN(LogDatabaseTest)
#include "tst_log_database.moc"
