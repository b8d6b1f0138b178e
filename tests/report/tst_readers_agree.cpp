// The report's rules as both of its readers apply them: the files' reader
// (report/file_reader.cpp) and the database's (its SQL over what ship loaded).
// Each case is a small log; both readers must come to the same figures, and
// to the figures the case expects: what is still running, the days in a zone
// whose clocks change, rotated files, an attempt closed as unfinished by a
// later run whose real end is read after that, the causes of the attempts
// that did not pass, the image key, the medians, logs of both schemas.
#include "pg_cluster.h"
#include "record/attempt_record.h"
#include "record/run_info.h"
#include "report/database_reader.h"
#include "report/file_reader.h"
#include "ship/ship_run.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>

using namespace rqv5;
using namespace rqv5::test;

namespace {

QString uuid(int group, int n) {
    return QStringLiteral("%1-0000-4000-8000-%2").arg(group, 8, 16, QChar('0')).arg(n, 12, 16, QChar('0'));
}

QDateTime utc(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toUTC();
}

QString timeText(const QDateTime& t) {
    return t.toUTC().toString(Qt::ISODateWithMs);
}

QJsonObject image(const QString& label, const QString& crc32) {
    QJsonObject i{{"crc32", crc32}, {"sha256", "00"}, {"source", "built-in"}};
    if (!label.isNull())
        i.insert("label", label);
    return i;
}

// How an attempt ended: its outcome code, its step and diagnosis when it
// failed, how long it took.
struct Outcome {
    Outcome() = default;
    Outcome(QString outcomeCode, double took, QString failedStep = {}, QString diagnosisCode = {})
        : code(std::move(outcomeCode)), seconds(took), step(std::move(failedStep)),
          diagnosis(std::move(diagnosisCode)) {}
    QString code;
    double seconds = 0;
    QString step;
    QString diagnosis;
};

// One station's log as its runs write it, in schema 2 or in schema 1 (no runs,
// no operator, no image label, no outcome or diagnosis code).
class BenchLog {
public:
    explicit BenchLog(QString station, int schema = 2) : station_(std::move(station)), schema_(schema) {}

    // A run whose process is this test's own (alive), or one that is gone.
    QByteArray runStart(const QString& run, const QDateTime& t, bool alive = false) {
        const RunProcess self = currentProcess();
        const QJsonObject process = alive ? QJsonObject{{"pid", self.pid},
                                                        {"boot_id", self.bootId},
                                                        {"started", QString::number(self.started)}}
                                          : QJsonObject{{"pid", 1}, {"boot_id", "gone"}, {"started", "1"}};
        return line({{"event", "run_start"},
                     {"time", timeText(t)},
                     {"run", run},
                     {"command", "station"},
                     {"station", station_},
                     {"operator", "kim"},
                     {"process", process},
                     {"image", image("spring", "a78b0327")}},
                    run);
    }
    QByteArray runEnd(const QString& run, const QDateTime& t) {
        return line({{"event", "run_end"}, {"time", timeText(t)}, {"run", run}, {"how", "stopped"}}, run);
    }

    QByteArray start(const QString& run, const QString& attempt, const QDateTime& t,
                     const QJsonObject& written = image("spring", "a78b0327"),
                     const QString& slot = QStringLiteral("USB 1.0")) {
        QJsonObject s{{"event", "start"},
                      {"time", timeText(t)},
                      {"attempt", attempt},
                      {"station", station_},
                      {"slot", slot},
                      {"device", "/dev/ttyUSB0"},
                      {"adapter", QJsonValue()},
                      {"image", written},
                      {"boot_block", false},
                      {"baud", 57600},
                      {"program_version", "5.0.0"}};
        if (schema_ == 1) {
            QJsonObject old = written;
            old.remove("label");
            s.insert("image", old);
        } else {
            s.insert("operator", "kim");
        }
        starts_.insert(attempt, s);
        return line(s, run);
    }

