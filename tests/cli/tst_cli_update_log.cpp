// `rqv5flash update --log FILE` against simulated radios on pseudo-terminals:
// each radio's attempt leaves a start and an end record in the station's
// format, appended to FILE; a log that cannot be opened stops the run before
// any port opens, and one that cannot be written is told once while the radios
// go on.
#include "cli_program.h"
#include "pty_available.h"
#include "pty_simulator.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <algorithm>
#include <csignal>

using namespace rqv5::test;

namespace {

struct LogLines {
    QList<QJsonObject> records; // the attempts' records
    QList<QJsonObject> runs;    // the runs' first and last records
    QStringList invalid;        // lines that are not one JSON object
};

LogLines readLog(const QString& path) {
    LogLines log;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return log;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            log.invalid << QString::fromUtf8(line);
        else if (document.object().value("event").toString().startsWith("run_"))
            log.runs << document.object();
        else
            log.records << document.object();
    }
    return log;
}

QJsonObject radioResult(const QJsonObject& results, const QString& port) {
    for (const QJsonValue& r : results.value("radios").toArray())
        if (r.toObject().value("port").toString() == port)
            return r.toObject();
    return {};
}

QDateTime timeOf(const QJsonObject& record, const char* key) {
    return QDateTime::fromString(record.value(key).toString(), Qt::ISODateWithMs);
}

// The image's CRC-32 as `rqv5flash info --json` prints it.
QString infoCrc32() {
    const ProgramRun info = runProgram({"info", "--json"});
    return QJsonDocument::fromJson(info.out).object().value("crc32").toString();
}

} // namespace

class CliUpdateLogTest : public QObject {
    Q_OBJECT

private slots:
    void init() { RQV5_REQUIRE_PTY(); }

