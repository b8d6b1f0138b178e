// `rqv5flash log`: two stations' logs merged, counted by cable and by day,
// and every attempt as a CSV row that a CSV reader reads back.
#include "cli_program.h"
#include "record/attempt_record.h"
#include "record/run_info.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using namespace rqv5::test;

namespace {

// Builds one schema-2 start line. The arguments map attempt to %1, station to %2, time to %3 and
// slot to %4, so the call's order (attempt, station, time, slot) differs from the order of the
// placeholders in the text. One multi-argument arg() fills all four in a single pass, and values
// go in without JSON escaping.
QByteArray start(const char* attempt, const char* station, const char* slot, const char* time) {
    return QStringLiteral(
               R"({"schema":2,"event":"start","time":"%3","attempt":"%1","station":"%2",)"
               R"("operator":"kim","slot":"%4","device":"/dev/ttyUSB0","adapter":null,)"
               R"("image":{"crc32":"a78b0327","label":"spring","sha256":"00","source":"built-in"},)"
               R"("boot_block":false,"baud":57600,"program_version":"5.0.0"})"
               "\n")
        .arg(QLatin1String(attempt), QLatin1String(station), QLatin1String(time), QLatin1String(slot))
        .toUtf8();
}

QByteArray end(const char* attempt, const char* station, const char* slot, const char* started, bool passed,
               const char* code, const char* diagnosis = "") {
    // Starting from the parsed start line keeps attempt, station, slot and image identical to the
    // start's.
    QJsonObject record = QJsonDocument::fromJson(start(attempt, station, slot, started)).object();
    record.insert("event", "end");
    // The end comes 40 seconds after the start. With seconds 40.0, this is the "median 40.0 s" the
    // reports print.
    record.insert("time",
                  QDateTime::fromString(started, Qt::ISODateWithMs).addSecs(40).toString(Qt::ISODateWithMs));
    record.insert("started", started);
    record.insert("outcome", passed ? "Completed." : "Write failed.");
    record.insert("outcome_code", code);
    record.insert("passed", passed);
    record.insert("diagnosis", diagnosis);
    // A passed end carries a null diagnosis_code. Every failed end is a refused packet, whatever
    // outcome code the caller gave.
    record.insert("diagnosis_code", passed ? QJsonValue() : QJsonValue("refused_packet"));
    record.insert("seconds", 40.0);
    return QJsonDocument(record).toJson(QJsonDocument::Compact) + "\n";
}

// A refusal has a run, such as "run-bench-b", and a seq, but no attempt id. otherRegion chooses
// the pair of codes that the reports count as "of another region" rather than "not an RQ-V5".
QByteArray refused(const char* station, const char* slot, const char* time, bool otherRegion, int seq) {
    const QJsonObject record{
        {"schema", 2},
        {"event", "refused"},
        {"time", time},
        {"run", QStringLiteral("run-%1").arg(QLatin1String(station))},
        {"seq", seq},
        {"station", station},
        {"operator", "kim"},
        {"slot", slot},
        {"device", "/dev/ttyUSB0"},
        {"adapter", QJsonValue()},
        {"outcome_code", otherRegion ? "region_error" : "identify_failed"},
        {"diagnosis", otherRegion ? "a radio of another region" : "an answer no RQ-V5 gives"},
        {"diagnosis_code", otherRegion ? "other_region" : "answered"},
        {"answer", otherRegion ? "5245" : "3f3f"}};
    return QJsonDocument(record).toJson(QJsonDocument::Compact) + "\n";
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Replaces any file at path. Returns false if the file cannot be opened or the write falls
    // short.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// RFC 4180: fields separated by commas, quoted when they hold a comma, a
// quote or a line break, a quote inside doubled; records end in CR LF.
QList<QStringList> readCsv(const QString& text) {
    // A small reader kept apart from the program's writer. For example, a,"b ""c""",d followed by
    // CR LF gives one row: a, b "c", d.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote is one literal quote, and the second quote is
            // consumed.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += '"', ++i;
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            // A comma outside quotes ends the field, not the row.
            row << field, field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            row << field, field.clear();
            rows << row, row.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // A last record without its CR LF is not returned, so the row counts checked below also
    // require the program's final row to end in CR LF.
    return rows;
}

// A start and its end, passed or failed, of an attempt by `op` writing the
// image labelled `label`, as `run` wrote them.
QByteArray attemptBy(const QString& id, const QString& op, const QString& label, const QString& time,
                     bool passed, const QString& run = {}) {
    // The start comes from start() on station bench-u, slot USB 1. Its operator and image are then
    // replaced, and run is added only when given.
    QJsonObject record =
        QJsonDocument::fromJson(start(id.toUtf8(), "bench-u", "USB 1", time.toUtf8())).object();
    record.insert("operator", op);
    record.insert("image",
                  QJsonObject{{"crc32", "a78b0327"}, {"label", label}, {"sha256", "00"}, {"source", "x"}});
    if (!run.isEmpty())
        record.insert("run", run);
    QByteArray lines = QJsonDocument(record).toJson(QJsonDocument::Compact) + "\n";
    QJsonObject ended = QJsonDocument::fromJson(end(id.toUtf8(), "bench-u", "USB 1", time.toUtf8(), passed,
                                                    passed ? "completed" : "write_failed"))
                            .object();
    // The end is rebuilt from start() too, so these keys are copied over to make it agree with the
    // start; image source "x" thus appears on both.
    for (const char* key : {"operator", "image", "run"})
        if (record.contains(key))
            ended.insert(key, record.value(key));
    return lines + QJsonDocument(ended).toJson(QJsonDocument::Compact) + "\n";
}

// A run's first record, naming its process.
QByteArray runStart(const QString& run, const QString& station, const rqv5::RunProcess& process,
                    const QString& time) {
    // seq 0 is the run's first record. process holds the pid, boot_id and start time, the time as
    // a string; runningKeptApart varies these against the test's own process.
    const QJsonObject record{{"schema", 2},
                             {"event", "run_start"},
                             {"time", time},
                             {"run", run},
                             {"seq", 0},
                             {"command", "station"},
                             {"station", station},
                             {"operator", "kim"},
                             {"process", QJsonObject{{"pid", process.pid},
                                                     {"boot_id", process.bootId},
                                                     {"started", QString::number(process.started)}}},
                             {"image", QJsonObject{{"crc32", "a78b0327"}, {"label", "spring"}}}};
    return QJsonDocument(record).toJson(QJsonDocument::Compact) + "\n";
}

QByteArray runEnd(const QString& run, const QString& time) {
    // Closes the run; seq 99 places it after the run_start's 0.
    const QJsonObject record{{"schema", 2}, {"event", "run_end"}, {"time", time},
                             {"run", run},  {"seq", 99},          {"how", "stopped"}};
    return QJsonDocument(record).toJson(QJsonDocument::Compact) + "\n";
}

// The cells of the rows of the page's table under the heading `heading`.
QList<QStringList> pageTable(const QString& page, const QString& heading) {
    // The table is the text from the heading to the first </table> after it.
    const qsizetype from = page.indexOf(QStringLiteral("<h2>%1</h2>").arg(heading));
    const QString table = page.mid(from, page.indexOf(QStringLiteral("</table>"), from) - from);
    QList<QStringList> rows;
    // Only rows whose first cell is a td are taken, so header rows of th cells are skipped. .*?
    // stops at the first </tr>, and without DotMatchesEverything a row must lie on one line.
    static const QRegularExpression row(QStringLiteral("<tr[^>]*>(<td.*?)</tr>"));
    // A cell's text is captured raw, entities included, and a cell holding markup does not match.
    // Callers therefore compare against toHtmlEscaped() text.
    static const QRegularExpression cell(QStringLiteral("<td[^>]*>([^<]*)</td>"));
    for (const QRegularExpressionMatch& r : row.globalMatch(table)) {
        QStringList cells;
        for (const QRegularExpressionMatch& c : cell.globalMatch(r.captured(1)))
            cells.append(c.captured(1));
        rows.append(cells);
    }
    return rows;
}

} // namespace

// Test files live in dir for the whole case. first, second and the rot/ files are written once in
// initTestCase and read by many slots.
class CliLogTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString first;
    QString second;
    // Station A's log rotated in the middle of an update (its start in
    // a.jsonl.1, its end in a.jsonl); station B's, where an update left open
    // is followed by one that completed on the same cable, and a radio of
    // another region was not updated.
    QString rotatedOld;
    QString rotatedNew;
    QString stationB;
    QString copyOfB;

private slots:
    void initTestCase() {
        // Station A: cable 1 fails often, cable 2 does not; one attempt left
        // open. Station B: a schema-1 log with a line cut short.
        first = dir.filePath("a.jsonl");
        second = dir.filePath("b.jsonl");
        QByteArray a;
        // Three times fall on 1 December and two on 2 December, all UTC.
        const char* times[] = {"2026-12-01T08:00:00.000Z", "2026-12-01T09:00:00.000Z",
                               "2026-12-01T10:00:00.000Z", "2026-12-02T08:00:00.000Z",
                               "2026-12-02T09:00:00.000Z"};
        // USB 1 has five attempts and only a1-0 passes, so 1 passed and 4 failed. Every end
        // carries the diagnosis, the passed one too.
        for (int i = 0; i < 5; ++i) {
            const QByteArray id = "a1-" + QByteArray::number(i);
            a += start(id, "bench-a", "USB 1", times[i]);
            a += end(id, "bench-a", "USB 1", times[i], i == 0, i == 0 ? "completed" : "write_failed",
                     "PG chunk D4000: answered NG, 10 attempts");
        }
        // USB 2 has four completed attempts on the first four times, plus a2-open with no end: 5
        // attempts, 4 passed, 1 unfinished.
        for (int i = 0; i < 4; ++i) {
            const QByteArray id = "a2-" + QByteArray::number(i);
            a += start(id, "bench-a", "USB 2", times[i]) +
                 end(id, "bench-a", "USB 2", times[i], true, "completed");
        }
        a += start("a2-open", "bench-a", "USB 2", "2026-12-02T11:00:00.000Z");
        QByteArray b = start("b3-0", "bench-b", "USB 3", "2026-12-01T12:00:00.000Z");
        b += end("b3-0", "bench-b", "USB 3", "2026-12-01T12:00:00.000Z", true, "completed");
        // Both of station B's complete lines become schema 1 records.
        b.replace("\"schema\":2", "\"schema\":1");
        // The third line is cut to 60 characters, so it holds no record. It becomes the one
        // skipped line, and b3-1 never counts.
        b += start("b3-1", "bench-b", "USB 3", "2026-12-02T12:00:00.000Z").first(60) + "\n";
        QFile fa(first), fb(second);
        QVERIFY(fa.open(QIODevice::WriteOnly) && fa.write(a) == a.size());
        QVERIFY(fb.open(QIODevice::WriteOnly) && fb.write(b) == b.size());

        rotatedOld = dir.filePath("rot/a.jsonl.1");
        rotatedNew = dir.filePath("rot/a.jsonl");
        stationB = dir.filePath("rot/b.jsonl");
        copyOfB = dir.filePath("rot/copy-of-b.jsonl");
        QVERIFY(QDir().mkpath(dir.filePath("rot")));
        // rotatedOld holds ra1 complete and ra2's start. rotatedNew holds ra2's end and ra3, which
        // fails.
        QVERIFY(writeFile(rotatedOld,
                          start("ra1", "bench-a", "USB 1", "2026-12-05T08:00:00.000Z") +
                              end("ra1", "bench-a", "USB 1", "2026-12-05T08:00:00.000Z", true, "completed") +
                              start("ra2", "bench-a", "USB 2", "2026-12-05T08:30:00.000Z")));
        QVERIFY(
            writeFile(rotatedNew,
                      end("ra2", "bench-a", "USB 2", "2026-12-05T08:30:00.000Z", true, "completed") +
                          start("ra3", "bench-a", "USB 1", "2026-12-05T09:00:00.000Z") +
                          end("ra3", "bench-a", "USB 1", "2026-12-05T09:00:00.000Z", false, "write_failed")));
        // At station B, rb1 starts and never ends, a radio of another region is refused, then rb2
        // completes on the same cable.
        const QByteArray b2 = start("rb1", "bench-b", "USB 3", "2026-12-05T08:10:00.000Z") +
                              refused("bench-b", "USB 3", "2026-12-05T08:15:00.000Z", true, 3) +
                              start("rb2", "bench-b", "USB 3", "2026-12-05T08:20:00.000Z") +
                              end("rb2", "bench-b", "USB 3", "2026-12-05T08:20:00.000Z", true, "completed");
        QVERIFY(writeFile(stationB, b2));
        // The copy has the same bytes, so its records must be recognised as duplicates and not
        // counted twice.
        QVERIFY(writeFile(copyOfB, b2));
    }