    // The end of `attempt` begun by start(), `seconds` after it.
    QByteArray end(const QString& run, const QString& attempt, const Outcome& o) {
        QJsonObject e = starts_.value(attempt);
        const QDateTime begun = QDateTime::fromString(e.value("time").toString(), Qt::ISODateWithMs);
        const bool passed = o.code == QLatin1String("completed");
        e.insert("event", "end");
        e.insert("time", timeText(begun.addMSecs(qint64(o.seconds * 1000))));
        e.insert("started", timeText(begun));
        e.insert("outcome", passed ? "Completed." : "Failed.");
        e.insert("passed", passed);
        e.insert("failed_step", o.step.isEmpty() ? QJsonValue() : QJsonValue(o.step));
        e.insert("diagnosis", passed ? "" : "what went wrong");
        e.insert("seconds", o.seconds);
        e.insert("packets_sent", 1024);
        if (schema_ == 1) {
            e.insert("attempts_repeated", 2);
        } else {
            e.insert("outcome_code", o.code);
            e.insert("diagnosis_code", o.diagnosis.isEmpty() ? QJsonValue() : QJsonValue(o.diagnosis));
            e.insert("packets_repeated", 2);
        }
        return line(e, run);
    }

    // The end a later run `closer` writes, at `t`, for an attempt it found open.
    QByteArray unfinishedEnd(const QString& closer, const QString& attempt, const QDateTime& t) {
        QJsonObject e = starts_.value(attempt);
        const QDateTime begun = QDateTime::fromString(e.value("time").toString(), Qt::ISODateWithMs);
        if (const QString began = runs_.value(attempt); !began.isEmpty())
            e.insert("started_run", began);
        e.insert("event", "end");
        e.insert("time", timeText(t));
        e.insert("started", timeText(begun));
        e.insert("outcome", "Unfinished.");
        e.insert("outcome_code", "unfinished");
        e.insert("passed", false);
        e.insert("failed_step", QJsonValue());
        e.insert("diagnosis", "the program stopped before this update ended");
        e.insert("diagnosis_code", "unfinished");
        e.insert("seconds", double(begun.msecsTo(t)) / 1000);
        e.insert("packets_sent", 0);
        e.insert("packets_repeated", 0);
        QJsonObject written = e;
        written.insert("schema", 2);
        written.insert("run", closer);
        written.insert("seq", ++seqs_[closer]);
        return QJsonDocument(written).toJson(QJsonDocument::Compact) + "\n";
    }

private:
    QByteArray line(QJsonObject record, const QString& run) {
        record.insert("schema", schema_);
        if (schema_ == 2) {
            record.insert("run", run);
            record.insert("seq", ++seqs_[run]);
            if (record.contains("attempt"))
                runs_.insert(record.value("attempt").toString(), run);
        }
        return QJsonDocument(record).toJson(QJsonDocument::Compact) + "\n";
    }

