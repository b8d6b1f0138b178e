// The log file kept whole: a last line cut short mended, lines that hold no
// record skipped and counted, runs numbering their records, an end kept until
// the disk takes it, and a log moved or removed under the program followed by
// its path.
#include "record/attempt_log.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace rqv5;

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

AttemptStart startOf(const QString& attempt, const QString& station = QStringLiteral("bench-2")) {
    AttemptStart s;
    s.attempt = attempt;
    s.time = QDateTime::fromString(QStringLiteral("2026-12-13T04:05:06.789Z"), Qt::ISODateWithMs);
    s.station = station;
    s.slot = QStringLiteral("1-1.3");
    s.device = QStringLiteral("/dev/ttyUSB0");
    s.programVersion = QStringLiteral("5.0.0");
    return s;
}

QByteArray startLine(const QString& attempt, int schema = 2) {
    QJsonObject record = startRecord(startOf(attempt));
    record.insert("schema", schema);
    return recordLine(record);
}

QByteArray endLine(const QString& attempt, int schema = 2) {
    AttemptEnd end;
    end.start = startOf(attempt);
    end.time = end.start.time.addSecs(40);
    end.outcome = QStringLiteral("Completed.");
    end.outcomeCode = QStringLiteral("completed");
    end.passed = true;
    QJsonObject record = endRecord(end);
    record.insert("schema", schema);
    if (schema == 1) {
        record.insert("attempts_repeated", record.take("packets_repeated"));
        record.remove("outcome_code");
    }
    return recordLine(record);
}

RunStart someRun() {
    RunStart run;
    run.command = QStringLiteral("station");
    run.operatorName = QStringLiteral("kim");
    return run;
}

} // namespace