    // Two radios, one completing and one whose write fails, the failing one
    // named by a COM number: two starts, then two ends that pair with them by
    // attempt and repeat them, the outcomes as the JSON results tell them.
    void recordsEveryAttempt_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("bootBlock");
        QTest::addColumn<int>("baud");
        QTest::newRow("defaults") << QStringList{} << false << 57600;
        QTest::newRow("access code, 38400 baud")
            << QStringList{"--access-code", "TORVANE", "--baud", "38400"} << true << 38400;
    }

    void recordsEveryAttempt() {
        QFETCH(QStringList, options);
        QFETCH(bool, bootBlock);
        QFETCH(int, baud);
        PtySimulator good;
        PtySimulator failing({"--ng", "pg:10"});
        QVERIFY(good.started() && failing.started());
        QTemporaryDir dir;
        const QString path = dir.filePath("updates.jsonl");
        // A record already there stays: the log is appended to.
        const QByteArray earlier = R"({"schema":1,"event":"start","attempt":"earlier"})"
                                   "\n";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(earlier) == earlier.size());
        file.close();

        qputenv("RQV5_COM7", failing.device().toLocal8Bit());
        const ProgramRun run = runProgram(QStringList{"update", "--json", "--log", path, "--operator",
                                                      "tester", "--image-label", "spring batch"} +
                                          options + QStringList{good.device(), "COM7"});
        qunsetenv("RQV5_COM7");
        QCOMPARE(run.status, 1);
        const QJsonObject results = QJsonDocument::fromJson(run.out).object();

        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readLine() == earlier);
        file.close();
        const LogLines log = readLog(path);
        QVERIFY2(log.invalid.isEmpty(), qPrintable(log.invalid.join('\n')));
        QCOMPARE(log.records.size(), 5);
        const QList<QJsonObject> records = log.records.mid(1);
        // The run opens and closes the records, each of which names it and
        // counts up within it.
        QCOMPARE(log.runs.size(), 2);
        const QString runId = log.runs[0].value("run").toString();
        QVERIFY(!QUuid::fromString(runId).isNull());
        QCOMPARE(log.runs[0].value("event").toString(), QStringLiteral("run_start"));
        QCOMPARE(log.runs[0].value("command").toString(), QStringLiteral("update"));
        QVERIFY(log.runs[0].value("process").toObject().value("pid").toInteger() > 0);
        QCOMPARE(log.runs[0].value("cables").toArray().size(), 2);
        QCOMPARE(log.runs[1].value("how").toString(), QStringLiteral("stopped"));
        int seq = 0;
        for (const QJsonObject& record : QList<QJsonObject>{log.runs[0]} + records + log.runs.mid(1)) {
            QCOMPARE(record.value("run").toString(), runId);
            QCOMPARE(record.value("seq").toInt(), ++seq);
        }
        // Both radios' starts are on record before either radio's update began.
        QCOMPARE(records[0].value("event").toString(), QStringLiteral("start"));
        QCOMPARE(records[1].value("event").toString(), QStringLiteral("start"));
        QCOMPARE(records[2].value("event").toString(), QStringLiteral("end"));
        QCOMPARE(records[3].value("event").toString(), QStringLiteral("end"));

        const QString crc32 = infoCrc32();
        const QByteArray version = runProgram({"--version"}).out.trimmed().split(' ').last();
        const QRegularExpression iso("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$");
        const QRegularExpression uuid("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
        const QRegularExpression sha256("^[0-9a-f]{64}$");
        QSet<QString> attempts;
        for (const QJsonObject& start : records.mid(0, 2)) {
            QCOMPARE(start.value("schema").toInt(), 2);
            QCOMPARE(start.value("operator").toString(), QStringLiteral("tester"));
            QCOMPARE(start.value("image").toObject().value("label").toString(),
                     QStringLiteral("spring batch"));
            QVERIFY(iso.match(start.value("time").toString()).hasMatch());
            QVERIFY(uuid.match(start.value("attempt").toString()).hasMatch());
            attempts.insert(start.value("attempt").toString());
            QVERIFY(start.value("station").isString() || start.value("station").isNull());
            QVERIFY(start.value("adapter").isNull()); // a pseudo-terminal has no USB adapter
            const QJsonObject image = start.value("image").toObject();
            QCOMPARE(image.value("source").toString(), QStringLiteral("built-in"));
            QCOMPARE(image.value("crc32").toString(), crc32);
            QVERIFY(sha256.match(image.value("sha256").toString()).hasMatch());
            QCOMPARE(start.value("boot_block").toVariant(), QVariant(bootBlock));
            QCOMPARE(start.value("baud").toInt(), baud);
            QCOMPARE(start.value("program_version").toString().toUtf8(), version);
        }
        QCOMPARE(attempts.size(), 2);

        for (const QJsonObject& end : records.mid(2)) {
            const auto start =
                std::find_if(records.begin(), records.begin() + 2, [&end](const QJsonObject& s) {
                    return s.value("attempt") == end.value("attempt");
                });
            QVERIFY2(start != records.begin() + 2, "an end record without its start");
            for (auto it = start->begin(); it != start->end(); ++it) {
                if (it.key() != "event" && it.key() != "time" && it.key() != "seq")
                    QVERIFY2(end.value(it.key()) == it.value(), qPrintable(it.key()));
            }
            QCOMPARE(end.value("started"), start->value("time"));
            QVERIFY(iso.match(end.value("time").toString()).hasMatch());

            // The slot is the port as it was named; the device is what it opened.
            const QString port = end.value("slot").toString();
            const QJsonObject result = radioResult(results, port);
            QVERIFY2(!result.isEmpty(), qPrintable(port));
            QCOMPARE(end.value("device").toString(), result.value("device").toString());
            // Logged before the runner started the radio, and after it ended.
            QVERIFY(timeOf(*start, "time") <= timeOf(result, "start"));
            QVERIFY(timeOf(end, "time") >= timeOf(result, "end"));
            QCOMPARE(end.value("outcome").toString(), result.value("outcome").toString());
            QCOMPARE(end.value("passed").toBool(), result.value("passed").toBool());
            QCOMPARE(end.value("packets_sent").toInt(), result.value("packets_sent").toInt());
            QCOMPARE(end.value("packets_repeated").toInt(), result.value("attempts_repeated").toInt());
            QVERIFY(end.value("seconds").isDouble());
        }

        const QJsonObject goodEnd = records[2].value("slot") == good.device() ? records[2] : records[3];
        const QJsonObject failingEnd = records[2].value("slot") == "COM7" ? records[2] : records[3];
        QCOMPARE(goodEnd.value("device").toString(), good.device());
        QCOMPARE(goodEnd.value("outcome").toString(), QStringLiteral("Completed."));
        QCOMPARE(goodEnd.value("passed").toBool(), true);
        QVERIFY(goodEnd.value("failed_step").isNull());
        QCOMPARE(goodEnd.value("diagnosis").toString(), QString());
        QCOMPARE(failingEnd.value("slot").toString(), QStringLiteral("COM7"));
        QCOMPARE(failingEnd.value("device").toString(), failing.device());
        QCOMPARE(failingEnd.value("outcome").toString(), QStringLiteral("Write failed."));
        QCOMPARE(failingEnd.value("passed").toBool(), false);
        QCOMPARE(failingEnd.value("failed_step").toString(), QStringLiteral("write"));
        QCOMPARE(failingEnd.value("packets_repeated").toInt(), 9);
        QCOMPARE(goodEnd.value("outcome_code").toString(), QStringLiteral("completed"));
        QVERIFY(goodEnd.value("diagnosis_code").isNull());
        QCOMPARE(failingEnd.value("outcome_code").toString(), QStringLiteral("write_failed"));
        QCOMPARE(failingEnd.value("diagnosis_code").toString(), QStringLiteral("refused_packet"));
        QVERIFY(!failingEnd.value("diagnosis").toString().isEmpty());
        QCOMPARE(failingEnd.value("diagnosis"), radioResult(results, "COM7").value("diagnosis"));

        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(!written.readAll().contains("TORVANE")); // the access code is never logged

        if (bootBlock) {
            // With the boot block written, the radio's flash is the image the
            // records name.
            good.stop();
            const QByteArray flash = good.flash();
            QCOMPARE(QString::fromLatin1(QCryptographicHash::hash(flash, QCryptographicHash::Sha256).toHex()),
                     goodEnd.value("image").toObject().value("sha256").toString());
        }
    }

    // A log that cannot be opened stops the run as a usage error does: exit
    // status 2, the reason on standard error (and in the JSON document), and
    // the radio hears nothing.
    void unopenableLogOpensNoPort_data() {
        QTest::addColumn<QString>("log");
        QTest::addColumn<bool>("json");
        QTest::addColumn<QString>("reason");
        QTest::newRow("under /dev/null") << "/dev/null/updates.jsonl" << false << "Not a directory";
        QTest::newRow("a directory") << "DIR" << false << "Is a directory";
        QTest::newRow("a directory, --json") << "DIR" << true << "Is a directory";
    }

    void unopenableLogOpensNoPort() {
        QFETCH(QString, log);
        QFETCH(bool, json);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        log.replace("DIR", dir.path());
        PtySimulator radio;
        QVERIFY(radio.started());
        const QStringList options = json ? QStringList{"--json"} : QStringList{};
        const ProgramRun run =
            runProgram(QStringList{"update", "--log", log} + options + QStringList{radio.device()});
        QCOMPARE(run.status, 2);
        const QString message = QStringLiteral("cannot open the log %1: %2").arg(log, reason);
        QVERIFY2(run.err.contains("rqv5flash: " + message.toUtf8() + "\n"), run.err.constData());
        if (json)
            QCOMPARE(QJsonDocument::fromJson(run.out).object().value("error").toString(), message);
        else
            QVERIFY(run.out.isEmpty());
        QCOMPARE(radio.stop().value("bytes_received"), QByteArray("0"));
    }

    // A log that takes no record (a full disk) is told once; the radios still
    // complete and the run ends with status 1.
    void unwritableLogIsToldOnce_data() {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("plain") << QStringList{};
        QTest::newRow("--json") << QStringList{"--json"};
    }

    void unwritableLogIsToldOnce() {
        QFETCH(QStringList, options);
        PtySimulator first;
        PtySimulator second;
        QVERIFY(first.started() && second.started());
        const ProgramRun run = runProgram(QStringList{"update", "--log", "/dev/full"} + options +
                                          QStringList{first.device(), second.device()});
        QCOMPARE(run.status, 1);
        const QByteArray message =
            "rqv5flash: the log /dev/full could not be written: No space left on device\n";
        QVERIFY2(run.err.contains(message), run.err.constData());
        QCOMPARE(run.err.count("rqv5flash: the log /dev/full could not be written"), 1);
        // As at the station, a radio whose start is not on record is not started.
        const QByteArray table = options.isEmpty() ? run.out : run.err;
        QVERIFY2(table.contains("0 of 2 radios completed."), table.constData());
        QVERIFY2(table.contains("not updated: the log could not be written"), table.constData());
        for (PtySimulator* radio : {&first, &second})
            QCOMPARE(radio->stop().value("bytes_received"), QByteArray("0"));
    }

    // Ctrl-C during the write, or SIGTERM (a service manager) or SIGHUP (the
    // terminal closed) in its place: the end record says the radio was stopped
    // in its write, the run's last record says how it ended, and the run ends
    // with 130.
    void interruptedAttemptIsRecorded_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("how");
        QTest::newRow("Ctrl-C") << int(SIGINT) << "interrupted";
        QTest::newRow("SIGTERM") << int(SIGTERM) << "signal";
        QTest::newRow("SIGHUP") << int(SIGHUP) << "signal";
    }

    void interruptedAttemptIsRecorded() {
        QFETCH(int, signal);
        QFETCH(QString, how);
        // Paced like a real line, so the write runs long enough to be interrupted.
        PtySimulator radio({"--baud", "57600", "--frame-us", "1000"});
        QVERIFY(radio.started());
        QTemporaryDir dir;
        const QString path = dir.filePath("updates.jsonl");
        QProcess program;
        startProgram(program, {"update", "--log", path, radio.device()});
        QVERIFY(program.waitForStarted());
        QByteArray seen;
        QDeadlineTimer deadline(30000);
        while (!seen.contains(": write\n") && !deadline.hasExpired() &&
               program.state() == QProcess::Running) {
            program.waitForReadyRead(100);
            seen += program.readAllStandardOutput();
        }
        QVERIFY2(seen.contains(": write\n"), seen.constData());
        ::kill(pid_t(program.processId()), signal);
        const ProgramRun run = finishProgram(program, 10000);
        QCOMPARE(run.status, 130);
        const LogLines log = readLog(path);
        QVERIFY(log.invalid.isEmpty());
        QCOMPARE(log.records.size(), 2);
        const QJsonObject end = log.records[1];
        QCOMPARE(end.value("event").toString(), QStringLiteral("end"));
        QCOMPARE(end.value("attempt"), log.records[0].value("attempt"));
        QCOMPARE(end.value("outcome").toString(), QStringLiteral("Interrupted."));
        QCOMPARE(end.value("outcome_code").toString(), QStringLiteral("interrupted"));
        QCOMPARE(end.value("passed").toBool(), false);
        QCOMPARE(end.value("failed_step").toString(), QStringLiteral("write"));
        QCOMPARE(log.runs.size(), 2);
        QCOMPARE(log.runs[1].value("how").toString(), how);
    }

    // The radio's start record is on the disk before the first byte goes to
    // the radio: the simulator copies the log as the first bytes arrive.
    void startRecordBeforeTheFirstByte() {
        QTemporaryDir dir;
        const QString path = dir.filePath("updates.jsonl");
        const QString seen = dir.filePath("seen.jsonl");
        PtySimulator radio({"--on-first-byte-copy", path + ":" + seen});
        QVERIFY(radio.started());
        const ProgramRun run = runProgram({"update", "--log", path, radio.device()});
        QCOMPARE(run.status, 0);
        const LogLines before = readLog(seen);
        QVERIFY(before.invalid.isEmpty());
        QCOMPARE(before.records.size(), 1);
        QCOMPARE(before.records[0].value("event").toString(), QStringLiteral("start"));
        QCOMPARE(before.records[0].value("device").toString(), radio.device());
        QCOMPARE(readLog(path).records.size(), 2);
    }

    // Without --log nothing is logged, not even where the station's log lives.
    void noLogWithoutTheOption() {
        PtySimulator radio;
        QVERIFY(radio.started());
        QTemporaryDir state;
        qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
        const ProgramRun run = runProgram({"update", radio.device()});
        qunsetenv("XDG_STATE_HOME");
        QCOMPARE(run.status, 0);
        QCOMPARE(QDir(state.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
};

QTEST_GUILESS_MAIN(CliUpdateLogTest)
#include "tst_cli_update_log.moc"