    // Every attempt counts once, however the files are given: in any order,
    // one twice, one beside its copy; its start and end in different files
    // make one finished attempt. The attempt left open stays unfinished though
    // the next one on its cable completed.
    void attemptsMatchedAcrossFiles_data() {
        QTest::addColumn<QStringList>("files");
        QTest::newRow("as written") << QStringList{rotatedOld, rotatedNew, stationB};
        QTest::newRow("newest first") << QStringList{stationB, rotatedNew, rotatedOld};
        QTest::newRow("one file twice") << QStringList{rotatedNew, rotatedOld, stationB, rotatedNew};
        QTest::newRow("a file and its copy") << QStringList{copyOfB, rotatedOld, stationB, rotatedNew};
    }

    void attemptsMatchedAcrossFiles() {
        QFETCH(QStringList, files);
        const ProgramRun json = runProgram(QStringList{"log", "--json", "--by", "cable"} + files);
        QCOMPARE(json.status, 0);
        const QJsonObject report = QJsonDocument::fromJson(json.out).object();
        // Across ra1, ra2, ra3, rb1 and rb2 there are 5 attempts: 3 passed, 1 failed, and rb1
        // unfinished. The yield is 3/5 = 0.6, and the one refusal is counted apart.
        QCOMPARE(report.value("attempts").toInt(), 5);
        QCOMPARE(report.value("passed").toInt(), 3);
        QCOMPARE(report.value("failed").toInt(), 1);
        QCOMPARE(report.value("unfinished").toInt(), 1);
        QCOMPARE(report.value("yield").toDouble(), 0.6);
        QCOMPARE(report.value("refused").toInt(), 1);
        // Groups come in cable order, so the third is USB 3.
        const QJsonObject usb3 = report.value("groups").toArray().at(2).toObject();
        QCOMPARE(usb3.value("key").toString(), QStringLiteral("USB 3"));
        QCOMPARE(usb3.value("unfinished").toInt(), 1);
        QCOMPARE(usb3.value("refused_other_region").toInt(), 1);

        const ProgramRun text = runProgram(QStringList{"log"} + files);
        QCOMPARE(text.status, 0);
        QCOMPARE(text.out,
                 QByteArray("5 attempts, 3 passed, 1 failed, 1 unfinished, yield 60.0 %, median 40.0 s; "
                            "1 radio not updated: 1 of another region\n"));

        const ProgramRun csv = runProgram(QStringList{"log", "--csv"} + files);
        QCOMPARE(csv.status, 0);
        // Rows sort by start time, whatever the file order: ra1 08:00, rb1 08:10, rb2 08:20, ra2
        // 08:30, ra3 09:00.
        const QList<QStringList> rows = readCsv(QString::fromUtf8(csv.out));
        // Columns are looked up by header name, so the test does not depend on column order.
        const int attempt = int(rows.first().indexOf("attempt"));
        const int code = int(rows.first().indexOf("outcome_code"));
        const int diagnosis = int(rows.first().indexOf("diagnosis_code"));
        QStringList order;
        for (const QStringList& row : rows.mid(1))
            order.append(row[attempt] + '=' + row[code]);
        QCOMPARE(order, (QStringList{"ra1=completed", "rb1=unfinished", "rb2=completed", "ra2=completed",
                                     "ra3=write_failed"}));
        // rows[2] is rb1, and an unfinished attempt's diagnosis_code is "unfinished".
        QCOMPARE(rows[2][diagnosis], QStringLiteral("unfinished"));
    }

