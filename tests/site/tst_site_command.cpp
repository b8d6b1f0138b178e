// `rqv5flash site` as a user runs it: what it refuses, a line per bench on a
// pipe, one JSON object per bench with --json, in English and Japanese.
#include "bench_rows.h"
#include "cli_program.h"
#include "db/migrations.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QTest>
#include <csignal>

using namespace rqv5;
using namespace rqv5::test;

namespace {

// The program following the site until `seen` is in its standard output,
// then asked to end as a service manager does.
ProgramRun followUntil(const QStringList& arguments, const QByteArray& seen, const QByteArray& lang = "C.UTF-8") {
    // The program runs with the environment terminalEnvironment gives, except that LANG is set
    // from `lang`, so a caller can choose English or Japanese words for the same run.
    QProcess process;
    QProcessEnvironment env = terminalEnvironment();
    env.insert(QStringLiteral("LANG"), QString::fromLatin1(lang));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(RQV5_PROGRAM), arguments);
    // A program that has not started within 30 seconds gives back a default-constructed
    // ProgramRun, and nothing is read or signalled.
    if (!process.waitForStarted(30000))
        return {};
    QByteArray out;
    // One 30-second deadline covers the whole wait rather than each read. The loop ends at the
    // first of three things: `seen` appears in the output gathered so far, the deadline passes, or
    // the program ends by itself.
    QDeadlineTimer deadline(30000);
    while (!out.contains(seen) && !deadline.hasExpired() && process.state() == QProcess::Running) {
        // Each wait lasts at most 200 ms, so the deadline and the process state are checked
        // several times a second. Output is appended rather than replaced, so `seen` is still
        // found when it arrives split across two reads.
        process.waitForReadyRead(200);
        out += process.readAllStandardOutput();
    }
    // SIGTERM goes only to a program that is still running and has a real process id; a program
    // that already ended is left as it is for finishProgram.
    if (process.state() == QProcess::Running && process.processId() > 0)
        ::kill(pid_t(process.processId()), SIGTERM);
    ProgramRun run = finishProgram(process, 30000);
    // What the loop read came first on standard output, so it goes before whatever finishProgram
    // gathered afterwards.
    run.out = out + run.out;
    return run;
}

} // namespace

class TstSiteCommand : public QObject {
    Q_OBJECT
    std::unique_ptr<PgCluster> cluster_;

private slots:
    // One cluster serves the whole test case. init resets and migrates it before every test
    // function, so benches written by one test never reach the next.
    void initTestCase() { cluster_ = std::make_unique<PgCluster>(); }
    void init() { resetAndMigrate(*cluster_); }

