// The log of update attempts: its records, its file, reading it back at start.

#include "firmware.h"
#include "image/image_file.h"
#include "image/image_summary.h"
#include "record/attempt_log.h"
#include "unprivileged.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>

using namespace rqv5;

// Registering both record types lets QTest::addColumn and QFETCH carry them in data rows; the
// data-driven round-trip tests would not compile without it.
Q_DECLARE_METATYPE(rqv5::AttemptStart)
Q_DECLARE_METATYPE(rqv5::AttemptEnd)

namespace {

// A trailing Z gives a UTC QDateTime, and text that does not parse gives an invalid one, so a
// mistyped sample time fails the comparisons rather than the build.
QDateTime utc(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

// Every field is filled, so that a record with nothing left out can be checked. Only the attempt
// and the slot can be chosen: tests that need several distinct attempts vary those, and all other
// fields stay equal from call to call so that records compare equal.
AttemptStart sampleStart(const QString& attempt = QStringLiteral("5f0c3c1e-7b2a-4c11-9d3e-0a1b2c3d4e5f"),
                         const QString& slot = QStringLiteral("1-1.3")) {
    AttemptStart s;
    s.attempt = attempt;
    s.time = utc("2026-12-13T04:05:06.789Z");
    s.station = QStringLiteral("bench-2");
    s.slot = slot;
    s.device = QStringLiteral("/dev/ttyUSB0");
    s.adapter = AdapterInfo{QStringLiteral("0403:6001"), QStringLiteral("A10K3ZQ1"),
                            QStringLiteral("FT232R USB UART")};
    // The order is source, CRC-32, SHA-256 and label, the fields the image object in
    // startLineIsAsDocumented prints as source, crc32, sha256 and label.
    s.image = {QStringLiteral("built-in"), 0xa78b0327,
               QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"),
               QStringLiteral("built-in 5.0.0")};
    s.bootBlock = false;
    s.baud = 57600;
    s.programVersion = QStringLiteral("5.0.0");
    return s;
}

AttemptEnd sampleEnd(const AttemptStart& start, const char* outcome, const QString& failedStep) {
    AttemptEnd e;
    e.start = start;
    e.time = start.time.addMSecs(46'250);
    e.outcome = QString::fromLatin1(outcome);
    e.passed = failedStep.isEmpty() && e.outcome == QLatin1String("Completed.");
    e.failedStep = failedStep;
    e.seconds = 46.25;
    e.packetsSent = 252;
    e.packetsRepeated = 1;
    return e;
}

// Text that is not a JSON object yields an empty QJsonObject, so value() on it returns undefined
// and the comparisons fail instead of crashing.
QJsonObject parsed(const QByteArray& line) {
    return QJsonDocument::fromJson(line).object();
}

// A file that cannot be opened reads as empty, so the caller's comparison reports the problem.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Append mode creates a missing file, so append(path, "") makes an empty one. A short write
// returns false, and the QVERIFY around each call then stops the test before the log is read.
bool append(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
}

// Gives one raw start record line, ending in its newline, so that unfinishedAttempts_data can
// build a log by concatenation, with a station of its own where the station filter is tested.
QByteArray startLine(const QString& attempt, const QString& slot, const QString& station = "bench-2") {
    AttemptStart s = sampleStart(attempt, slot);
    s.station = station;
    return recordLine(startRecord(s));
}

// A completed end for the same attempt and slot, built on sampleStart, so its repeated start
// fields match the start line of the same attempt.
QByteArray endLine(const QString& attempt, const QString& slot) {
    return recordLine(endRecord(sampleEnd(sampleStart(attempt, slot), "Completed.", {})));
}

// A RadioResult as the runner reports it.
RadioResult result(UpdateStep step, const char* text, bool interrupted = false) {
    RadioResult r;
    // The step, the text, an empty third member and DiagnosisCode::None. attemptEnd takes the
    // outcome text and the failed step's name from this.
    r.outcome = {step, QString::fromLatin1(text), {}, DiagnosisCode::None};
    r.interrupted = interrupted;
    // Four decimals on purpose: the end record rounds this to 12.346, as endFromTheUpdatesResult
    // checks.
    r.seconds = 12.3456;
    // 40 packets sent and 3 repeated, which reappear as packetsSent and packetsRepeated in the end
    // built from this result.
    r.packets = {40, 3};
    return r;
}

} // namespace

// Each slot builds its records from the sample helpers above. Tests that touch files work in a
// QTemporaryDir, and tests that change the environment or the umask restore it before they verify
// anything.
class TestAttemptLog : public QObject {
    Q_OBJECT

    // The built-in firmware file as binutils converts it.
    static QByteArray firmwareAs(const QStringList& objcopyArguments) {
        // The temporary directory lasts only for this call, so the converted file is read back
        // before returning.
        QTemporaryDir dir;
        const QString out = dir.filePath("converted");
        QProcess objcopy;
        // -I srec reads the S-record firmware file; the caller's arguments pick the output format
        // and any padding.
        objcopy.start(QStringLiteral("objcopy"),
                      QStringList{"-I", "srec"} + objcopyArguments +
                          QStringList{QStringLiteral(RQV5_SOURCE_DIR "/image/firmware/rqv5.mot"), out});
        // A timeout or a failed conversion returns an empty array, which the caller reports as
        // objcopy not reading the firmware.
        if (!objcopy.waitForFinished(30000) || objcopy.exitCode() != 0)
            return {};
        return readAll(out);
    }

private slots:
    // The fields as the documentation shows them, in the order a reader of the
    // raw file meets them.
    // A record's time read back: the log's own shape read by hand, the same
    // as Qt reads it, and anything else (or out of range) as Qt reads it.
    void timesReadAsQtReadsThem_data() {
        // The rows cover well-formed times, a leap day, a time before 1970, impossible days, hours
        // and minutes, a lowercase zone letter, an offset, a missing millisecond field, a space
        // separator, a non-digit and an empty text.
        QTest::addColumn<QString>("text");
        for (const char* text : {"2026-12-01T07:00:00.000Z", "2028-02-29T23:59:59.999Z", "1969-12-31T23:59:59.999Z",
                                 "2026-02-29T10:00:00.000Z", "2026-12-01T24:00:00.000Z", "2026-12-01T07:60:00.000Z",
                                 "2026-12-01T07:00:00.000z", "2026-12-01T07:00:00.000+09:00", "2026-12-01T07:00:00Z",
                                 "2026-12-01 07:00:00.000Z", "2026-1x-01T07:00:00.000Z", ""})
            QTest::newRow(text) << QString::fromLatin1(text);
    }
    // Whatever recordTimeFrom does by hand must agree with Qt's ISODateWithMs parsing in validity,
    // value and time spec for every row.
    void timesReadAsQtReadsThem() {
        QFETCH(QString, text);
        const QDateTime read = recordTimeFrom(text);
        const QDateTime qt = QDateTime::fromString(text, Qt::ISODateWithMs);
        QCOMPARE(read.isValid(), qt.isValid());
        QCOMPARE(read, qt);
        QCOMPARE(read.timeSpec(), qt.timeSpec());
        // Only valid times are formatted, and both must give the same record text.
        if (qt.isValid())
            QCOMPARE(recordTimeText(read), recordTimeText(qt));
    }

    // The comparison is byte for byte, so reordering keys, adding spaces or changing number
    // formats breaks it. Inside the adapter and image objects the keys come in alphabetical order,
    // while the top level keeps schema, event and time first. The CRC-32 is eight lowercase hex
    // digits and boot_block is a JSON boolean.
    void startLineIsAsDocumented() {
        QCOMPARE(recordLine(startRecord(sampleStart())),
                 QByteArray(
                     R"({"schema":2,"event":"start","time":"2026-12-13T04:05:06.789Z",)"
                     R"("attempt":"5f0c3c1e-7b2a-4c11-9d3e-0a1b2c3d4e5f","station":"bench-2","slot":"1-1.3",)"
                     R"("device":"/dev/ttyUSB0","adapter":{"description":"FT232R USB UART",)"
                     R"("serial":"A10K3ZQ1","vid_pid":"0403:6001"},"image":{"crc32":"a78b0327",)"
                     R"("label":"built-in 5.0.0",)"
                     R"("sha256":"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",)"
                     R"("source":"built-in"},"boot_block":false,"baud":57600,"program_version":"5.0.0"})"
                     "\n"));
    }

    void endRecordAddsTheOutcome() {
        AttemptEnd end = sampleEnd(sampleStart(), "Write failed.", QStringLiteral("write"));
        // A diagnosis is set by hand here; sampleEnd leaves it empty.
        end.diagnosis = QStringLiteral("PG chunk D4000: answered NG 10 times");
        const QJsonObject record = parsed(recordLine(endRecord(end)));
        QCOMPARE(record.value("event").toString(), "end");
        // The start's 06.789 s plus the 46.25 s from sampleEnd.
        QCOMPARE(record.value("time").toString(), "2026-12-13T04:05:53.039Z");
        QCOMPARE(record.value("started").toString(), "2026-12-13T04:05:06.789Z");
        QCOMPARE(record.value("outcome").toString(), "Write failed.");
        QCOMPARE(record.value("passed"), QJsonValue(false));
        QCOMPARE(record.value("failed_step").toString(), "write");
        QCOMPARE(record.value("diagnosis").toString(), end.diagnosis);
        QCOMPARE(record.value("seconds").toDouble(), 46.25);
        QCOMPARE(record.value("packets_sent").toInt(), 252);
        QCOMPARE(record.value("packets_repeated").toInt(), 1);
        QCOMPARE(record.value("slot").toString(), "1-1.3"); // the start's fields repeated

        const QJsonObject passed = parsed(recordLine(endRecord(sampleEnd(sampleStart(), "Completed.", {}))));
        // On a passed attempt failed_step is JSON null, not an empty string.
        QVERIFY(passed.value("failed_step").isNull());
        QCOMPARE(passed.value("passed"), QJsonValue(true));
    }

    void startRoundTrip_data() {
        QTest::addColumn<AttemptStart>("start");
        QTest::newRow("every field") << sampleStart();
        AttemptStart noAdapter = sampleStart();
        // With the optional adapter reset, the record must round-trip with no adapter at all.
        noAdapter.adapter.reset();
        noAdapter.bootBlock = true;
        noAdapter.baud = 9600;
        QTest::newRow("no adapter, boot block") << noAdapter;
        AttemptStart partAdapter = sampleStart();
        // A present adapter with an empty serial must come back as the same partial adapter.
        partAdapter.adapter->serial.clear();
        // Spaces and double quotes in the source check that the JSON escaping reads back to the
        // same text.
        partAdapter.image.source = QStringLiteral("/srv/firmware/rqv5 \"new\".hex");
        QTest::newRow("adapter without serial, a file") << partAdapter;
    }
    void startRoundTrip() {
        QFETCH(AttemptStart, start);
        const QByteArray line = recordLine(startRecord(start));
        const auto back = startFromRecord(parsed(line));
        QVERIFY(back.has_value());
        // The round trip needs equality on every field of AttemptStart.
        QCOMPARE(*back, start);
        // A start record must not be taken for an end, so that a reader can tell the two apart.
        QVERIFY(!endFromRecord(parsed(line)).has_value());
    }

    void endRoundTrip_data() {
        QTest::addColumn<AttemptEnd>("end");
        QTest::newRow("completed") << sampleEnd(sampleStart(), "Completed.", {});
        AttemptEnd failed = sampleEnd(sampleStart(), "Erase failed.", QStringLiteral("erase"));
        // A newline, double quotes and non-ASCII letters in the diagnosis must survive the JSON
        // encoding and still leave one line.
        failed.diagnosis =
            QStringLiteral("BE: no answer in time: 1032 of 1036 bytes\nline two, \"quoted\", äöü");
        // The end carries its start, so an end whose start has no adapter must round-trip too.
        failed.start.adapter.reset();
        QTest::newRow("failed, diagnosis on two lines") << failed;
        QTest::newRow("interrupted") << sampleEnd(sampleStart(), "Interrupted.", QStringLiteral("write"));
    }
    void endRoundTrip() {
        QFETCH(AttemptEnd, end);
        const QByteArray line = recordLine(endRecord(end));
        // Exactly one newline, the terminating one, so the diagnosis's own newline was escaped.
        QCOMPARE(line.count('\n'), 1);
        QVERIFY(line.endsWith('\n'));
        const auto back = endFromRecord(parsed(line));
        QVERIFY(back.has_value());
        QCOMPARE(*back, end);
        QVERIFY(!startFromRecord(parsed(line)).has_value());
    }

    // The end is made from what the update came to, with the command line's
    // texts and step names.
    void endFromTheUpdatesResult_data() {
        QTest::addColumn<RadioResult>("result");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<QString>("failedStep");
        // Done gives an empty failed step and passed = true.
        QTest::newRow("completed") << result(UpdateStep::Done, "Completed.") << "Completed." << true << "";
        QTest::newRow("write failed")
            << result(UpdateStep::Write, "Write failed.") << "Write failed." << false << "write";
        // The runner's text passes through unchanged, even without a full stop, and the step name
        // is the lowercase word for UpdateStep::Identify.
        QTest::newRow("region error")
            << result(UpdateStep::Identify, "Region error") << "Region error" << false << "identify";
        // The interrupted flag replaces the runner's "Erase failed." with "Interrupted.", but the
        // failed step stays "erase".
        QTest::newRow("interrupted") << result(UpdateStep::Erase, "Erase failed.", true) << "Interrupted."
                                     << false << "erase";
    }
    void endFromTheUpdatesResult() {
        QFETCH(RadioResult, result);
        QFETCH(QString, outcome);
        QFETCH(bool, passed);
        QFETCH(QString, failedStep);
        const AttemptStart start = sampleStart();
        const AttemptEnd end = attemptEnd(start, result);
        QCOMPARE(end.start, start);
        QCOMPARE(end.outcome, outcome);
        QCOMPARE(end.passed, passed);
        QCOMPARE(end.failedStep, failedStep);
        QCOMPARE(end.packetsSent, 40);
        QCOMPARE(end.packetsRepeated, 3);
        // The 12.3456 seconds from result() appear in the record as 12.346, rounded to three
        // decimals.
        QCOMPARE(parsed(recordLine(endRecord(end))).value("seconds").toDouble(), 12.346);
    }

    void portThatDidNotOpenIsDiagnosed() {
        // openFailure describes a port that could not be opened because it was busy, with
        // /dev/ttyUSB0 as the device.
        RadioResult r = result(UpdateStep::Identify, "Error");
        r.openFailure = PortOpenFailure{0, QStringLiteral("/dev/ttyUSB0"), PortOpenFailure::Reason::Busy, {}};
        const AttemptEnd end = attemptEnd(sampleStart(), r);
        // With no diagnosis given, the end's diagnosis includes the English summary of that open
        // failure.
        QVERIFY2(end.diagnosis.contains(r.openFailure->summary().english()), qPrintable(end.diagnosis));
        // A diagnosis passed to attemptEnd takes the place of the one derived from the open
        // failure.
        QCOMPARE(attemptEnd(sampleStart(), r, QStringLiteral("given")).diagnosis, "given");
    }

    void attemptsAreUnique() {
        const QString a = newAttemptId();
        // 36 characters, the same length as the attempt id in sampleStart.
        QCOMPARE(a.size(), 36);
        QVERIFY(a != newAttemptId());
        // attemptStart draws a fresh id on each call, so two starts on the same port and slot
        // never share one.
        QVERIFY(attemptStart({"COM1", 1, "/dev/ttyUSB0"}, {}, {}, "1-1").attempt !=
                attemptStart({"COM1", 1, "/dev/ttyUSB0"}, {}, {}, "1-1").attempt);
    }

    // The access code writes the boot block; the log says so and never holds
    // the code itself.
    void accessCodeNeverLogged_data() {
        QTest::addColumn<QString>("pinNumber");
        QTest::addColumn<bool>("bootBlock");
        // Only the exact, case-sensitive code sets the boot block; the lowercase row must leave it
        // false.
        QTest::newRow("the access code") << "TORVANE" << true;
        QTest::newRow("not quite it") << "torvane" << false;
    }
    void accessCodeNeverLogged() {
        QFETCH(QString, pinNumber);
        QFETCH(bool, bootBlock);
        QTemporaryDir dir;
        AttemptLog log;
        QVERIFY(log.open(dir.filePath("updates.jsonl")).ok());
        const RadioPort port{"COM3", 3, "/dev/ttyUSB2"};
        // The pair carries the baud rate and the text that is checked against the access code.
        const AttemptStart start = attemptStart(port, {38400, pinNumber}, {}, "1-1.4");
        QCOMPARE(start.bootBlock, bootBlock);
        QCOMPARE(start.baud, 38400);
        QCOMPARE(start.device, "/dev/ttyUSB2");
        QVERIFY(log.writeStart(start).ok());
        QVERIFY(log.writeEnd(attemptEnd(start, result(UpdateStep::Done, "Completed."))).ok());
        const QByteArray written = readAll(log.path());
        QCOMPARE(written.count('\n'), 2);
        // Upper-casing the whole file catches the code in any letter case, in the start record or
        // the end.
        QVERIFY(!written.toUpper().contains("TORVANE"));
        // The first line is the start record, so the boot block flag is read from there.
        QCOMPARE(parsed(written.split('\n').first()).value("boot_block").toBool(), bootBlock);
    }

    // Every record is one line of its own, appended behind what was there.
    void oneLinePerRecord() {
        QTemporaryDir dir;
        const QString path = dir.filePath("updates.jsonl");
        // A record already in the file must stay first when the log opens and appends.
        QVERIFY(append(path, startLine("earlier", "1-1.1")));
        AttemptLog log;
        QVERIFY(log.open(path).ok());
        AttemptEnd end = sampleEnd(sampleStart(), "Write failed.", "write");
        // Both \n and \r\n inside the diagnosis must be escaped, or the end would spill over extra
        // lines.
        end.diagnosis = QStringLiteral("first line\nsecond line\r\n");
        QVERIFY(log.writeStart(end.start).ok());
        QVERIFY(log.writeEnd(end).ok());
        const QList<QByteArray> lines = readAll(path).split('\n');
        QCOMPARE(lines.size(), 4); // three records and what follows the last newline
        QVERIFY(lines.last().isEmpty());
        QCOMPARE(parsed(lines[0]).value("attempt").toString(), "earlier");
        QCOMPARE(startFromRecord(parsed(lines[1])), std::optional(end.start));
        // Reading the lines back yields exactly the start and end that were written.
        QCOMPARE(endFromRecord(parsed(lines[2])), std::optional(end));
    }

    void unfinishedAttempts_data() {
        // records counts the lines read as records and skipped counts the lines that were not; an
        // empty station reads attempts of any station.
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QString>("station");
        QTest::addColumn<QStringList>("unfinished");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("skipped");
        QTest::newRow("every attempt ended")
            << startLine("a", "1") + startLine("b", "2") + endLine("b", "2") + endLine("a", "1") << QString()
            << QStringList{} << 4 << 0;
        // a ended, while b and c did not. They are listed in the order their starts appear.
        QTest::newRow("killed during two")
            << startLine("a", "1") + startLine("b", "2") + endLine("a", "1") + startLine("c", "1")
            << QString() << QStringList{"b", "c"} << 4 << 0;
        // Chopping 40 bytes leaves b's end without its closing part or newline. That counts as one
        // skipped line, so b stays unfinished next to a.
        QTest::newRow("torn last line")
            << startLine("a", "1") + startLine("b", "2") + endLine("b", "2").chopped(40) << QString()
            << QStringList{"a", "b"} << 2 << 1;
        // The first 100 bytes of an end are followed directly by x's whole end. The reader still
        // finds the record behind the torn text: start a, end x and end a make 3 records, and the
        // torn prefix is 1 skipped line. An end without a matching start leaves nothing
        // unfinished.
        QTest::newRow("a torn line with another station's record glued to it")
            << startLine("a", "1") + endLine("a", "1").first(100) + endLine("x", "1") + endLine("a", "1")
            << QString() << QStringList{} << 3 << 1;
        // The blank line, the schema-2 start that lacks its fields and the JSON array are each
        // skipped, which makes 3, and only a's start counts as a record.
        QTest::newRow("blank and foreign lines")
            << startLine("a", "1") + "\n" + R"({"schema":2,"event":"start"})" + "\n" + "[1,2]\n"
            << QString() << QStringList{"a"} << 1 << 3;
        // Matched by attempt, not by cable: the attempt after it on the same
        // cable ends, the one left open stays open.
        QTest::newRow("left open, then another on the same cable ended")
            << startLine("a", "1") + startLine("b", "1") + endLine("b", "1") << QString() << QStringList{"a"}
            << 3 << 0;
        // Both starts are counted as records, but only bench-2's attempt is reported as
        // unfinished.
        QTest::newRow("of this station only")
            << startLine("a", "1", "bench-1") + startLine("b", "1", "bench-2") << QStringLiteral("bench-2")
            << QStringList{"b"} << 2 << 0;
    }
    void unfinishedAttempts() {
        QFETCH(QByteArray, log);
        QFETCH(QString, station);
        QFETCH(QStringList, unfinished);
        QFETCH(int, records);
        QFETCH(int, skipped);
        QTemporaryDir dir;
        const QString path = dir.filePath("updates.jsonl");
        QVERIFY(append(path, log));
        const LogReading reading = readUnfinishedAttempts(path, station);
        // A log that parses only in part is not an error; the problems show up in skippedLines.
        QVERIFY(reading.error.isEmpty());
        QStringList found;
        for (const UnfinishedAttempt& a : reading.unfinished)
            found.append(a.attempt);
        QCOMPARE(found, unfinished);
        QCOMPARE(reading.records, records);
        QCOMPARE(reading.skippedLines, skipped);
    }

    void unfinishedAttemptTellsWhereAndWhen() {
        QTemporaryDir dir;
        const QString path = dir.filePath("updates.jsonl");
        QVERIFY(append(path, startLine("a", "1-1.2")));
        const LogReading reading = readUnfinishedAttempts(path);
        // The entry carries the attempt, station, slot, device and start time taken from the start
        // record.
        const UnfinishedAttempt expected{
            "a", "bench-2", "1-1.2", "/dev/ttyUSB0", utc("2026-12-13T04:05:06.789Z"), false, {}};
        QCOMPARE(reading.unfinished, QList<UnfinishedAttempt>{expected});
        // A file that was never written is no error and holds no unfinished attempts.
        const LogReading none = readUnfinishedAttempts(dir.filePath("never-written.jsonl"));
        QVERIFY(none.error.isEmpty());
        QVERIFY(none.unfinished.isEmpty());
    }

    // A write the disk does not take completely is an error the caller sees.
    void writeToAFullDiskFails() {
        AttemptLog log;
        // /dev/full opens normally, so the failure has to come from the write.
        const LogStatus opened = log.open(QStringLiteral("/dev/full"));
        QVERIFY2(opened.ok(), qPrintable(opened.error));
        const LogStatus written = log.writeStart(sampleStart());
        QVERIFY(!written.ok());
        // The error names the path and the system's message for ENOSPC.
        QVERIFY2(written.error.contains("/dev/full") &&
                     written.error.contains(QString::fromLocal8Bit(strerror(ENOSPC))),
                 qPrintable(written.error));
    }

    // Ends held for a full disk go out in order, each once: when the disk
    // fills again after some of them, those written are not held (nor written)
    // again, whatever is tried next.
    void heldEndsWrittenOnceWhenTheDiskFillsAgain_data() {
        // Rows: 1 means one held end fits before the disk is full again, 2 means two fit, and 0
        // means none do.
        QTest::addColumn<int>("room"); // writes the disk takes on the first try
        QTest::newRow("full again after one") << 1;
        QTest::newRow("full again after two") << 2;
        QTest::newRow("full at once") << 0;
    }

    void heldEndsWrittenOnceWhenTheDiskFillsAgain() {
        QFETCH(int, room);
        QTemporaryDir dir;
        const QString path = dir.filePath("updates.jsonl");
        AttemptLog log;
        QVERIFY(log.open(path).ok());
        // The counter is shared, so the copy of the lambda held by the log sees each change the
        // test makes. A value above zero allows that many more writes, and each write lowers it by
        // one. At zero every write fails with ENOSPC.
        auto left = std::make_shared<int>(-1); // writes the disk still takes; -1: any
        log.setWriteFunction([left](int fd, const char* data, size_t size) -> ssize_t {
            if (*left == 0) {
                errno = ENOSPC;
                return -1;
            }
            if (*left > 0)
                --*left;
            return ::write(fd, data, size);
        });
        QStringList attempts;
        for (int i = 0; i < 3; ++i) {
            attempts << QStringLiteral("attempt-%1").arg(i);
            QVERIFY(log.writeStart(sampleStart(attempts.last())).ok());
        }
        *left = 0;
        for (const QString& attempt : attempts)
            QVERIFY(!log.writeEnd(sampleEnd(sampleStart(attempt), "Completed.", {})).ok());
        QCOMPARE(log.pendingEnds().size(), 3);
        *left = room;
        // With room 1, one held end is written, the next write fails, and 2 stay pending.
        QVERIFY(!log.writeHeld().ok());
        QCOMPARE(log.pendingEnds().size(), 3 - room);
        QVERIFY(!log.writeHeld().ok()); // still full: nothing written twice
        *left = -1;
        // Once writes succeed again, the remaining ends go out and nothing stays pending.
        QVERIFY(log.writeHeld().ok());
        QVERIFY(log.pendingEnds().isEmpty());
        QStringList ended;
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        for (const QByteArray& line : file.readAll().split('\n'))
            if (const QJsonObject r = parsed(line); r.value("event") == "end")
                ended << r.value("attempt").toString();
        // The file must hold every end exactly once, in the order the attempts were made.
        QCOMPARE(ended, attempts);
    }

    // A log the writer makes is readable to everyone at the bench, also under
    // the service's umask (0027); one already there keeps its own mode.
    void madeReadableToAll_data() {
        QTest::addColumn<int>("mask");
        QTest::addColumn<bool>("existed");
        QTest::addColumn<int>("mode");
        // Under umask 0027 a file created with 0666 would be 0640; 0644 shows the mode is set
        // regardless of the umask.
        QTest::newRow("the service's umask") << 0027 << false << 0644;
        QTest::newRow("a private umask") << 0077 << false << 0644;
        // A file that already exists with 0600 keeps that mode even under the permissive umask
        // 0022.
        QTest::newRow("already there, private") << 0022 << true << 0600;
    }

    void madeReadableToAll() {
        QFETCH(int, mask);
        QFETCH(bool, existed);
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.filePath("updates.jsonl");
        if (existed) {
            QVERIFY(append(path, ""));
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
        }
        // The umask is process-wide, so it is changed only around open and put back before any
        // QVERIFY can return early.
        const mode_t before = ::umask(mode_t(mask));
        AttemptLog log;
        const bool opened = log.open(path).ok();
        ::umask(before);
        QVERIFY(opened);
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 0777), mode);
    }

