// The report's quick reading of a line against the full reading: on lines as
// the program writes them, and on lines written otherwise, torn or damaged,
// it either reads the very same record or leaves the line to the full
// reading. A report read quickly and one that keeps every record whole come to
// the same counts.
#include "record/log_reader.h"
#include "record/quick_record.h"
#include "report/file_reader.h"
#include "report/totals.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace rqv5;

// Registers QuickRead as a Qt metatype so it can be a column type in the QTest data table and be
// read back with QFETCH.
Q_DECLARE_METATYPE(rqv5::QuickRead)

namespace {

// Fills every field of a start, so each text the quick reading compares is non-null unless a row
// removes or nulls it. The time carries milliseconds and a Z, the exact form the rows' edits
// (".789Z", "2026-12-13T") search for.
AttemptStart startOf(const QString& attempt) {
    AttemptStart s;
    s.attempt = attempt;
    s.run = QStringLiteral("6b1f4d3e-0c2a-4f5e-9a8b-7c6d5e4f3a2b");
    s.operatorName = QStringLiteral("kim");
    s.time = QDateTime::fromString(QStringLiteral("2026-12-13T04:05:06.789Z"), Qt::ISODateWithMs);
    s.station = QStringLiteral("bench-2");
    s.slot = QStringLiteral("USB 1.4.2");
    s.device = QStringLiteral("/dev/ttyUSB1");
    s.adapter = AdapterInfo{QStringLiteral("0403:6001"), QStringLiteral("A10K3ZQ1"), {}};
    s.image = {QStringLiteral("built-in"), 0xa78b0327, QByteArray(32, '\x5a'),
               QStringLiteral("built-in 5.0.0")};
    s.programVersion = QStringLiteral("5.0.0");
    return s;
}

// The end comes 46 s after its start. Its diagnosis holds a quote, a backslash and a tab, so the
// written line carries escapes. Its seconds, 46.25, has a fraction, which rows later rewrite as an
// exponent or as text.
AttemptEnd failedEnd(const AttemptStart& start) {
    AttemptEnd e;
    e.start = start;
    e.time = start.time.addSecs(46);
    e.outcome = QStringLiteral("Write failed.");
    e.outcomeCode = QStringLiteral("write_failed");
    e.failedStep = QStringLiteral("write");
    e.diagnosis = QStringLiteral("PG chunk \"D4000\": answered NG\\10 attempts\ttry again");
    e.diagnosisCode = QStringLiteral("refused_packet");
    e.seconds = 46.25;
    e.packetsSent = 252;
    return e;
}

// Every built line carries this attempt id. Tests that need other attempts replace its first
// character or the whole id.
const QString Id = QStringLiteral("0f8e2a4c-1b3d-4e5f-8a9b-0c1d2e3f4a5b");

// Writes the start with "seq":7 added, the text the number-syntax rows look for. A row may change
// the JSON object before it is written. chopped(1) drops the final byte recordLine gives, so rows
// can glue text onto the end; the file-writing tests add '\n' after each line themselves.
QByteArray start(const std::function<void(QJsonObject&)>& change = {}) {
    QJsonObject record = startRecord(startOf(Id));
    record.insert(QStringLiteral("seq"), 7);
    if (change)
        change(record);
    return recordLine(record).chopped(1);
}

// Like start(), but for the failed end, and without a seq.
QByteArray end(const std::function<void(QJsonObject&)>& change = {}) {
    QJsonObject record = endRecord(failedEnd(startOf(Id)));
    if (change)
        change(record);
    return recordLine(record).chopped(1);
}

// A passing end. clear() leaves the failure texts null rather than empty, so the quick reading
// must report them as absent, just as the full reading does.
QByteArray passedEnd() {
    AttemptEnd e = failedEnd(startOf(Id));
    e.outcome = QStringLiteral("Completed.");
    e.outcomeCode = QStringLiteral("completed");
    e.passed = true;
    e.failedStep.clear();
    e.diagnosis.clear();
    e.diagnosisCode.clear();
    return recordLine(endRecord(e)).chopped(1);
}

// The line with `from` put in place of the first `what`.
QByteArray with(QByteArray line, const QByteArray& what, const QByteArray& from) {
    // If `what` is not in the line, the result is empty. Each test's QVERIFY(!line.isEmpty()) then
    // fails the row, instead of testing a line the row never changed.
    const qsizetype at = line.indexOf(what);
    return at < 0 ? QByteArray() : line.replace(at, what.size(), from);
}

// Start times are compared as milliseconds since the epoch, the unit of quick.startedMs, so the
// same instant written in any zone compares equal.
qint64 msOf(const QDateTime& time) {
    return time.toMSecsSinceEpoch();
}

// The text and whether it is null (absent or null) rather than empty.
std::pair<QString, bool> textOf(const QString& text) {
    // QString's == treats a null text and an empty one as equal. Comparing the pair also compares
    // isNull, so the rows "null or absent" and "empty, not null" are told apart.
    return {text, text.isNull()};
}

} // namespace