    // Nothing finished: no yield and no median to give. Radios not updated
    // are counted beside the attempts, in their groups.
    void nothingFinishedAndRadiosNotUpdated() {
        const QString path = dir.filePath("nothing-finished.jsonl");
        // One start with no end, plus two refusals on two cables: one of another region and one
        // not an RQ-V5.
        QVERIFY(writeFile(path, start("n1", "bench-c", "USB 4", "2026-12-07T08:00:00.000Z") +
                                    refused("bench-c", "USB 4", "2026-12-07T08:05:00.000Z", true, 3) +
                                    refused("bench-c", "USB 5", "2026-12-07T08:06:00.000Z", false, 4)));
        const ProgramRun text = runProgram({"log", path});
        QCOMPARE(text.status, 0);
        // With no finished attempt, yield and median print as an em dash (U+2014) in the text and
        // as null in JSON.
        QCOMPARE(text.out,
                 QStringLiteral("1 attempt, 0 passed, 0 failed, 1 unfinished, yield \u2014, median "
                                "\u2014; 2 radios not updated: 1 of another region, 1 not an RQ-V5\n")
                     .toUtf8());
        const ProgramRun json = runProgram({"log", "--json", "--by", "diagnosis", path});
        const QJsonObject report = QJsonDocument::fromJson(json.out).object();
        QVERIFY(report.value("yield").isNull());
        QVERIFY(report.value("median_seconds").isNull());
        QCOMPARE(report.value("refused_not_a_radio").toInt(), 1);
        QStringList groups;
        // Each group is written as key:attempts+refused; for example, "other_region:0+1" is the
        // refused radio of another region.
        for (const QJsonValue& g : report.value("groups").toArray())
            groups.append(QStringLiteral("%1:%2+%3")
                              .arg(g["key"].toString())
                              .arg(g["attempts"].toInt())
                              .arg(g["refused"].toInt()));
        // Grouped by diagnosis, the refusals fall under their own codes and the open attempt under
        // "unfinished", and the keys come in alphabetical order.
        QCOMPARE(groups, (QStringList{"answered:0+1", "other_region:0+1", "unfinished:1+0"}));
        // A --since after every record leaves 0 attempts, and the yield is still null.
        const ProgramRun empty = runProgram({"log", "--json", "--since", "2027-01-01", path});
        QCOMPARE(QJsonDocument::fromJson(empty.out).object().value("attempts").toInt(), 0);
        QVERIFY(QJsonDocument::fromJson(empty.out).object().value("yield").isNull());
    }

