// `rqv5flash log`: two stations' logs merged, counted by cable and by day,
// and every attempt as a CSV row that a CSV reader reads back.
#include "cli_program.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace rqv5::test;

namespace {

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
    QJsonObject record = QJsonDocument::fromJson(start(attempt, station, slot, started)).object();
    record.insert("event", "end");
    record.insert("time",
                  QDateTime::fromString(started, Qt::ISODateWithMs).addSecs(40).toString(Qt::ISODateWithMs));
    record.insert("started", started);
    record.insert("outcome", passed ? "Completed." : "Write failed.");
    record.insert("outcome_code", code);
    record.insert("passed", passed);
    record.insert("diagnosis", diagnosis);
    record.insert("diagnosis_code", passed ? QJsonValue() : QJsonValue("refused_packet"));
    record.insert("seconds", 40.0);
    return QJsonDocument(record).toJson(QJsonDocument::Compact) + "\n";
}

// RFC 4180: fields separated by commas, quoted when they hold a comma, a
// quote or a line break, a quote inside doubled; records end in CR LF.
QList<QStringList> readCsv(const QString& text) {
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += '"', ++i;
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row << field, field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            row << field, field.clear();
            rows << row, row.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

} // namespace

class CliLogTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString first;
    QString second;

private slots:
    void initTestCase() {
        // Station A: cable 1 fails often, cable 2 does not; one attempt left
        // open. Station B: a schema-1 log with a line cut short.
        first = dir.filePath("a.jsonl");
        second = dir.filePath("b.jsonl");
        QByteArray a;
        const char* times[] = {"2026-12-01T08:00:00.000Z", "2026-12-01T09:00:00.000Z",
                               "2026-12-01T10:00:00.000Z", "2026-12-02T08:00:00.000Z",
                               "2026-12-02T09:00:00.000Z"};
        for (int i = 0; i < 5; ++i) {
            const QByteArray id = "a1-" + QByteArray::number(i);
            a += start(id, "bench-a", "USB 1", times[i]);
            a += end(id, "bench-a", "USB 1", times[i], i == 0, i == 0 ? "completed" : "write_failed",
                     "PG chunk D4000: answered NG, 10 attempts");
        }
        for (int i = 0; i < 4; ++i) {
            const QByteArray id = "a2-" + QByteArray::number(i);
            a += start(id, "bench-a", "USB 2", times[i]) +
                 end(id, "bench-a", "USB 2", times[i], true, "completed");
        }
        a += start("a2-open", "bench-a", "USB 2", "2026-12-02T11:00:00.000Z");
        QByteArray b = start("b3-0", "bench-b", "USB 3", "2026-12-01T12:00:00.000Z");
        b += end("b3-0", "bench-b", "USB 3", "2026-12-01T12:00:00.000Z", true, "completed");
        b.replace("\"schema\":2", "\"schema\":1");
        b += start("b3-1", "bench-b", "USB 3", "2026-12-02T12:00:00.000Z").first(60) + "\n";
        QFile fa(first), fb(second);
        QVERIFY(fa.open(QIODevice::WriteOnly) && fa.write(a) == a.size());
        QVERIFY(fb.open(QIODevice::WriteOnly) && fb.write(b) == b.size());
    }

    void byCable() {
        const ProgramRun run = runProgram({"log", "--by", "cable", "--json", first, second});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.err.contains("1 line of the log held no record"), run.err.constData());
        const QJsonObject report = QJsonDocument::fromJson(run.out).object();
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
        QCOMPARE(groups[0].toObject().value("attempts").toInt(), 7);
        QCOMPARE(groups[1].toObject().value("key").toString(), QStringLiteral("2026-12-02"));
        QCOMPARE(groups[1].toObject().value("attempts").toInt(), 4);
        QCOMPARE(groups[1].toObject().value("unfinished").toInt(), 1);
        const ProgramRun since =
            runProgram({"log", "--since", "2026-12-02", "--utc", "--json", first, second});
        QCOMPARE(QJsonDocument::fromJson(since.out).object().value("attempts").toInt(), 4);
    }

    void csvRowPerAttempt() {
        const ProgramRun run = runProgram({"log", "--csv", first, second});
        QCOMPARE(run.status, 0);
        const QList<QStringList> rows = readCsv(QString::fromUtf8(run.out));
        QCOMPARE(rows.size(), 12);
        const QStringList header = rows.first();
        QCOMPARE(header.first(), QStringLiteral("attempt"));
        for (const QStringList& row : rows)
            QCOMPARE(row.size(), header.size());
        const int attempt = int(header.indexOf("attempt"));
        const int code = int(header.indexOf("outcome_code"));
        const int diagnosis = int(header.indexOf("diagnosis"));
        QCOMPARE(rows[1][attempt], QStringLiteral("a1-0")); // merged by the time they began
        QCOMPARE(rows[2][attempt], QStringLiteral("a2-0"));
        QCOMPARE(rows[2][code], QStringLiteral("completed"));
        QCOMPARE(rows.last()[attempt], QStringLiteral("a2-open"));
        QCOMPARE(rows.last()[code], QStringLiteral("unfinished"));
        QCOMPARE(rows[3][diagnosis], QStringLiteral("PG chunk D4000: answered NG, 10 attempts"));
    }
};

QTEST_GUILESS_MAIN(CliLogTest)
#include "tst_cli_log.moc"