class QuickRecordTest : public QObject {
    Q_OBJECT

private slots:
    // The rows come in three groups. Lines as the program writes them, or write them validly, are
    // read quickly; a line with an event that is not an attempt's is passed over; anything odd,
    // torn or malformed must be left to the full reading.
    void sameRecordOrFullReading_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QuickRead>("read"); // how the quick reading takes it

        // Attempt means the quick reading filled `quick` with a start or end. Other means it read
        // a record of another event. Full means it declined the line.
        const auto A = QuickRead::Attempt;
        const auto O = QuickRead::Other;
        const auto F = QuickRead::Full;
        QTest::newRow("start as written") << start() << A;
        QTest::newRow("end that failed, its diagnosis with escapes") << end() << A;
        QTest::newRow("end that passed") << passedEnd() << A;
        // An end written by a later run for an attempt left open: the run id moves to
        // "started_run".
        QTest::newRow("unfinished end of an earlier run") << end([](QJsonObject& r) {
            r.insert("outcome_code", "unfinished");
            r.insert("started_run", r.take("run"));
        }) << A;
        // The older schema's end has no outcome_code and names the repeat count
        // "attempts_repeated".
        QTest::newRow("schema 1 end") << end([](QJsonObject& r) {
            r.insert("schema", 1);
            r.remove("outcome_code");
            r.insert("attempts_repeated", r.take("packets_repeated"));
        }) << A;
        // Characters of 2, 3 and 4 UTF-8 bytes, which the quick reading must copy through
        // unchanged.
        QTest::newRow("names in UTF-8 of 2, 3 and 4 bytes") << start([](QJsonObject& r) {
            r.insert("operator", QString::fromUtf8("J\u00fcrgen \u00d8"));
            r.insert("slot", QString::fromUtf8("Kabel \u2014 2"));
            r.insert("station", QString::fromUtf8("b\U0001F4FB"));
        }) << A;
        QTest::newRow("slot with escapes") << with(start(), "USB 1.4.2", R"(USB \"1\"\\4\/2\n\t\b\f\r)") << A;
        QTest::newRow("operator, station and slot null or absent") << start([](QJsonObject& r) {
            r.remove("operator");
            r.insert("station", QJsonValue());
            r.remove("slot");
        }) << A;
        // Empty texts must stay empty, not become null, in both readings.
        QTest::newRow("slot and label empty, not null") << start([](QJsonObject& r) {
            r.insert("slot", "");
            QJsonObject image = r.value("image").toObject();
            image.insert("label", "");
            r.insert("image", image);
        }) << A;
        // A missing image is read quickly. An image given as null (row "image null") is not.
        QTest::newRow("image absent") << start([](QJsonObject& r) { r.remove("image"); }) << A;
        // Removing the label leaves it null. Upper-case hex must give the same number as lower
        // case.
        QTest::newRow("image without label, CRC in capitals")
            << with(start(), "\"crc32\":\"a78b0327\",\"label\":\"built-in 5.0.0\"", "\"crc32\":\"A78B0327\"")
            << A;
        // Seconds written as an integer must read as the same double as in the full reading.
        QTest::newRow("seconds a whole number") << end([](QJsonObject& r) { r.insert("seconds", 46); }) << A;
        // Keys named like the record's own, nested inside "adapter", must not be taken as the
        // record's slot or time.
        QTest::newRow("a key of ours inside another object")
            << with(start(), "\"adapter\":{", "\"adapter\":{\"slot\":\"other\",\"time\":3,") << A;
        // Unknown keys are skipped whatever their value, including nested arrays, objects and
        // literals.
        QTest::newRow("keys we do not know, arrays and objects")
            << with(start(), "\"baud\":57600",
                    "\"baud\":57600,\"x\":[1,-2.5,[],{},{\"a\":[true,false,null]}]")
            << A;
        QTest::newRow("a record of another event")
            << QByteArray(R"({"schema":2,"event":"run_end","time":)"
                          R"("2026-12-13T04:05:06.789Z","how":"stopped"})")
            << O;
        // A well-formed record of a refused radio is still left to the full reading, as are
        // too_soon records.
        QTest::newRow("a radio not updated") << QByteArray(R"({"schema":2,"event":"refused","time":)"
                                                           R"("2026-12-13T04:05:06.789Z","slot":"1"})")
                                             << F;
        QTest::newRow("a radio seen again too soon")
            << QByteArray(R"({"schema":2,"event":"too_soon","time":"2026-12-13T04:05:06.789Z",)"
                          R"("updated":"2026-12-13T04:04:06.789Z"})")
            << F;
        // A time no QDateTime day holds, or no time at all, sends even an event of another kind to
        // the full reading.
        QTest::newRow("another event in the year 99999")
            << QByteArray(R"({"schema":2,"event":"run_end","time":"99999-12-13T04:05:06.789Z"})") << F;
        QTest::newRow("another event without a time") << QByteArray(R"({"schema":2,"event":"run_end"})") << F;