    void refused_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("said");
        // Each row pairs a command line with text its standard error must contain. The password
        // row also feeds the check that "secret" is never echoed back.
        QTest::newRow("no database") << QStringList{"site"} << "no database given: --database URL";
        QTest::newRow("a password on the command line")
            << QStringList{"site", "--database", "host=db1 user=x password=secret"} << "--database holds password";
        QTest::newRow("not heard for no time")
            << QStringList{"site", "--database", "host=db1", "--not-heard", "0"} << "--not-heard 0: a number of seconds";
        QTest::newRow("an argument") << QStringList{"site", "--database", "host=db1", "bench-1"}
                                     << "site takes no arguments: bench-1";
        QTest::newRow("JSON and the page") << QStringList{"site", "--database", "host=db1", "--json", "--serve", "8080"}
                                           << "--json and --serve: choose one";
        QTest::newRow("an origin without the page")
            << QStringList{"site", "--database", "host=db1", "--origin", "https://site.example"}
            << "--origin is for the page of --serve";
        // This row gives no --database at all, so a settings file that cannot be read is refused
        // by its path before any database is named.
        QTest::newRow("no such settings file")
            << QStringList{"site", "--config", "/nonexistent/site.conf"} << "--config /nonexistent/site.conf";
    }
    void refused() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        const ProgramRun run = runProgram(arguments);
        // Every refusal ends with exit status 2, whichever rule the arguments break.
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(said.toUtf8()), run.err.constData());
        // The password from the second row must not reach standard error, not even inside the
        // refusal that names it. In the other rows this check holds without effort.
        QVERIFY(!run.err.contains("secret"));
    }

    // Each bench as one JSON object a line, with the keys documented; a
    // station's name is data, whatever it holds.
    void jsonLines() {
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        // The station is named "<script>", so the JSON must carry it back unchanged as a string.
        // Only the second cable is given a third argument of true, and it is the single name
        // expected in "flagged" below.
        writeBench(pg, "<script>", true, stationState("V5.2", "paused"),
                   {cableState("USB 1.1", "updating"), cableState("USB 1.2", "waiting", true)});
        // Waiting for "\n" stops at the first complete line, which is the first bench. The program
        // is then ended with SIGTERM, and status 0 shows that such an end counts as a clean exit.
        const ProgramRun run = followUntil({"site", "--json", "--database", pg.conninfo()}, "\n");
        QCOMPARE(run.status, 0);
        // Only the first line is parsed. Text that is not a JSON object gives an empty object, so
        // each comparison below then fails instead of crashing.
        const QJsonObject bench = QJsonDocument::fromJson(run.out.split('\n').first()).object();
        QCOMPARE(bench.value("station").toString(), QStringLiteral("<script>"));
        QCOMPARE(bench.value("live").toBool(), true);
        QCOMPARE(bench.value("hold").toString(), QStringLiteral("paused"));
        // For a paused station, "hold" and "doing" both read "paused".
        QCOMPARE(bench.value("doing").toString(), QStringLiteral("paused"));
        QCOMPARE(bench.value("image").toString(), QStringLiteral("V5.2"));
        QCOMPARE(bench.value("flagged").toArray(), QJsonArray{"USB 1.2"});
        // These keys carry counts, times or flags that the test does not fix, so only their
        // presence is checked.
        for (const char* key : {"passed", "failed", "needs_someone", "heard", "station_running", "updating"})
            QVERIFY2(bench.contains(key), key);
        const QJsonArray cables = bench.value("cables").toArray();
        QCOMPARE(cables.size(), 2);
        // Cables keep the order in which they were written, and a cable written with a single name
        // has the same name and short name.
        QCOMPARE(cables[0].toObject().value("name").toString(), QStringLiteral("USB 1.1"));
        QCOMPARE(cables[0].toObject().value("short_name").toString(), QStringLiteral("USB 1.1"));
        QCOMPARE(cables[0].toObject().value("state").toString(), QStringLiteral("updating"));
    }

    // Not a terminal: a line for each bench as it changes, in the viewer's language.
    void plainLines_data() {
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<QString>("line");
        // One of the bench's two cables is updating, so the English line reads "1 of 2 updating".
        QTest::newRow("English") << QByteArray("C.UTF-8") << "bench-1 1 of 2 updating";
        QTest::newRow("Japanese") << QByteArray("ja_JP.UTF-8") << "bench-1 2 本中 1 本を更新中";
    }
    void plainLines() {
        QFETCH(QByteArray, lang);
        QFETCH(QString, line);
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        writeBench(pg, "bench-1", true, stationState("V5.2"),
                   {cableState("USB 1.1", "updating"), cableState("USB 1.2", "waiting")});
        // The run waits for the expected line itself, so it ends as soon as that line appears or
        // after 30 seconds.
        const ProgramRun run = followUntil({"site", "--database", pg.conninfo()}, line.toUtf8(), lang);
        QCOMPARE(run.status, 0);
        // On failure, the whole output is printed so that the line actually written can be seen.
        QVERIFY2(run.out.contains(line.toUtf8()), run.out.constData());
    }
};

QTEST_GUILESS_MAIN(TstSiteCommand)
#include "tst_site_command.moc"