    QString station_;
    int schema_;
    QHash<QString, int> seqs_;
    QHash<QString, QString> runs_; // attempt -> the run that began it
    QHash<QString, QJsonObject> starts_;
};

// A log that begins and ends a run around attempts begun at `times`, each
// ended by its outcome; an attempt without one is left open.
QByteArray attemptsLog(BenchLog& log, const QString& run, const QList<QDateTime>& times,
                       const QList<Outcome>& outcomes, int group = 1, const QList<QJsonObject>& images = {}) {
    QByteArray bytes = log.runStart(run, times.first().addSecs(-60));
    for (int i = 0; i < times.size(); ++i) {
        const QString id = uuid(group, i);
        bytes += log.start(run, id, times[i], images.value(i, image("spring", "a78b0327")));
        if (i < outcomes.size() && !outcomes[i].code.isEmpty())
            bytes += log.end(run, id, outcomes[i]);
    }
    return bytes + log.runEnd(run, times.last().addSecs(3600));
}

QString totalsLine(const QString& kind, const AttemptTotals& t) {
    return QStringLiteral("%1%2: %3 attempts, %4 passed, %5 failed, %6 unfinished, %7 running, median %8")
        .arg(kind, t.key.isEmpty() ? QString() : QStringLiteral(" ") + t.key)
        .arg(t.attempts)
        .arg(t.passed)
        .arg(t.failed)
        .arg(t.unfinished)
        .arg(t.running)
        .arg(t.medianSeconds ? QString::number(*t.medianSeconds) : QStringLiteral("none"));
}

// What a report came to, a line each: all attempts, each day, image and
// station, each cause.
QStringList figuresOf(const Report& report) {
    QStringList lines{totalsLine(QStringLiteral("all"), report.all)};
    for (const AttemptTotals& t : report.days)
        lines << totalsLine(QStringLiteral("day"), t);
    for (const AttemptTotals& t : report.images)
        lines << totalsLine(QStringLiteral("image"), t);
    for (const AttemptTotals& t : report.stations)
        lines << totalsLine(QStringLiteral("station"), t);
    for (const FailureCause& c : report.causes)
        lines << QStringLiteral("cause %1/%2: %3").arg(c.code, c.step).arg(c.count);
    return lines;
}

// Each attempt as the CSV has it: its id, how it ended, how long it took.
QStringList attemptsOf(const Report& report) {
    QStringList lines;
    for (const AttemptRow& row : report.records)
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(row.start.attempt, row.running ? QStringLiteral("running")
                                             : row.end   ? row.end->outcomeCode
                                                         : QStringLiteral("open"))
                     .arg(row.end ? row.end->seconds : -1)
                     .arg(row.unfinished() ? QStringLiteral("unfinished") : QStringLiteral("-"));
    return lines;
}

// The lines of a log as another tool may write them, a space after each
// brace and colon: read in full rather than quickly.
QByteArray spaced(const QByteArray& log) {
    QByteArray out = log;
    return out.replace("{\"", "{ \"").replace("\":", "\": ");
}

// The lines of `figures` of the kinds `expected` names (its lines' first words).
QStringList ofKinds(const QStringList& figures, const QStringList& expected) {
    QSet<QString> kinds;
    for (const QString& line : expected)
        kinds.insert(line.section(QRegularExpression(QStringLiteral("[ :]")), 0, 0));
    QStringList kept;
    for (const QString& line : figures)
        if (kinds.contains(line.section(QRegularExpression(QStringLiteral("[ :]")), 0, 0)))
            kept << line;
    return kept;
}

// Local time as `zone` has it, for the rest of a test function.
class InZone {
public:
    explicit InZone(const QByteArray& zone) : before_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        ::tzset();
    }
    ~InZone() {
        if (had_)
            qputenv("TZ", before_);
        else
            qunsetenv("TZ");
        ::tzset();
    }
    InZone(const InZone&) = delete;
    InZone& operator=(const InZone&) = delete;

private:
    QByteArray before_;
    bool had_;
};

const Outcome Passed44{"completed", 44};

} // namespace

class ReadersAgreeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PgCluster> cluster;