        // The first 90 bytes of a start, then a whole start: the torn piece must not be mistaken
        // for the record.
        QTest::newRow("torn, a whole record glued on") << start().left(90) + start() << F;
        QTest::newRow("cut short") << start().left(start().size() - 9) << F;
        QTest::newRow("two objects") << start() + "," + start() << F;
        // The quick reading only takes the compact form, with no spaces between tokens.
        QTest::newRow("spaces between") << with(start(), "\"slot\":", "\"slot\": ") << F;
        QTest::newRow("carriage return at the end") << start() + "\r" << F;
        QTest::newRow("\\u escape") << with(start(), "bench-2", "bench\\u002d2") << F;
        // A repeated key is left to the full reading, which decides which value counts.
        QTest::newRow("a key twice") << with(start(), "\"slot\":", "\"slot\":\"x\",\"slot\":") << F;
        // Times must have milliseconds and a Z; a missing fraction, an offset, hour 24 or a day
        // the month lacks all go to the full reading.
        QTest::newRow("time without milliseconds") << with(start(), ".789Z", "Z") << F;
        QTest::newRow("time with a zone") << with(start(), ".789Z", ".789+02:00") << F;
        QTest::newRow("hour 24") << with(start(), "T04:05", "T24:00") << F;
        QTest::newRow("30 February") << with(start(), "2026-12-13T", "2026-02-30T") << F;
        // Only the number 2 written exactly "2" is taken: a newer schema, a string or 2.0 is not.
        QTest::newRow("schema 3") << with(start(), "\"schema\":2", "\"schema\":3") << F;
        QTest::newRow("schema as text") << with(start(), "\"schema\":2", "\"schema\":\"2\"") << F;
        QTest::newRow("schema 2.0") << with(start(), "\"schema\":2", "\"schema\":2.0") << F;
        // Seconds with an exponent, or written as text, and passed written as text, are not read
        // quickly.
        QTest::newRow("seconds with an exponent") << with(end(), "46.25", "4.625e1") << F;
        QTest::newRow("seconds as text") << with(end(), "46.25", "\"46.25\"") << F;
        QTest::newRow("passed as text") << with(passedEnd(), "\"passed\":true", "\"passed\":\"true\"") << F;
        QTest::newRow("CRC with 0x") << with(start(), "\"a78b0327\"", "\"0xa78b0327\"") << F;
        QTest::newRow("image null") << start([](QJsonObject& r) { r.insert("image", QJsonValue()); }) << F;
        QTest::newRow("slot a number") << start([](QJsonObject& r) { r.insert("slot", 3); }) << F;
        // An empty attempt id is not a record the quick reading will take.
        QTest::newRow("no attempt id") << start([](QJsonObject& r) { r.insert("attempt", ""); }) << F;
        // Raw control bytes and invalid UTF-8 (a surrogate, an overlong form, a code point above
        // U+10FFFF, a sequence cut off at the closing quote) are left to the full reading.
        QTest::newRow("tab inside a text") << with(start(), "bench-2", "bench\t2") << F;
        QTest::newRow("NUL inside a text") << with(start(), "bench-2", QByteArray("bench\0002", 7)) << F;
        QTest::newRow("surrogate in UTF-8") << with(start(), "bench-2", "bench\xed\xa0\x80") << F;
        QTest::newRow("overlong UTF-8") << with(start(), "bench-2", "bench\xc0\xaf") << F;
        QTest::newRow("above U+10FFFF") << with(start(), "bench-2", "bench\xf4\x90\x80\x80") << F;
        QTest::newRow("UTF-8 cut short at the quote") << with(start(), "bench-2\"", "bench\xe2\x80\"") << F;
        // Numbers the JSON grammar rejects, or a bare word shorter than null, must not be guessed
        // at.
        QTest::newRow("leading zero") << with(start(), "\"seq\":7", "\"seq\":07") << F;
        QTest::newRow("bare word") << with(start(), "\"seq\":7", "\"seq\":nul") << F;
        // Ten levels of array, deeper than any record the program writes.
        QTest::newRow("nested deeper than a record")
            << with(start(), "\"seq\":7", "\"seq\":[[[[[[[[[[1]]]]]]]]]]") << F;
        QTest::newRow("trailing comma") << with(start(), "\"seq\":7", "\"seq\":7,") << F;
    }

    // What the quick reading takes, the full reading takes the same.
    void sameRecordOrFullReading() {
        QFETCH(QByteArray, line);
        QFETCH(QuickRead, read);
        QVERIFY(!line.isEmpty());
        QuickAttemptLine quick;
        // The quick reading's verdict must match the row.
        QCOMPARE(quickReadLine(line, quick), read);
        bool torn = false;
        // The full reading runs on every line. It reports through `torn` whether the line was cut
        // and glued.
        const auto record = recordFromLine(line, &torn);
        // A Full line's only promise is that the quick reading declined it. What the full reading
        // makes of it is not checked here.
        if (read == QuickRead::Full)
            return;
        // A line the quick reading takes must also be read whole by the full reading.
        QVERIFY(record && !torn);
        const QString event = record->value("event").toString();
        if (read == QuickRead::Other) {
            // Other must never be given to the events the report reads in detail.
            QVERIFY(event != "start" && event != "end" && event != "refused" && event != "run_start");
            return;
        }
        // quick.end is set exactly for end records.
        QCOMPARE(quick.end, event == "end");
        // An end embeds its start, so the start fields are checked against endFromRecord's start
        // for an end, and against startFromRecord for a start.
        const auto start =
            quick.end ? std::optional(endFromRecord(*record)->start) : startFromRecord(*record);
        QVERIFY(start);
        QCOMPARE(quick.attempt.text(), start->attempt);
        QCOMPARE(quick.startedMs, msOf(start->time));
        QCOMPARE(textOf(quick.station.text()), textOf(start->station));
        QCOMPARE(textOf(quick.slot.text()), textOf(start->slot));
        QCOMPARE(textOf(quick.operatorName.text()), textOf(start->operatorName));
        QCOMPARE(textOf(quick.imageLabel.text()), textOf(start->image.label));
        // The CRC is compared as a number, so "A78B0327" and "a78b0327" both give 0xa78b0327.
        QCOMPARE(quick.crc32, start->image.crc32);
        if (!quick.end)
            return;
        const AttemptEnd e = *endFromRecord(*record);
        QCOMPARE(textOf(quick.outcomeCode.text()), textOf(e.outcomeCode));
        QCOMPARE(textOf(quick.failedStep.text()), textOf(e.failedStep));
        QCOMPARE(textOf(quick.diagnosisCode.text()), textOf(e.diagnosisCode));
        QCOMPARE(quick.passed, e.passed);
        // Doubles are compared as QCOMPARE compares them; 46 and 46.25 must come out as the full
        // reading gives them.
        QCOMPARE(quick.seconds, e.seconds);
    }

    // A record whose time no day holds (the year 99999, no zone, none at all)
    // is skipped and counted as skipped, in a reading for counts and in one
    // that keeps records; every record counted is in a day.
    void recordsNoDayHoldsSkipped_data() {
        // `counted` is whether the row's line is counted as a record, rather than skipped.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("counted");
        // The row's attempt gets an id that differs from Id in its first character, so it is not
        // the file's first attempt.
        const QByteArray other = QByteArray(Id.toLatin1()).replace(0, 1, "9");
        // replace() changes every occurrence of the id in the line, in the end's embedded fields
        // too.
        const auto attempt = [&](QByteArray line) { return line.replace(Id.toLatin1(), other); };
        const QByteArray runEnd = R"({"schema":2,"event":"run_end","time":"2026-12-13T05:00:00.000Z"})";
        const QByteArray tooSoon = R"({"schema":2,"event":"too_soon","time":"2026-12-13T05:00:00.000Z",)"
                                   R"("updated":"2026-12-13T04:05:52.789Z"})";
        QTest::newRow("start in the year 99999")
            << attempt(with(start(), "2026-12-13T", "99999-12-13T")) << false;
        QTest::newRow("end begun in the year 99999")
            << attempt(with(end(), "\"started\":\"2026", "\"started\":\"99999")) << false;
        QTest::newRow("end in the year 99999")
            << attempt(with(end(), "\"time\":\"2026", "\"time\":\"99999")) << false;
        // A NUL escaped after an out-of-range time must not make the time readable.
        QTest::newRow("start in the year 99999, its time ending in a NUL")
            << attempt(with(start(), "2026-12-13T04:05:06.789Z", "99999-12-13T04:05:06.789Z\\u0000"))
            << false;
        // A time without a zone is in no day, so it is skipped. One with an offset is counted.
        QTest::newRow("start without a zone") << attempt(with(start(), ".789Z", ".789")) << false;
        QTest::newRow("start with a zone") << attempt(with(start(), ".789Z", ".789+02:00")) << true;
        QTest::newRow("start in the year 1") << attempt(with(start(), "2026-12-13T", "0001-12-13T")) << true;
        QTest::newRow("run end in the year 99999") << with(runEnd, "2026", "99999") << false;
        // At -02:00, 23:00 on the last day of 9999 is 01:00 UTC in the year 10000, beyond the
        // range that is kept.
        QTest::newRow("run end in the year 10000 in UTC")
            << with(runEnd, "2026-12-13T05:00:00.000Z", "9999-12-31T23:00:00.000-02:00") << false;
        QTest::newRow("run end without a time")
            << with(runEnd, ",\"time\":\"2026-12-13T05:00:00.000Z\"", "") << false;
        QTest::newRow("run end") << runEnd << true;
        QTest::newRow("too soon, updated in the year 99999")
            << with(tooSoon, "\"updated\":\"2026", "\"updated\":\"99999") << false;
        // A too_soon record whose update time is not known is still counted.
        QTest::newRow("too soon, updated not known")
            << with(tooSoon, "\"2026-12-13T04:05:52.789Z\"", "null") << true;
        QTest::newRow("a radio not updated, in the year 99999")
            << QByteArray(
                   R"({"schema":2,"event":"refused","time":"99999-12-13T04:05:06.789Z","run":"r","seq":1})")
            << false;
    }
    void recordsNoDayHoldsSkipped() {
        QFETCH(QByteArray, line);
        QFETCH(bool, counted);
        QVERIFY(!line.isEmpty());
        QTemporaryDir dir;
        const QString path = dir.filePath("updates.jsonl");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One attempt as a start and a passed end, then the row's line. That gives 3 records when
        // the line counts and 2 when it is skipped.
        file.write(start() + '\n' + passedEnd() + '\n' + line + '\n');
        file.close();
        // The counting reading and the record-keeping reading must skip the same lines.
        for (const RowDetail detail : {RowDetail::Counts, RowDetail::Records}) {
            const LogRows rows = readAttemptRows({path}, {}, {}, detail);
            QCOMPARE(rows.files.first().records, counted ? 3 : 2);
            QCOMPARE(rows.files.first().skippedLines, counted ? 0 : 1);
            QCOMPARE(rows.skippedLines, counted ? 0 : 1);
            const QList<AttemptTotals> all = attemptTotals(rows, GroupBy::None, true);
            int inDays = 0;
            for (const AttemptTotals& day : attemptTotals(rows, GroupBy::Day, true))
                inDays += day.attempts;
            // The attempts summed over days equal the attempts in total, so no counted attempt
            // falls outside every day.
            QCOMPARE(inDays, all.first().attempts);
        }
    }

    // A log of attempts whose lines are read quickly and in full, read for
    // counts and with every record kept whole: the same attempts in the same
    // order, the same counts by every group.
    void countsAsFromWholeRecords() {
        // Makes a distinct attempt id by replacing Id's first character with `first`.
        const auto id = [](char first) {
            return QByteArray(Id.toLatin1()).replace(0, 1, QByteArray(1, first));
        };
        const QList<QByteArray> lines{
            start(),
            end(),
            passedEnd(),
            // Closed as unfinished, then its own end from a copy of the log.
            start().replace(Id.toLatin1(), "other 1"),
            end([](QJsonObject& r) {
                // The same attempt as the start above, closed as unfinished. The passed end after
                // it closes it again.
                r.insert("attempt", "other 1");
                r.insert("outcome_code", "unfinished");
                r.insert("passed", false);
            }),
            passedEnd().replace(Id.toLatin1(), "other 1"),
            // Read in full: an end whose start is not there, a name with an
            // escape, an id in capitals, a torn line, bytes that are no UTF-8.
            with(end(), "04:05:52.789Z", "06:05:52.789+02:00").replace(Id.toLatin1(), id('1')),
            with(end(), "bench-2", "bench\\u002d2").replace(Id.toLatin1(), id('2')),
            start().replace(Id.toLatin1(), Id.toUpper().toLatin1()),
            start().left(90) + start().replace(Id.toLatin1(), id('4')),
            with(start(), "bench-2", "bench\\u002d2").replace(Id.toLatin1(), id('5')),
            with(start(), "bench-2", "bench\xed\xa0\x80").replace(Id.toLatin1(), id('6')),
            // Read quickly: names in UTF-8, an attempt begun a day later.
            with(start(), "\"kim\"", "\"J\xc3\xbcrgen\"").replace(Id.toLatin1(), id('7')),
            with(passedEnd(), "2026-12-13T04:05:06.789Z\",\"outcome\"",
                 "2026-12-14T04:05:06.789Z\",\"outcome\"")
                .replace(Id.toLatin1(), id('8')),
        };
        QTemporaryDir dir;
        const QString path = dir.filePath("updates.jsonl");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (const QByteArray& line : lines)
            file.write(line + '\n');
        file.close();

        // The default detail reads for counts: it keeps attempts as indices, whose ids come from
        // idOf.
        const LogRows counts = readAttemptRows({path});
        const LogRows records = readAttemptRows({path}, {}, {}, RowDetail::Records);
        // Both readings must keep the same number of attempts and records and skip the same lines.
        QCOMPARE(counts.attempts.size(), records.records.size());
        QCOMPARE(counts.files.first().records, records.files.first().records);
        QCOMPARE(counts.skippedLines, records.skippedLines);
        for (qsizetype i = 0; i < counts.attempts.size(); ++i)
            QCOMPARE(counts.idOf(counts.attempts[i]), records.records[i].start.attempt);
        for (const GroupBy by : {GroupBy::None, GroupBy::Day, GroupBy::Cable, GroupBy::Image,
                                 GroupBy::Diagnosis, GroupBy::Operator, GroupBy::Station}) {
            const QList<AttemptTotals> a = attemptTotals(counts, by);
            const QList<AttemptTotals> b = attemptTotals(records, by);
            QCOMPARE(a.size(), b.size());
            for (qsizetype i = 0; i < a.size(); ++i) {
                QCOMPARE(a[i].key, b[i].key);
                QCOMPARE(a[i].attempts, b[i].attempts);
                QCOMPARE(a[i].passed, b[i].passed);
                QCOMPARE(a[i].unfinished, b[i].unfinished);
                // Even the median is compared exactly, per group key and in each grouping.
                QCOMPARE(a[i].medianSeconds, b[i].medianSeconds);
            }
        }
    }
};

QTEST_GUILESS_MAIN(QuickRecordTest)
#include "tst_quick_record.moc"