    void writeToAClosedLogFails() {
        AttemptLog log;
        // A log that was never opened refuses writes instead of writing anywhere.
        QVERIFY(!log.writeStart(sampleStart()).ok());
    }

    void openFailures_data() {
        QTest::addColumn<QString>("relative"); // to the test's directory; "" is the directory itself
        QTest::addColumn<bool>("unprivileged");
        QTest::addColumn<int>("error");
        // An empty relative path means the test directory itself, which cannot be opened as a
        // file.
        QTest::newRow("path is a directory") << "" << false << EISDIR;
        QTest::newRow("under a file") << "plain-file/updates.jsonl" << false << ENOTDIR;
        // These rows need an unprivileged user, because root passes the directory permission
        // checks and the open would succeed.
        QTest::newRow("directory not writable") << "locked/updates.jsonl" << true << EACCES;
        QTest::newRow("subdirectory not creatable") << "locked/rqv5flash/updates.jsonl" << true << EACCES;
    }
    void openFailures() {
        QFETCH(QString, relative);
        QFETCH(bool, unprivileged);
        QFETCH(int, error);
        QTemporaryDir dir;
        QVERIFY(append(dir.filePath("plain-file"), "x"));
        QVERIFY(QDir(dir.path()).mkdir("locked"));
        // Others may pass through the test's directory, but not write in "locked".
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(dir.filePath("locked")).constData(), 0555) == 0);
        const QString path = relative.isEmpty() ? dir.path() : dir.filePath(relative);
        LogStatus status;
        {
            // The optional keeps the object inside this block, so whatever it changes ends at the
            // closing brace, before the status is checked.
            std::optional<rqv5::test::Unprivileged> user;
            if (unprivileged) {
                user.emplace();
                QVERIFY(user->ok());
            }
            AttemptLog log;
            status = log.open(path);
            // A failed open must leave the log closed, so later writes cannot go to a half-opened
            // file.
            QVERIFY(!log.isOpen());
        }
        QVERIFY(!status.ok());
        // The status text must contain the system message for the errno each row expects.
        QVERIFY2(status.error.contains(QString::fromLocal8Bit(strerror(error))), qPrintable(status.error));
    }

    void logPath_data() {
        QTest::addColumn<QByteArray>("stateHome"); // "-": unset
        QTest::addColumn<QString>("expected");     // "~" is the home directory
        QTest::newRow("XDG_STATE_HOME")
            << QByteArray("/var/lib/bench") << "/var/lib/bench/rqv5flash/updates.jsonl";
        // Unset, empty and relative values of XDG_STATE_HOME all fall back to the home directory's
        // .local/state.
        QTest::newRow("unset") << QByteArray("-") << "~/.local/state/rqv5flash/updates.jsonl";
        QTest::newRow("empty") << QByteArray("") << "~/.local/state/rqv5flash/updates.jsonl";
        QTest::newRow("relative") << QByteArray("state") << "~/.local/state/rqv5flash/updates.jsonl";
    }
    void logPath() {
        QFETCH(QByteArray, stateHome);
        QFETCH(QString, expected);
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldState = qgetenv("XDG_STATE_HOME");
        // Unset and empty are different cases, so whether the variable existed is saved along with
        // its value, and the variable is unset again if it was unset before.
        const bool hadState = qEnvironmentVariableIsSet("XDG_STATE_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        if (stateHome == "-")
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", stateHome);
        // The path is read while the test environment is in place, and both variables are restored
        // before any comparison can fail.
        const QString path = defaultAttemptLogPath();
        qputenv("HOME", oldHome);
        if (hadState)
            qputenv("XDG_STATE_HOME", oldState);
        else
            qunsetenv("XDG_STATE_HOME");
        // Replacing ~ with the temporary home makes the expected path absolute.
        QCOMPARE(path, QString(expected).replace(QLatin1Char('~'), home.path()));
    }

    // The directories of the default log are made as it is opened, for the
    // owner only.
    void openMakesTheDirectories() {
        QTemporaryDir dir;
        const QByteArray oldState = qgetenv("XDG_STATE_HOME");
        const bool hadState = qEnvironmentVariableIsSet("XDG_STATE_HOME");
        // Neither new nor new/state exists yet, so open() has to create every missing directory.
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath("new/state")));
        AttemptLog log;
        // With no argument, open() uses the default path, which follows XDG_STATE_HOME.
        const LogStatus status = log.open();
        if (hadState)
            qputenv("XDG_STATE_HOME", oldState);
        else
            qunsetenv("XDG_STATE_HOME");
        QVERIFY2(status.ok(), qPrintable(status.error));
        QCOMPARE(log.path(), dir.filePath("new/state/rqv5flash/updates.jsonl"));
        QVERIFY(log.writeStart(sampleStart()).ok());
        // The new file holds exactly the one record written, so it was created empty.
        QCOMPARE(readAll(log.path()), recordLine(startRecord(sampleStart())));
        struct stat made {};
        QCOMPARE(::stat(QFile::encodeName(dir.filePath("new/state/rqv5flash")).constData(), &made), 0);
        // The rqv5flash directory is made with mode 0700, for the owner only.
        QCOMPARE(made.st_mode & 0777, 0700u);
    }

    // One firmware, one identity: the command line's CRC-32, binutils' reading
    // of the firmware file for the SHA-256, and the same firmware as Intel HEX.
    void imageIdentityOfTheBuiltInFirmware() {
        const ImageIdentity identity = imageIdentity(test::embeddedImage(), QStringLiteral("built-in"));

        QProcess info;
        // The program's info --json output carries the CRC-32 it reports for the built-in
        // firmware.
        info.start(QStringLiteral(RQV5_PROGRAM), {"info", "--json"});
        QVERIFY(info.waitForFinished(30000));
        QCOMPARE(info.exitCode(), 0);
        const QString crc =
            QJsonDocument::fromJson(info.readAllStandardOutput()).object().value("crc32").toString();
        // QString::number in base 16 gives lowercase hex without leading zeros, so padding it to
        // eight digits matches the program's text.
        QCOMPARE(QString::number(identity.crc32, 16).rightJustified(8, QLatin1Char('0')), crc);

        // Gaps are filled with 0xFF and the output is padded up to 0x100000, so the binary runs
        // from its first data address to the end of the image.
        const QByteArray binary = firmwareAs({"-O", "binary", "--gap-fill=0xff", "--pad-to=0x100000"});
        QVERIFY2(!binary.isEmpty(), "objcopy could not read the firmware");
        // objcopy starts the binary at the lowest address with data; the image
        // lies at 0xC0000..0xFFFFF.
        const QByteArray flash = QByteArray(0x40000 - binary.size(), '\xFF') + binary;
        QCOMPARE(flash.size(), 0x40000);
        QProcess sha256sum;
        sha256sum.start(QStringLiteral("sha256sum"), {"-"});
        sha256sum.write(flash);
        sha256sum.closeWriteChannel();
        QVERIFY(sha256sum.waitForFinished(30000));
        // sha256sum prints 64 hex digits followed by the name; only the digits are compared with
        // the lowercase toHex of the identity.
        QCOMPARE(identity.sha256.toHex(), sha256sum.readAllStandardOutput().first(64));

        QTemporaryDir dir;
        const QString hexPath = dir.filePath("rqv5.hex");
        QFile hex(hexPath);
        QVERIFY(hex.open(QIODevice::WriteOnly));
        hex.write(firmwareAs({"-O", "ihex"}));
        hex.close();
        MemoryImage fromHex;
        // LoadImageFile reports an error code through this out parameter.
        std::int16_t loadError = 0;
        QCOMPARE(LoadImageFile(hexPath, fromHex, loadError).kind, FileLoadOutcome::Kind::Loaded);
        const ImageIdentity hexIdentity = imageIdentity(fromHex, hexPath);
        QCOMPARE(hexIdentity.crc32, identity.crc32);
        QCOMPARE(hexIdentity.sha256, identity.sha256);
        // Only the source differs: the identity records the path the image was read from.
        QCOMPARE(hexIdentity.source, hexPath);
    }
};

// Runs the tests with a core application and no GUI; QProcess and QTemporaryDir need no more than
// that.
QTEST_GUILESS_MAIN(TestAttemptLog)
#include "tst_attempt_log.moc"