    // What cannot be read is named with why; with nothing read there is no
    // report and the status is 1; wrong arguments are status 2.
    void badInputRefusedByName_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("report");
        const QString missing = dir.filePath("missing.jsonl");
        const QString binary = dir.filePath("firmware.bin");
        const QString empty = dir.filePath("empty.jsonl");
        QByteArray bytes;
        // 4096 bytes of arithmetic filler that hold no JSON record.
        for (int i = 0; i < 4096; ++i)
            bytes += char((i * 7919) % 251);
        QVERIFY(writeFile(binary, bytes));
        QVERIFY(writeFile(empty, {}));
        // With nothing readable there is no report, and the status is 1.
        QTest::newRow("a directory") << QStringList{dir.path()} << 1
                                     << QStringLiteral("%1 is a directory, not a log").arg(dir.path())
                                     << false;
        // A missing file beside a readable one still gives the report, but the status is 1.
        QTest::newRow("missing beside a good one")
            << QStringList{missing, first} << 1
            << QStringLiteral("cannot read the log %1: No such file or directory").arg(missing) << true;
        QTest::newRow("binary") << QStringList{binary} << 1
                                << QStringLiteral("%1 holds no record of the log").arg(binary) << false;
        QTest::newRow("empty") << QStringList{empty} << 1 << QStringLiteral("the log %1 is empty").arg(empty)
                               << false;
        // An empty file beside a readable one is named on standard error, yet the status stays 0.
        QTest::newRow("empty beside a good one")
            << QStringList{empty, first} << 0 << QStringLiteral("the log %1 is empty").arg(empty) << true;
        // second's cut line is the one skipped; the report still comes, with status 0.
        QTest::newRow("some lines bad")
            << QStringList{first, second} << 0
            << QStringLiteral("%1: 1 line of the log held no record and was skipped").arg(second) << true;
        // Conflicting or misplaced options are argument errors: status 2 and no report.
        QTest::newRow("--csv with --json") << QStringList{"--csv", "--json", first} << 2
                                           << QStringLiteral("--csv, --json and --html: choose one") << false;
        QTest::newRow("--show-sql on files")
            << QStringList{"--show-sql", first} << 2
            << QStringLiteral("--show-sql is for a report on --database") << false;
    }

    void badInputRefusedByName() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, said);
        QFETCH(bool, report);
        const ProgramRun run = runProgram(QStringList{"log"} + arguments);
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(said.toUtf8()), run.err.constData());
        // first alone holds 10 attempts, so the text summary says " attempts, " in the plural
        // whenever a report is printed.
        QCOMPARE(run.out.contains(" attempts, "), report);
    }

    // A day of --since and --until is a local midnight, or with --utc a UTC
    // one, as --by day counts days; so is a time without a zone. Run in New
    // York (UTC-5 in December), where the two differ.
    void daysFollowUtc_data() {
        QTest::addColumn<QStringList>("bounds");
        QTest::addColumn<int>("attempts");
        // The log holds 1 Dec 23:00Z, 2 Dec 02:00Z, 2 Dec 23:00Z and 3 Dec 03:00Z. In New York
        // these are 1 Dec 18:00, 1 Dec 21:00, 2 Dec 18:00 and 2 Dec 22:00. From UTC midnight of 2
        // Dec, the last three count: 3.
        QTest::newRow("since a UTC day") << QStringList{"--since", "2026-12-02", "--utc"} << 3;
        // New York's midnight of 2 Dec is 05:00Z, so only 2 Dec 23:00Z and 3 Dec 03:00Z count: 2.
        QTest::newRow("since a local day") << QStringList{"--since", "2026-12-02"} << 2;
        // Only 1 Dec 23:00Z lies before UTC midnight of 2 Dec: 1.
        QTest::newRow("until a UTC day") << QStringList{"--until", "2026-12-02", "--utc"} << 1;
        // Before 05:00Z on 2 Dec lie 1 Dec 23:00Z and 2 Dec 02:00Z: 2.
        QTest::newRow("until a local day") << QStringList{"--until", "2026-12-02"} << 2;
        // 2 Dec 02:00Z and 23:00Z count. 3 Dec 03:00Z falls after the start of 3 Dec, so the
        // --until day itself is excluded: 2.
        QTest::newRow("a UTC day, both ends")
            << QStringList{"--since", "2026-12-02", "--until", "2026-12-03", "--utc"} << 2;
        QTest::newRow("since a time in UTC") << QStringList{"--since", "2026-12-02T01:00", "--utc"} << 3;
        // 01:00 in New York is 06:00Z, which drops 2 Dec 02:00Z: 2.
        QTest::newRow("since a local time") << QStringList{"--since", "2026-12-02T01:00"} << 2;
        // An explicit Z decides the zone even without --utc; counting from 01:00Z gives 3.
        QTest::newRow("since a time with its zone") << QStringList{"--since", "2026-12-02T01:00:00Z"} << 3;
    }

    void daysFollowUtc() {
        QFETCH(QStringList, bounds);
        QFETCH(int, attempts);
        const QString path = dir.filePath("days.jsonl");
        QByteArray log;
        for (const char* time : {"2026-12-01T23:00:00.000Z", "2026-12-02T02:00:00.000Z",
                                 "2026-12-02T23:00:00.000Z", "2026-12-03T03:00:00.000Z"})
            log += start(time, "bench-a", "USB 1", time) +
                   end(time, "bench-a", "USB 1", time, true, "completed");
        QVERIFY(writeFile(path, log));
        const ProgramRun run =
            runInZone("America/New_York", QStringList{"log", "--json"} + bounds + QStringList{path});
        QCOMPARE(run.status, 0);
        QCOMPARE(QJsonDocument::fromJson(run.out).object().value("attempts").toInt(), attempts);
        // With only a lower UTC bound, the --by day --utc groups on and after 2 Dec must add up to
        // the same 3. Keys are yyyy-mm-dd, so comparing the strings orders them as dates.
        if (bounds.contains("--utc") && !bounds.contains("--until")) {
            // As many as --by day --utc counts on that day and after.
            const ProgramRun days =
                runInZone("America/New_York", {"log", "--json", "--by", "day", "--utc", path});
            int counted = 0;
            for (const QJsonValue& g : QJsonDocument::fromJson(days.out).object().value("groups").toArray())
                counted += g["key"].toString() >= "2026-12-02" ? g["attempts"].toInt() : 0;
            QCOMPARE(counted, 3);
        }
    }

    void byCable() {
        const ProgramRun run = runProgram({"log", "--by", "cable", "--json", first, second});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.err.contains("1 line of the log held no record"), run.err.constData());
        const QJsonObject report = QJsonDocument::fromJson(run.out).object();
        // 5 + 5 + 1 attempts, with 1 + 4 + 1 = 6 passed and 4 failed, all on USB 1. a2-open is
        // unfinished. The yield is 6/11 = 0.5454…, given to four decimals as 0.5455.
        QCOMPARE(report.value("attempts").toInt(), 11);
        QCOMPARE(report.value("passed").toInt(), 6);
        QCOMPARE(report.value("failed").toInt(), 4);
        QCOMPARE(report.value("unfinished").toInt(), 1);
        QCOMPARE(report.value("yield").toDouble(), 0.5455);
        QCOMPARE(report.value("skipped_lines").toInt(), 1);
        const QJsonArray groups = report.value("groups").toArray();
        QCOMPARE(groups.size(), 3);
        const QList<std::tuple<QString, int, int, bool>> expected{
            {"USB 1", 5, 1, true}, {"USB 2", 5, 4, false}, {"USB 3", 1, 1, false}};
        for (int i = 0; i < 3; ++i) {
            const QJsonObject g = groups[i].toObject();
            QCOMPARE(g.value("key").toString(), std::get<0>(expected[i]));
            QCOMPARE(g.value("attempts").toInt(), std::get<1>(expected[i]));
            QCOMPARE(g.value("passed").toInt(), std::get<2>(expected[i]));
            QCOMPARE(g.value("flagged").toBool(), std::get<3>(expected[i]));
        }
        const ProgramRun text = runProgram({"log", "--by", "cable", first, second});
        QVERIFY2(
            text.out.contains("USB 1  5 attempts, 1 passed, 4 failed, 0 unfinished, yield 20.0 %, median "
                              "40.0 s  <- fails far more often than the other cables"),
            text.out.constData());
        QVERIFY2(text.out.contains("USB 3  1 attempt, 1 passed, 0 failed,"), text.out.constData());
    }

    void byDay() {
        const ProgramRun run = runProgram({"log", "--by", "day", "--utc", "--json", first, second});
        QCOMPARE(run.status, 0);
        const QJsonArray groups = QJsonDocument::fromJson(run.out).object().value("groups").toArray();
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups[0].toObject().value("key").toString(), QStringLiteral("2026-12-01"));
        // On 1 December there are three attempts from each of station A's cables plus b3-0, 7 in
        // all. On 2 December there are two on USB 1 plus a2-3 and a2-open on USB 2, 4 in all, with
        // a2-open unfinished.
        QCOMPARE(groups[0].toObject().value("attempts").toInt(), 7);
        QCOMPARE(groups[1].toObject().value("key").toString(), QStringLiteral("2026-12-02"));
        QCOMPARE(groups[1].toObject().value("attempts").toInt(), 4);
        QCOMPARE(groups[1].toObject().value("unfinished").toInt(), 1);
        const ProgramRun since =
            runProgram({"log", "--since", "2026-12-02", "--utc", "--json", first, second});
        // --since 2 Dec in UTC keeps exactly the second day's 4.
        QCOMPARE(QJsonDocument::fromJson(since.out).object().value("attempts").toInt(), 4);
    }

    void csvRowPerAttempt() {
        const ProgramRun run = runProgram({"log", "--csv", first, second});
        QCOMPARE(run.status, 0);
        const QList<QStringList> rows = readCsv(QString::fromUtf8(run.out));
        // A header plus one row for each of the 11 attempts; the cut line yields no row.
        QCOMPARE(rows.size(), 12);
        const QStringList header = rows.first();
        QCOMPARE(header.first(), QStringLiteral("attempt"));
        for (const QStringList& row : rows)
            QCOMPARE(row.size(), header.size());
        const int attempt = int(header.indexOf("attempt"));
        const int code = int(header.indexOf("outcome_code"));
        const int diagnosis = int(header.indexOf("diagnosis"));
        // a1-0 and a2-0 both began at 08:00 on 1 December, and a1-0 is expected first. rows[3] is
        // a1-1, a failed attempt carrying the diagnosis.
        QCOMPARE(rows[1][attempt], QStringLiteral("a1-0")); // merged by the time they began
        QCOMPARE(rows[2][attempt], QStringLiteral("a2-0"));
        QCOMPARE(rows[2][code], QStringLiteral("completed"));
        // a2-open, at 2 Dec 11:00, began last; an attempt without an end shows as unfinished.
        QCOMPARE(rows.last()[attempt], QStringLiteral("a2-open"));
        QCOMPARE(rows.last()[code], QStringLiteral("unfinished"));
        QCOMPARE(rows[3][diagnosis], QStringLiteral("PG chunk D4000: answered NG, 10 attempts"));
    }

    // --follow: each record added to the log is a line a technician reads,
    // also after the log is moved away and made anew (rotation), until Ctrl-C.
    // A second failure in a row on a cable says to try another cable.
    void followPrintsEachRecordAsItComes() {
        // A directory of this slot's own, since its file is renamed during the test.
        QTemporaryDir dir;
        const QString path = dir.filePath("updates.jsonl");
        // Each call opens the file afresh, so after the rename it creates a new file at path.
        const auto append = [&](const QByteArray& records) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            file.write(records);
        };
        // With -n 0 the follower prints nothing that was already in the log, so "old" must never
        // show.
        append(start("old", "bench-1", "ttyUSB0", "2026-12-01T08:00:00.000Z")); // before, -n 0: not printed
        QProcess follow;
        startProgram(follow, {"log", "--follow", "-n", "0", path});
        QVERIFY(follow.waitForStarted(10000));
        QByteArray out;
        // Polls in 100 ms steps for up to 20 s until out holds the given number of complete lines.
        // Returns whether it got there.
        const auto waitForLines = [&](int lines) {
            QDeadlineTimer deadline(20000);
            while (out.count('\n') < lines && !deadline.hasExpired()) {
                follow.waitForReadyRead(100);
                out += follow.readAllStandardOutput();
            }
            return out.count('\n') >= lines;
        };
        // The appends wait for the follower's first standard-error output, so they cannot land
        // before the follower has the file open.
        follow.setReadChannel(QProcess::StandardError);
        QVERIFY(follow.waitForReadyRead(10000)); // "following ...": it has the file open
        follow.setReadChannel(QProcess::StandardOutput);
        append(start("a1", "bench-1", "ttyUSB0", "2026-12-01T09:00:00.000Z"));
        append(end("a1", "bench-1", "ttyUSB0", "2026-12-01T09:00:00.000Z", false, "write_failed"));
        QVERIFY2(waitForLines(2), out.constData());
        // The followed file moves to .1, and the next append creates a new file with the same
        // name, which the follower must pick up.
        QVERIFY(QFile::rename(path, path + ".1"));
        // These ends have no start in the new file and must still print.
        append(end("a2", "bench-1", "ttyUSB0", "2026-12-01T09:05:00.000Z", false, "write_failed"));
        append(end("a3", "bench-1", "ttyUSB1", "2026-12-01T09:06:00.000Z", true, "completed"));
        QVERIFY2(waitForLines(4), out.constData());
        const QList<QByteArray> lines = out.trimmed().split('\n');
        QVERIFY(lines[0].endsWith("ttyUSB0  updating: leave the radio on"));
        // As the station said it: the step from the outcome where the record names none.
        QVERIFY2(
            lines[1].endsWith("ttyUSB0  failed (Write failed.): the radio refused to store its firmware: the "
                              "radio has no working firmware; take it off and put it back to try again"),
            lines[1].constData());
        // a2's failure is the second in a row on ttyUSB0, so its line carries the advice.
        QVERIFY2(lines[2].endsWith("; if it fails again, try another cable"), lines[2].constData());
        QVERIFY(lines[3].endsWith("ttyUSB1  completed in 40.0 s: take it off"));
        QVERIFY(!out.contains("old"));
        ::kill(pid_t(follow.processId()), SIGINT);
        QVERIFY(follow.waitForFinished(10000));
        QCOMPARE(follow.exitCode(), 0);
    }

    // --follow begins, as tail -f does, with the last records already in the
    // log: 10 unless -n says how many.
    void followBeginsWithTheLastRecords_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("shown");
        QTest::newRow("default") << QStringList{} << 10;
        QTest::newRow("-n 3") << QStringList{"-n", "3"} << 3;
        QTest::newRow("--lines=0") << QStringList{"--lines=0"} << 0;
        // The log holds 12 records, so asking for 40 shows all 12.
        QTest::newRow("more than there are") << QStringList{"-n", "40"} << 12;
    }

    void followBeginsWithTheLastRecords() {
        QFETCH(QStringList, options);
        QFETCH(int, shown);
        QTemporaryDir dir;
        const QString path = dir.filePath("updates.jsonl");
        QByteArray records;
        for (int i = 0; i < 12; ++i)
            records += start(qPrintable(QString("a%1").arg(i)), "bench-1",
                             qPrintable(QString("ttyUSB%1").arg(i)), "2026-12-01T09:00:00.000Z");
        QVERIFY(writeFile(path, records));
        QProcess follow;
        startProgram(follow, QStringList{"log", "--follow"} + options + QStringList{path});
        follow.setReadChannel(QProcess::StandardError);
        QVERIFY(follow.waitForReadyRead(10000)); // "following ...": the backlog is out
        ::kill(pid_t(follow.processId()), SIGINT);
        QVERIFY(follow.waitForFinished(10000));
        QCOMPARE(follow.exitCode(), 0);
        // Output ends in a newline, so the split leaves an empty last element; hence size - 1
        // lines.
        const QList<QByteArray> lines = follow.readAllStandardOutput().split('\n');
        QCOMPARE(lines.size() - 1, shown);
        if (shown > 0)
            QVERIFY2(lines[shown - 1].endsWith("ttyUSB11  updating: leave the radio on"), lines[shown - 1]);
        if (shown > 0)
            QVERIFY2(lines[0].contains(QString("ttyUSB%1 ").arg(12 - shown).toUtf8()), lines[0]);
    }

    void followRefusesABadCount_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("negative") << QStringList{"log", "--follow", "-n", "-1"};
        QTest::newRow("no number") << QStringList{"log", "--follow", "-n", "ten"};
        // -n is refused without --follow, also with status 2.
        QTest::newRow("without --follow") << QStringList{"log", "-n", "3"};
    }

    void followRefusesABadCount() {
        QFETCH(QStringList, arguments);
        const ProgramRun run = runProgram(arguments);
        QCOMPARE(run.status, 2);
        // Each refusal names the -n option.
        QVERIFY2(run.err.contains("-n "), run.err.constData());
    }

    // `log --follow FILE | head -1`: once the reader of its output is gone the
    // follower ends, with status 0, whether the line came from what was
    // already in the log or from a record added later.
    void followEndsWhenItsOutputCloses_data() {
        QTest::addColumn<bool>("already");
        QTest::newRow("a record already there") << true;
        QTest::newRow("a record added later") << false;
    }

    void followEndsWhenItsOutputCloses() {
        QFETCH(bool, already);
        QTemporaryDir dir;
        const QString path = dir.filePath("updates.jsonl");
        const QByteArray record = start("a1", "bench-1", "ttyUSB0", "2026-12-01T09:00:00.000Z");
        // In the second row the file starts empty, so its only record arrives after the follower
        // has started.
        QVERIFY(writeFile(path, already ? record : QByteArray()));
        // As a user types it; the shell's status is the follower's.
        QProcess follow;
        follow.setProcessEnvironment(terminalEnvironment());
        // bash gets the program as $0 and the log as $1. PIPESTATUS[0] makes the shell exit with
        // the follower's status rather than head's.
        follow.start("bash", {"-c", R"("$0" log --follow "$1" | head -1; exit "${PIPESTATUS[0]}")",
                              QStringLiteral(RQV5_PROGRAM), path});
        if (!already) {
            // The later append waits for the follower's first standard-error output, which passes
            // through bash.
            follow.setReadChannel(QProcess::StandardError);
            QVERIFY(follow.waitForReadyRead(10000)); // "following ...": the file is open
            follow.setReadChannel(QProcess::StandardOutput);
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            file.write(record);
        }
        // head has its line and is gone; the follower notices and ends.
        QVERIFY(follow.waitForFinished(10000));
        // head passes only the first line, so the output ends with that one line.
        QVERIFY(follow.readAllStandardOutput().endsWith("ttyUSB0  updating: leave the radio on\n"));
        QCOMPARE(follow.exitStatus(), QProcess::NormalExit);
        QCOMPARE(follow.exitCode(), 0);
    }

    // What an operator typed and an image's label come out as typed: in the
    // text and JSON reports and in the page's tables, never read as a
    // pattern with the totals put into it.
    void userTextAsTyped_data() {
        QTest::addColumn<QString>("by");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("table");
        // A spreadsheet formula with %3 inside. Were user text used as a pattern for arg(), %3
        // here, and %1 and %2 in the later rows, would be replaced by totals.
        QTest::newRow("an operator with a formula and %3") << "operator"
                                                           << R"(=HYPERLINK("http://x","%3 click"))"
                                                           << "spring"
                                                           << "Operators";
        QTest::newRow("an image labelled with %1%2") << "image"
                                                     << "kim"
                                                     << "img %1%2"
                                                     << "Images";
        QTest::newRow("an operator of %1 alone") << "operator"
                                                 << "%1"
                                                 << "spring"
                                                 << "Operators";
    }

    void userTextAsTyped() {
        QFETCH(QString, by);
        QFETCH(QString, op);
        QFETCH(QString, label);
        QFETCH(QString, table);
        // key is the group name the typed text should appear under: the operator or the label, by
        // row.
        const QString key = by == "operator" ? op : label;
        const QString path = dir.filePath("typed.jsonl");
        // The typed attempt passes and lee's autumn attempt fails, so the typed key's group has
        // exactly 1 attempt, 1 passed.
        QVERIFY(writeFile(path, attemptBy("t1", op, label, "2026-12-08T08:00:00.000Z", true) +
                                    attemptBy("t2", "lee", "autumn", "2026-12-08T09:00:00.000Z", false)));
        const ProgramRun text = runProgram({"log", "--by", by, path});
        QCOMPARE(text.status, 0);
        // escape() keeps the key's parentheses, quotes and percent signs literal. MultilineOption
        // lets ^ and $ match at each report line.
        const QRegularExpression line(
            QStringLiteral("^%1 +1 attempt, 1 passed, 0 failed, 0 unfinished, yield 100.0 %, median 40.0 s$")
                .arg(QRegularExpression::escape(key)),
            QRegularExpression::MultilineOption);
        QVERIFY2(line.match(QString::fromUtf8(text.out)).hasMatch(), text.out.constData());
        const ProgramRun json = runProgram({"log", "--json", "--by", by, path});
        QStringList keys;
        for (const QJsonValue& g : QJsonDocument::fromJson(json.out).object().value("groups").toArray())
            keys.append(g["key"].toString());
        QVERIFY2(keys.contains(key), json.out.constData());
        const QString page = dir.filePath("typed.html");
        QCOMPARE(runProgram({"log", "--html", page, path}).status, 0);
        QFile html(page);
        QVERIFY(html.open(QIODevice::ReadOnly));
        const QList<QStringList> rows = pageTable(QString::fromUtf8(html.readAll()), table);
        QVERIFY(!rows.isEmpty());
        QStringList shown;
        for (const QStringList& row : rows)
            shown.append(row.join('|'));
        // The cells in order are key, attempts, passed, failed, unfinished, radios not updated,
        // yield and median. The key is compared in HTML-escaped form because pageTable keeps
        // entities.
        QVERIFY2(shown.contains(key.toHtmlEscaped() + "|1|1|0|0|0|100.0 %|40.0 s"),
                 qPrintable(shown.join('\n')));
    }

    // A cell a spreadsheet would run as a formula is written with a single
    // quote before it; other text as it is.
    void csvCellsNeverFormulas_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("cell");
        // A leading =, +, -, @, tab or carriage return gets a single quote in front, while "a=b"
        // and "kim" stay as they are.
        QTest::newRow("=") << R"(=HYPERLINK("http://x","%3 click"))"
                           << R"('=HYPERLINK("http://x","%3 click"))";
        QTest::newRow("+") << "+1+2"
                           << "'+1+2";
        QTest::newRow("-") << "-2+3"
                           << "'-2+3";
        QTest::newRow("@") << "@SUM(A1)"
                           << "'@SUM(A1)";
        QTest::newRow("tab") << "\t=1"
                             << "'\t=1";
        // The CR survives readCsv because only CR LF ends a record there.
        QTest::newRow("carriage return") << "\r=1"
                                         << "'\r=1";
        QTest::newRow("a name") << "kim"
                                << "kim";
        QTest::newRow("= inside") << "a=b"
                                  << "a=b";
    }

    void csvCellsNeverFormulas() {
        QFETCH(QString, op);
        QFETCH(QString, cell);
        const QString path = dir.filePath("formula.jsonl");
        QVERIFY(writeFile(path, attemptBy("f1", op, "spring", "2026-12-08T08:00:00.000Z", true)));
        const ProgramRun csv = runProgram({"log", "--csv", path});
        QCOMPARE(csv.status, 0);
        const QList<QStringList> rows = readCsv(QString::fromUtf8(csv.out));
        QCOMPARE(rows.size(), 2);
        // The operator cell is found by header name.
        QCOMPARE(rows[1][rows[0].indexOf("operator")], cell);
        // The station cell checks that the operator cell did not shift the columns after it.
        QCOMPARE(rows[1][rows[0].indexOf("station")], QStringLiteral("bench-u"));
    }

    // The page's radios not updated are the text report's, in all and by cable.
    void pageNotUpdatedAsText() {
        const QString path = dir.filePath("not-updated.jsonl");
        // USB 1 has one passed attempt and one refusal of another region. USB 2 has no attempt,
        // one radio not an RQ-V5 and one of another region. That makes 3 in all, 2 of them of
        // another region.
        QVERIFY(writeFile(path, attemptBy("n1", "kim", "spring", "2026-12-09T08:00:00.000Z", true) +
                                    refused("bench-u", "USB 1", "2026-12-09T08:05:00.000Z", true, 3) +
                                    refused("bench-u", "USB 2", "2026-12-09T08:06:00.000Z", false, 4) +
                                    refused("bench-u", "USB 2", "2026-12-09T08:07:00.000Z", true, 5)));
        const ProgramRun text = runProgram({"log", path});
        QVERIFY2(text.out.contains("; 3 radios not updated: 2 of another region, 1 not an RQ-V5"), text.out);
        const QString page = dir.filePath("not-updated.html");
        QCOMPARE(runProgram({"log", "--html", page, path}).status, 0);
        QFile html(page);
        QVERIFY(html.open(QIODevice::ReadOnly));
        const QString dom = QString::fromUtf8(html.readAll());
        // The page's total of radios not updated, in its data-total="refused" element.
        QVERIFY(dom.contains("data-total=\"refused\">3<"));
        QStringList cables;
        for (const QStringList& row : pageTable(dom, "Cables"))
            cables.append(row.mid(0, 6).join('|'));
        QCOMPARE(cables, (QStringList{"USB 1|1|1|0|0|1", "USB 2|0|0|0|0|2"}));
    }

    // An attempt with no end whose run is still under way is being updated
    // as the report is made: running, apart from the attempts, in no yield,
    // not unfinished. Its run is under way while it has no run_end and, on
    // this host, its process runs; on another host, while it began minutes ago.
    void runningKeptApart_data() {
        QTest::addColumn<bool>("here");
        QTest::addColumn<bool>("alive");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<int>("minutesAgo");
        QTest::addColumn<int>("running");
        QTest::newRow("this host, its process running") << true << true << false << 1 << 1;
        QTest::newRow("this host, its process gone") << true << false << false << 1 << 0;
        QTest::newRow("this host, its run ended") << true << true << true << 1 << 0;
        QTest::newRow("another host, begun a minute ago") << false << true << false << 1 << 1;
        // On another host only the age decides; an open attempt begun 60 minutes ago is not taken
        // as running.
        QTest::newRow("another host, begun an hour ago") << false << true << false << 60 << 0;
        QTest::newRow("another host, its run ended") << false << true << true << 1 << 0;
    }

    void runningKeptApart() {
        QFETCH(bool, here);
        QFETCH(bool, alive);
        QFETCH(bool, ended);
        QFETCH(int, minutesAgo);
        QFETCH(int, running);
        // The test's own process identity: pid, boot id and start time.
        rqv5::RunProcess process = rqv5::currentProcess();
        if (!alive)
            process.started += 1; // the same pid, begun at another time: another process
        // When here, the run names this host's station, so its process can be checked; otherwise
        // it names a station that is not this host's.
        const QString station = here ? rqv5::stationName() : QStringLiteral("bench-far");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // at(m) is the UTC time m minutes before now, in ISO form with milliseconds.
        const auto at = [&](int minutes) { return now.addSecs(-60 * minutes).toString(Qt::ISODateWithMs); };
        const QString run = QStringLiteral("0c9d0000-0000-4000-8000-000000000001");
        // The run starts 5 minutes before the open attempt, and a completed attempt in the same
        // run follows a minute later.
        QByteArray log = runStart(run, station, process, at(minutesAgo + 5)) +
                         attemptBy("done", "kim", "spring", at(minutesAgo + 4), true, run);
        // attemptBy writes bench-u; replacing it puts both of its records on the run's station.
        log.replace("bench-u", station.toUtf8());
        // The open attempt's start joins the same run and gets no end.
        QJsonObject open =
            QJsonDocument::fromJson(start("open", "", "USB 2", at(minutesAgo).toUtf8())).object();
        open.insert("station", station);
        open.insert("run", run);
        log += QJsonDocument(open).toJson(QJsonDocument::Compact) + "\n";
        // A run_end at now closes the run, so its open attempt cannot be running.
        if (ended)
            log += runEnd(run, at(0));
        const QString path = dir.filePath("running.jsonl");
        QVERIFY(writeFile(path, log));
        const ProgramRun json = runProgram({"log", "--json", "--by", "diagnosis", path});
        QCOMPARE(json.status, 0);
        const QJsonObject report = QJsonDocument::fromJson(json.out).object();
        QCOMPARE(report.value("running").toInt(), running);
        // When running, there is 1 attempt, 0 unfinished, and a yield of 1/1 = 1.0. Otherwise
        // there are 2 attempts, 1 unfinished, and a yield of 1/2 = 0.5.
        QCOMPARE(report.value("unfinished").toInt(), 1 - running);
        QCOMPARE(report.value("attempts").toInt(), 2 - running);
        QCOMPARE(report.value("yield").toDouble(), 1.0 / (2 - running));
        const ProgramRun text = runProgram({"log", path});
        QCOMPARE(text.out.contains("; 1 still running"), running == 1);
        const ProgramRun csv = runProgram({"log", "--csv", path});
        const QList<QStringList> rows = readCsv(QString::fromUtf8(csv.out));
        // The open attempt began last, so its CSV row is last and shows running or unfinished.
        QCOMPARE(rows.last()[rows[0].indexOf("outcome_code")],
                 running ? QStringLiteral("running") : QStringLiteral("unfinished"));
    }
};

// Builds a main with no GUI application, so the slots run without a display.
QTEST_GUILESS_MAIN(CliLogTest)
#include "tst_cli_log.moc"