private slots:
    void initTestCase() { cluster = std::make_unique<PgCluster>(); }

    void figures_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QList<QByteArray>>("files"); // in the order they are read
        QTest::addColumn<QStringList>("expected");

        const QString run = uuid(100, 1);
        const QString later = uuid(100, 2);
        const QDateTime t0 = utc("2026-12-01T10:00:00.000Z");
        const QStringList allPassed{
            "all: 1 attempts, 1 passed, 0 failed, 0 unfinished, 0 running, median 44"};

        // Medians: of the attempts that ended, passed or failed; an
        // unfinished one has no duration of its own.
        {
            BenchLog log("bench-1");
            QTest::newRow("median of an odd count")
                << QByteArray("UTC")
                << QList<QByteArray>{attemptsLog(log, run,
                                                 {t0, t0.addSecs(600), t0.addSecs(1200), t0.addSecs(1800)},
                                                 {{"completed", 50},
                                                  {"write_failed", 40, "write", "refused_packet"},
                                                  {"completed", 44.5}})}
                << QStringList{"all: 4 attempts, 2 passed, 1 failed, 1 unfinished, 0 running, median 44.5"};
        }
        {
            BenchLog log("bench-1");
            QTest::newRow("median of an even count")
                << QByteArray("UTC")
                << QList<QByteArray>{attemptsLog(log, run,
                                                 {t0, t0.addSecs(600), t0.addSecs(1200), t0.addSecs(1800)},
                                                 {{"completed", 61},
                                                  {"completed", 40},
                                                  {"connect_failed", 44, "connect", "echo_only"},
                                                  {"completed", 50.25}})}
                << QStringList{"all: 4 attempts, 3 passed, 1 failed, 0 unfinished, 0 running, median 47.125"};
        }
        {
            BenchLog log("bench-1");
            QTest::newRow("no attempt ended: no median")
                << QByteArray("UTC") << QList<QByteArray>{attemptsLog(log, run, {t0, t0.addSecs(60)}, {})}
                << QStringList{"all: 2 attempts, 0 passed, 0 failed, 2 unfinished, 0 running, median none",
                               "cause unfinished/: 2"};
        }

        // An attempt a later run closed as unfinished that has its own end
        // too takes its own end, whichever is read first.
        {
            BenchLog log("bench-1");
            const QString id = uuid(1, 0);
            QByteArray start = log.runStart(run, t0.addSecs(-60));
            start += log.start(run, id, t0);
            const QByteArray real = log.end(run, id, Passed44);
            // A later run closes it, as if it were left open.
            QByteArray closed = log.runStart(later, t0.addSecs(7200));
            closed += log.unfinishedEnd(later, id, t0.addSecs(7200));
            QTest::newRow("unfinished end, then the real end, in one file")
                << QByteArray("UTC") << QList<QByteArray>{start + closed + real} << allPassed;
            QTest::newRow("real end, then the unfinished end, in one file")
                << QByteArray("UTC") << QList<QByteArray>{start + real + closed} << allPassed;
            QTest::newRow("unfinished end read first, the real end in a later file")
                << QByteArray("UTC") << QList<QByteArray>{start + closed, start + real} << allPassed;
            QTest::newRow("unfinished end, then the real end, lines read in full")
                << QByteArray("UTC") << QList<QByteArray>{spaced(start + closed + real)} << allPassed;
            QTest::newRow("unfinished end read first, the real end in a later file, read in full")
                << QByteArray("UTC") << QList<QByteArray>{spaced(start + closed), spaced(start + real)}
                << allPassed;
            QTest::newRow("real end read first, the unfinished end in a later file")
                << QByteArray("UTC") << QList<QByteArray>{start + real, start + closed} << allPassed;
            QTest::newRow("only the unfinished end, its start rotated away")
                << QByteArray("UTC") << QList<QByteArray>{closed}
                << QStringList{"all: 1 attempts, 0 passed, 0 failed, 1 unfinished, 0 running, median none",
                               "cause unfinished/: 1"};
            QTest::newRow("the unfinished end alone, then the real end alone")
                << QByteArray("UTC") << QList<QByteArray>{closed, log.runStart(run, t0) + real} << allPassed;
        }

        // Rotated: a run's start in the older file, its ends in the newer, in
        // either order of the files.
        {
            BenchLog log("bench-1");
            const QByteArray whole = attemptsLog(
                log, run, {t0, t0.addSecs(600), t0.addSecs(1200)},
                {{"completed", 44}, {"erase_failed", 30, "erase", "timed_out"}, {"completed", 46}});
            const qsizetype middle = whole.indexOf("\"event\":\"end\"");
            const qsizetype cut = whole.lastIndexOf('\n', middle) + 1;
            const QStringList figures{
                "all: 3 attempts, 2 passed, 1 failed, 0 unfinished, 0 running, median 44",
                "cause timed_out/erase: 1"};
            QTest::newRow("rotated, the older file first")
                << QByteArray("UTC") << QList<QByteArray>{whole.first(cut), whole.mid(cut)} << figures;
            QTest::newRow("rotated, the newer file first")
                << QByteArray("UTC") << QList<QByteArray>{whole.mid(cut), whole.first(cut)} << figures;
        }

        // Causes: each failed attempt by its diagnosis and step, most
        // frequent first; one with no diagnosis code as unknown.
        {
            BenchLog log("bench-1");
            QTest::newRow("causes")
                << QByteArray("UTC")
                << QList<QByteArray>{attemptsLog(
                       log, run, {t0, t0.addSecs(60), t0.addSecs(120), t0.addSecs(180), t0.addSecs(240)},
                       {{"write_failed", 10, "write", "refused_packet"},
                        {"write_failed", 20, "write", "refused_packet"},
                        {"connect_failed", 30, "connect", "echo_only"},
                        {"end_failed", 40, "end", ""},
                        {"completed", 50}})}
                << QStringList{"all: 5 attempts, 1 passed, 4 failed, 0 unfinished, 0 running, median 30",
                               "cause refused_packet/write: 2", "cause echo_only/connect: 1",
                               "cause unknown/end: 1"};
        }

        // The image: its label, else its CRC-32 as eight small hex digits.
        {
            BenchLog log("bench-1");
            QTest::newRow("image key")
                << QByteArray("UTC")
                << QList<QByteArray>{attemptsLog(log, run, {t0, t0.addSecs(60), t0.addSecs(120)},
                                                 {Passed44, Passed44, Passed44}, 1,
                                                 {image("spring <5.0>", "a78b0327"), image("", "0B0C0D0E"),
                                                  image(QString(), "00c0ffee")})}
                << QStringList{
                       "image 00c0ffee: 1 attempts, 1 passed, 0 failed, 0 unfinished, 0 running, median 44",
                       "image 0b0c0d0e: 1 attempts, 1 passed, 0 failed, 0 unfinished, 0 running, median 44",
                       "image spring <5.0>: 1 attempts, 1 passed, 0 failed, 0 unfinished, 0 running, median "
                       "44"};
        }

        // Schema 1 (no label: the CRC-32; no diagnosis code: unknown) beside
        // schema 2, in one file and one report.
        {
            BenchLog old("bench-1", 1);
            BenchLog now("bench-1");
            // One record after the other: each end repeats its start.
            QByteArray bytes = old.start(QString(), uuid(1, 0), t0);
            bytes += old.end(QString(), uuid(1, 0), {"completed", 40});
            bytes += old.start(QString(), uuid(1, 1), t0.addSecs(60));
            bytes += old.end(QString(), uuid(1, 1), {"write_failed", 20, "write", ""});
            bytes += old.start(QString(), uuid(1, 2), t0.addSecs(120));
            bytes += attemptsLog(now, run, {t0.addSecs(3600)}, {{"completed", 48}}, 2);
            QTest::newRow("schema 1 beside schema 2")
                << QByteArray("UTC") << QList<QByteArray>{bytes}
                << QStringList{
                       "all: 4 attempts, 2 passed, 1 failed, 1 unfinished, 0 running, median 40",
                       "image a78b0327: 3 attempts, 1 passed, 1 failed, 1 unfinished, 0 running, median 30",
                       "image spring: 1 attempts, 1 passed, 0 failed, 0 unfinished, 0 running, median 48",
                       "cause unfinished/: 1", "cause unknown/write: 1"};
        }

        // Days in Berlin when its clocks go forward (2026-03-29 01:00 UTC)
        // and back (2026-10-25 01:00 UTC): an attempt belongs to the local
        // day it began on.
        {
            BenchLog log("bench-1");
            QTest::newRow("days when Berlin's clocks go forward")
                << QByteArray("Europe/Berlin")
                << QList<QByteArray>{attemptsLog(
                       log, run,
                       {utc("2026-03-28T22:59:59.999Z"), utc("2026-03-28T23:00:00.000Z"),
                        utc("2026-03-29T21:59:59.999Z"), utc("2026-03-29T22:00:00.000Z")},
                       {Passed44, Passed44, {"completed", 46}, Passed44})}
                << QStringList{
                       "day 2026-03-28: 1 attempts, 1 passed, 0 failed, 0 unfinished, 0 running, median 44",
                       "day 2026-03-29: 2 attempts, 2 passed, 0 failed, 0 unfinished, 0 running, median 45",
                       "day 2026-03-30: 1 attempts, 1 passed, 0 failed, 0 unfinished, 0 running, median 44"};
        }
        {
            BenchLog log("bench-1");
            QTest::newRow("days when Berlin's clocks go back")
                << QByteArray("Europe/Berlin")
                << QList<QByteArray>{attemptsLog(
                       log, run,
                       {utc("2026-10-24T21:59:59.999Z"), utc("2026-10-24T22:00:00.000Z"),
                        utc("2026-10-25T00:30:00.000Z"), utc("2026-10-25T01:30:00.000Z"),
                        utc("2026-10-25T22:59:59.999Z"), utc("2026-10-25T23:00:00.000Z")},
                       {Passed44,
                        Passed44,
                        Passed44,
                        Passed44,
                        {"write_failed", 10, "write", "timed_out"},
                        Passed44})}
                << QStringList{
                       "day 2026-10-24: 1 attempts, 1 passed, 0 failed, 0 unfinished, 0 running, median 44",
                       "day 2026-10-25: 4 attempts, 3 passed, 1 failed, 0 unfinished, 0 running, median 44",
                       "day 2026-10-26: 1 attempts, 1 passed, 0 failed, 0 unfinished, 0 running, median 44"};
        }

        // Still running: an open attempt of a run with no run_end, on this
        // host while its process lives, on another host while it is recent.
        // Gone otherwise: unfinished.
        {
            const QDateTime now = QDateTime::currentDateTimeUtc();
            const QString host = stationName();
            BenchLog here(host);
            BenchLog there("bench-far-away");
            const QString live = uuid(101, 1), dead = uuid(101, 2), ended = uuid(101, 3);
            const QString recent = uuid(102, 1), old = uuid(102, 2);
            // Here: a run whose process lives (an attempt begun long ago and
            // one just now), a run whose process is gone, a run that ended.
            QByteArray hereBytes = here.runStart(live, now.addSecs(-7200), true);
            hereBytes += here.start(live, uuid(1, 0), now.addSecs(-7000));
            hereBytes += here.start(live, uuid(1, 1), now.addSecs(-60));
            hereBytes += here.runStart(dead, now.addSecs(-600));
            hereBytes += here.start(dead, uuid(1, 2), now.addSecs(-300));
            hereBytes += here.runStart(ended, now.addSecs(-600), true);
            hereBytes += here.start(ended, uuid(1, 3), now.addSecs(-500));
            hereBytes += here.runEnd(ended, now.addSecs(-400));
            // There: attempts begun within the window, and one long before it.
            QByteArray thereBytes = there.runStart(recent, now.addSecs(-120));
            thereBytes += there.start(recent, uuid(2, 0), now.addSecs(-60));
            thereBytes += there.runStart(old, now.addSecs(-7200));
            thereBytes += there.start(old, uuid(2, 1), now.addSecs(-7000));
            thereBytes += there.start(old, uuid(2, 2), now.addSecs(-60));
            QStringList stations{
                QStringLiteral(
                    "station %1: 2 attempts, 0 passed, 0 failed, 2 unfinished, 2 running, median none")
                    .arg(host),
                "station bench-far-away: 1 attempts, 0 passed, 0 failed, 1 unfinished, 2 running, median "
                "none"};
            if (host > QLatin1String("bench-far-away"))
                std::swap(stations[0], stations[1]);
            QTest::newRow("still running, here and on another host")
                << QByteArray("UTC") << QList<QByteArray>{hereBytes, thereBytes}
                << QStringList{"all: 3 attempts, 0 passed, 0 failed, 3 unfinished, 4 running, median none"} +
                       stations + QStringList{"cause unfinished/: 3"};
        }
    }

    void figures() {
        QFETCH(QByteArray, zone);
        QFETCH(QList<QByteArray>, files);
        QFETCH(QStringList, expected);
        RQV5_REQUIRE_PG(*cluster);
        QTemporaryDir dir;
        QStringList paths;
        for (const QByteArray& bytes : files) {
            paths << dir.filePath(QStringLiteral("updates-%1.jsonl").arg(paths.size()));
            QFile file(paths.last());
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        }
        QVERIFY2(cluster->reset(), qPrintable(cluster->error()));
        QStringList said;
        QVERIFY2(ship::loadRecords(cluster->conninfo(), paths, [&](const QString& s) { said << s; }),
                 qPrintable(said.join('\n')));

        const InZone local(zone);
        ReportRequest request;
        request.format = ReportFormat::Html;
        const Report fromFiles =
            reportFromRows(readAttemptRows(paths, {}, {}, rowDetailFor(request)), request);
        QVERIFY2(fromFiles.errors.isEmpty(), qPrintable(fromFiles.errors.join('\n')));
        QCOMPARE(fromFiles.skippedLines, 0);
        QString error;
        const std::optional<Report> fromDatabase = reportFromDatabase(cluster->conninfo(), request, error);
        QVERIFY2(fromDatabase, qPrintable(error));

        const QStringList fileFigures = figuresOf(fromFiles);
        const QStringList database = figuresOf(*fromDatabase);
        QCOMPARE(ofKinds(fileFigures, expected), expected);
        QCOMPARE(ofKinds(database, expected), expected);
        QCOMPARE(database, fileFigures);

        // Attempt by attempt, as the CSV lists them.
        request.format = ReportFormat::Csv;
        const Report csvFromFiles =
            reportFromRows(readAttemptRows(paths, {}, {}, rowDetailFor(request)), request);
        const std::optional<Report> csvFromDatabase = reportFromDatabase(cluster->conninfo(), request, error);
        QVERIFY2(csvFromDatabase, qPrintable(error));
        QCOMPARE(attemptsOf(*csvFromDatabase), attemptsOf(csvFromFiles));
        QCOMPARE(csvFromFiles.records.size(), fromFiles.all.attempts + fromFiles.all.running);
    }
};

QTEST_GUILESS_MAIN(ReadersAgreeTest)
#include "tst_readers_agree.moc"