class LogFileTest : public QObject {
    Q_OBJECT

private slots:
    // Whatever the file holds, the first record written after it starts on a
    // line of its own; every line that was a record still reads as one, and
    // the lines that were not are counted.
    void mendedAndSkipped_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("records"); // readable records in `before`
        QTest::addColumn<int>("skipped");
        QTest::addColumn<bool>("mended");
        const QByteArray a = startLine("a") + endLine("a");
        QTest::newRow("whole") << a << 2 << 0 << false;
        QTest::newRow("torn last line") << a + startLine("b").first(70) << 2 << 1 << true;
        QTest::newRow("NUL tail") << a + QByteArray(300, '\0') << 2 << 1 << true;
        QTest::newRow("not UTF-8") << startLine("a") + QByteArray::fromHex("7b22736368656d61223a32c3287d0a") +
                                          endLine("a")
                                   << 2 << 1 << false;
        QTest::newRow("garbage between records")
            << startLine("a") + "#!%\n[1,2]\n{\"schema\":9,\"event\":\"start\"}\n" + endLine("a") << 2 << 3
            << false;
        QTest::newRow("schema 1 and 2 mixed")
            << startLine("a", 1) + endLine("a", 1) + startLine("b") + endLine("b") << 4 << 0 << false;
        QTest::newRow("empty") << QByteArray() << 0 << 0 << false;
    }

    void mendedAndSkipped() {
        QFETCH(QByteArray, before);
        QFETCH(int, records);
        QFETCH(int, skipped);
        QFETCH(bool, mended);
        QTemporaryDir dir;
        const QString path = dir.filePath("updates.jsonl");
        QVERIFY(writeFile(path, before));
        AttemptLog log;
        QVERIFY(log.open(path).ok());
        const QStringList notices = log.takeNotices();
        QCOMPARE(notices.size(), mended ? 1 : 0);
        if (mended)
            QVERIFY(notices.first().startsWith("the log's last line was cut short; it is kept, and the next "
                                               "record starts on a line of its own"));
        QVERIFY(log.writeStart(startOf("after")).ok());
        log.close();

        const QByteArray after = readAll(path);
        QVERIFY(after.startsWith(before)); // nothing written is lost or changed
        QVERIFY(after.endsWith(recordLine(startRecord(startOf("after")))));
        const LogReading reading = readUnfinishedAttempts(path);
        QVERIFY(reading.error.isEmpty());
        QCOMPARE(reading.records, records + 1);
        QCOMPARE(reading.skippedLines, skipped);
        QCOMPARE(reading.unfinished.size(), 1);
        QCOMPARE(reading.unfinished.first().attempt, QStringLiteral("after"));
        // Opened again, a whole log needs no mending.
        QVERIFY(log.open(path).ok());
        QVERIFY(log.takeNotices().isEmpty());
    }

    // Each record of a run names the run and counts up; the run opens and
    // closes with records of its own, and a start made during the run names
    // it and its operator too.
    void runsNumberTheirRecords() {
        QTemporaryDir dir;
        AttemptLog log;
        QVERIFY(log.open(dir.filePath("updates.jsonl")).ok());
        QVERIFY(log.beginRun(someRun()).ok());
        const AttemptStart start = attemptStart({"COM1", 1, "/dev/ttyUSB0"}, {}, {}, "1-1");
        QCOMPARE(start.run, log.runId());
        QCOMPARE(start.operatorName, QStringLiteral("kim"));
        QVERIFY(log.writeStart(start).ok());
        QVERIFY(log.write(refusedRecord({QDateTime::currentDateTimeUtc(), "bench-2", "1-2", "/dev/ttyUSB1",
                                         std::nullopt, "region_error",
                                         "the radio is for another region: it answered RE", "other_region",
                                         QByteArray::fromHex("52450d0a"), "USB 1.2"}))
                    .ok());
        QVERIFY(log.write(tooSoonRecord({QDateTime::currentDateTimeUtc(), "bench-2", "1-1", "/dev/ttyUSB0",
                                         std::nullopt, start.attempt, QDateTime::currentDateTimeUtc(),
                                         "USB 1.1"}))
                    .ok());
        QVERIFY(log.endRun(RunEnd::Stopped).ok());
        const QList<QByteArray> lines = readAll(log.path()).trimmed().split('\n');
        const QStringList events{"run_start", "start", "refused", "too_soon", "run_end"};
        QCOMPARE(lines.size(), events.size());
        for (int i = 0; i < lines.size(); ++i) {
            const QJsonObject record = QJsonDocument::fromJson(lines[i]).object();
            QCOMPARE(record.value("event").toString(), events[i]);
            QCOMPARE(record.value("run").toString(), log.runId());
            QCOMPARE(record.value("seq").toInt(), i + 1);
            QCOMPARE(record.value("schema").toInt(), 2);
        }
        const QJsonObject refused = QJsonDocument::fromJson(lines[2]).object();
        QCOMPARE(refused.value("answer").toString(), QStringLiteral("52 45 0d 0a"));
        QCOMPARE(refused.value("operator").toString(), QStringLiteral("kim"));
        QCOMPARE(refused.value("slot_short").toString(), QStringLiteral("USB 1.2"));
        // The name the cable was shown by comes after its place in the raw line.
        QVERIFY(lines[3].indexOf("\"slot\"") < lines[3].indexOf("\"slot_short\""));
        QVERIFY(lines[3].indexOf("\"slot_short\"") < lines[3].indexOf("\"device\""));
        const QJsonObject runStart = QJsonDocument::fromJson(lines[0]).object();
        QCOMPARE(runStart.value("process").toObject().value("pid").toInteger(), qint64(::getpid()));
    }

    // A disk that is full for a while: the end that could not be written is
    // kept, and written before the next record once the disk takes records.
    // A disk that took part of the record (and not the newline after it)
    // leaves that part on a line of its own: the records after it still parse.
    void pendingEndWrittenWhenTheDiskFreesUp_data() {
        QTest::addColumn<bool>("halfTaken");
        QTest::newRow("no space") << false;
        QTest::newRow("half a record taken") << true;
    }

    void pendingEndWrittenWhenTheDiskFreesUp() {
        QFETCH(bool, halfTaken);
        QTemporaryDir dir;
        AttemptLog log;
        QVERIFY(log.open(dir.filePath("updates.jsonl")).ok());
        QVERIFY(log.beginRun(someRun()).ok());
        const AttemptStart start = startOf("a");
        QVERIFY(log.writeStart(start).ok());
        bool full = true;
        bool half = halfTaken;
        log.setWriteFunction([&full, &half](int fd, const char* data, size_t size) -> ssize_t {
            if (!full)
                return ::write(fd, data, size);
            if (std::exchange(half, false))
                return ::write(fd, data, size / 2);
            errno = ENOSPC;
            return -1;
        });
        AttemptEnd end = unfinishedEnd(start);
        end.outcome = QStringLiteral("Completed.");
        end.outcomeCode = QStringLiteral("completed");
        end.passed = true;
        QVERIFY(!log.writeEnd(end).ok());
        QCOMPARE(log.pendingEnds().size(), 1);
        QVERIFY(!log.writeStart(startOf("b")).ok());
        QCOMPARE(log.pendingEnds().size(), 1);
        full = false;
        QVERIFY(log.writeStart(startOf("c")).ok());
        QVERIFY(log.pendingEnds().isEmpty());
        QList<QByteArray> lines = readAll(log.path()).trimmed().split('\n');
        if (halfTaken) {
            QCOMPARE(lines.size(), 5);
            QVERIFY(QJsonDocument::fromJson(lines.takeAt(2)).isNull());
            QCOMPARE(log.takeNotices().size(), 1); // the cut line, said
        }
        QCOMPARE(lines.size(), 4);
        const auto written = endFromRecord(QJsonDocument::fromJson(lines[2]).object());
        QVERIFY(written.has_value());
        QCOMPARE(written->start.attempt, QStringLiteral("a"));
        QCOMPARE(written->outcome, QStringLiteral("Completed."));
        QCOMPARE(QJsonDocument::fromJson(lines[3]).object().value("attempt").toString(), QStringLiteral("c"));
        const LogReading reading = readUnfinishedAttempts(log.path());
        QCOMPARE(reading.skippedLines, halfTaken ? 1 : 0);
        QVERIFY(reading.unfinished.last().attempt == QStringLiteral("c"));
    }

    // Log rotation moves or removes the file under the program, may make a
    // new empty file at its path (logrotate's create: only the inode tells it
    // from the old one), or copies it away and truncates it (copytruncate: the
    // same file, shorter than what was written to it). The records that follow
    // go to the file at the log's path, which opens with the run's first
    // record again; said once each time.
    void followsItsPath_data() {
        QTest::addColumn<QString>("rotation");
        QTest::newRow("moved") << "moved";
        QTest::newRow("removed") << "removed";
        QTest::newRow("moved, a new empty file made at its path") << "create";
        QTest::newRow("copied and truncated") << "copytruncate";
    }

    void followsItsPath() {
        QFETCH(QString, rotation);
        QTemporaryDir dir;
        const QString path = dir.filePath("updates.jsonl");
        AttemptLog log;
        QVERIFY(log.open(path).ok());
        QVERIFY(log.beginRun(someRun()).ok());
        QVERIFY(log.writeStart(startOf("a")).ok());
        if (rotation == "moved" || rotation == "create")
            QVERIFY(QFile::rename(path, path + ".1"));
        if (rotation == "removed")
            QVERIFY(QFile::remove(path));
        if (rotation == "create")
            QVERIFY(writeFile(path, {}));
        if (rotation == "copytruncate") {
            QVERIFY(QFile::copy(path, path + ".1"));
            QVERIFY(QFile::resize(path, 0));
        }
        QVERIFY(log.writeStart(startOf("b")).ok());
        QVERIFY(log.writeStart(startOf("c")).ok());
        QCOMPARE(log.takeNotices().size(), 1);
        const QList<QByteArray> lines = readAll(path).trimmed().split('\n');
        QCOMPARE(lines.size(), 3);
        const QJsonObject again = QJsonDocument::fromJson(lines[0]).object();
        QCOMPARE(again.value("event").toString(), QStringLiteral("run_start"));
        QCOMPARE(again.value("continued").toBool(), true);
        QCOMPARE(again.value("run").toString(), log.runId());
        QCOMPARE(QJsonDocument::fromJson(lines[1]).object().value("attempt").toString(), QStringLiteral("b"));
        QCOMPARE(QJsonDocument::fromJson(lines[2]).object().value("seq").toInt(), 5);
        if (rotation != "removed")
            QCOMPARE(readAll(path + ".1").trimmed().split('\n').size(), 2);
    }

    // What the log has to say is told after its lock is released: a handler
    // may ask the log what it holds (a front redrawing its totals does), and
    // the write that had something to say still ends.
    void noticeHandlerMayAskTheLog() {
        QTemporaryDir dir;
        const QString path = dir.filePath("updates.jsonl");
        AttemptLog log;
        QVERIFY(log.open(path).ok());
        QVERIFY(log.beginRun(someRun()).ok());
        QStringList told;
        log.setNoticeHandler([&](const QString& text) {
            told << QStringLiteral("%1 (%2 held)").arg(text).arg(log.pendingEnds().size());
        });
        QVERIFY(QFile::rename(path, path + ".1"));
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::thread writer([&log, done] {
            (void)log.writeStart(startOf("a"));
            *done = true;
        });
        QDeadlineTimer deadline(10000);
        while (!*done && !deadline.hasExpired())
            QThread::msleep(5);
        if (!*done) {
            writer.detach(); // stuck on the log's own lock: nothing can free it
            QFAIL("the write that moved the log on never ended");
        }
        writer.join();
        QCOMPARE(told.size(), 1);
        QVERIFY(told.first().endsWith(" (0 held)"));
    }

    // An attempt is closable when its run's process is gone, its boot is not
    // this one, or it was written before runs were recorded; never while its
    // run lives, and never of another host.
    void closableOnlyWhenItsRunIsGone_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<qint64>("pid");
        QTest::addColumn<bool>("sameBoot");
        QTest::addColumn<bool>("schema1");
        QTest::addColumn<bool>("closable");
        const QString here = currentProcess().host;
        QTest::newRow("this process, alive") << here << qint64(::getpid()) << true << false << false;
        QTest::newRow("a process that is gone") << here << qint64(0x7ffffff0) << true << false << true;
        // The run's pid now belongs to another process, which began at
        // another time: the run is gone all the same.
        QTest::newRow("its pid now another process's")
            << here << qint64(::getppid()) << true << false << true;
        QTest::newRow("an earlier boot") << here << qint64(::getpid()) << false << false << true;
        QTest::newRow("another host") << "elsewhere" << qint64(0x7ffffff0) << true << false << false;
        QTest::newRow("schema 1, this host") << here << qint64(0) << true << true << true;
    }

    void closableOnlyWhenItsRunIsGone() {
        QFETCH(QString, host);
        QFETCH(qint64, pid);
        QFETCH(bool, sameBoot);
        QFETCH(bool, schema1);
        QFETCH(bool, closable);
        QTemporaryDir dir;
        const QString path = dir.filePath("updates.jsonl");
        RunProcess process = currentProcess();
        process.host = host;
        process.pid = pid;
        if (!sameBoot)
            process.bootId = QStringLiteral("00000000-0000-0000-0000-000000000000");
        QJsonObject runStart = runStartRecord(someRun(), process);
        runStart.insert("run", "r1");
        AttemptStart start = startOf("a", host);
        if (!schema1)
            start.run = QStringLiteral("r1");
        QJsonObject startJson = startRecord(start);
        if (schema1)
            startJson.insert("schema", 1);
        QVERIFY(writeFile(path, recordLine(runStart) + recordLine(startJson)));
        const LogReading reading = readUnfinishedAttempts(path);
        QCOMPARE(reading.unfinished.size(), 1);
        QCOMPARE(reading.unfinished.first().closable, closable);
    }
};

QTEST_GUILESS_MAIN(LogFileTest)
#include "tst_log_file.moc"
