// Shipping to PostgreSQL, against a real server in a throwaway cluster
// (scripts/pg-cluster, fsync on as a real server runs):
// - throughput: a year of one busy bench (365,000 attempts, 730,000 records,
//   as bench_log_scan writes it) shipped with `ship --once`, in records a second;
// - latency: the time from a record appended to the log to the record in the
//   database, with `rqv5flash ship` following the log (median and worst of 60,
//   goal under 2 s).
#include "db/pg_connection.h"
#include "bench_cluster.h"
#include "process_usage.h"
#include "record/attempt_log.h"
#include "ship/ship_run.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace rqv5;

namespace {

// A year at 1000 attempts a day: writeYear takes the day from n / PerDay and the start within the
// day from n % PerDay × 46 s, so attempt 1999 starts on day 1 at 07:00 plus 999 × 46 s = 45,954 s.
constexpr int Attempts = 365'000;
constexpr int PerDay = 1000;

// Builds a UUID-shaped id from n as eight zero-padded hex digits, with kind as the last character;
// idOf(255, 'a') gives "000000ff-0000-4000-8000-00000000000a".
QByteArray idOf(int n, char kind) {
    return QStringLiteral("%1-0000-4000-8000-00000000000%2")
        .arg(n, 8, 16, QLatin1Char('0'))
        .arg(kind)
        .toLatin1();
}

// Carries idOf(0, 'a') as its attempt, which writeYear treats as the placeholder it swaps for each
// attempt's own id.
AttemptStart startOf(const QDateTime& time) {
    AttemptStart s;
    s.attempt = QString::fromLatin1(idOf(0, 'a'));
    s.run = QStringLiteral("6b1f4d3e-0c2a-4f5e-9a8b-7c6d5e4f3a2b");
    s.operatorName = QStringLiteral("kim");
    s.time = time;
    s.station = QStringLiteral("bench-2");
    s.slot = QStringLiteral("USB 1.4.3");
    s.device = QStringLiteral("/dev/ttyUSB2");
    s.adapter = AdapterInfo{QStringLiteral("0403:6001"), QStringLiteral("A10K3ZQ2"), {}};
    s.image = {QStringLiteral("built-in"), 0xa78b0327, QByteArray(32, '\x5a'), {}};
    s.programVersion = QStringLiteral("5.0.0");
    return s;
}

// Ends 46 s after the start, the same spacing writeYear gives the attempts, and returns the
// serialized line rather than the record.
QByteArray endOf(const AttemptStart& start) {
    AttemptEnd e;
    e.start = start;
    e.time = start.time.addSecs(46);
    e.outcome = QStringLiteral("Completed.");
    e.outcomeCode = QStringLiteral("completed");
    e.passed = true;
    e.seconds = 46.25;
    e.packetsSent = 252;
    return recordLine(endRecord(e));
}

// A start and an end line per attempt, the id and the times put into templates.
qint64 writeYear(const QString& path) {
    // Returns -1 when the file cannot be opened; throughput then prints a negative size.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    const QDateTime first =
        QDateTime::fromString(QStringLiteral("2026-06-01T07:00:00.000Z"), Qt::ISODateWithMs);
    const AttemptStart start = startOf(first);
    // Each record is serialized once, and every attempt's lines are made by text replacement.
    const QByteArray startTemplate = recordLine(startRecord(start));
    const QByteArray endTemplate = endOf(start);
    const QByteArray placeholder = idOf(0, 'a');
    const QByteArray startedAt = recordTimeText(first).toLatin1();
    const QByteArray endedAt = recordTimeText(first.addSecs(46)).toLatin1();
    QByteArray block;
    for (int n = 0; n < Attempts; ++n) {
        const QByteArray id = idOf(n, 'a');
        const QDateTime time = first.addDays(n / PerDay).addSecs(qint64(n % PerDay) * 46);
        const QByteArray started = recordTimeText(time).toLatin1();
        block += QByteArray(startTemplate).replace(placeholder, id).replace(startedAt, started);
        // endedAt is replaced before startedAt on purpose: for n = 1 the new start text equals the
        // template's end text (first + 46 s). Swapping the start first would leave two copies of
        // that text, and the end replacement would then overwrite both.
        block += QByteArray(endTemplate)
                     .replace(placeholder, id)
                     .replace(endedAt, recordTimeText(time.addSecs(46)).toLatin1())
                     .replace(startedAt, started);
        // Flushes once the buffer passes 1 MiB, so memory stays bounded instead of holding the
        // whole year of lines.
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
    return file.size();
}


// Times only ship::loadRecords, not the writing of the log. The rate is 730,000 records divided by
// wall seconds.
void throughput(const QString& conninfo, const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("year.jsonl"));
    const qint64 size = writeYear(path);
    std::printf("log: a year of one bench, %d attempts, %d records, %.0f MB\n", Attempts, 2 * Attempts,
                double(size) / 1e6);
    const double wall = bench::wallSeconds();
    const double cpu = bench::cpuSeconds();
    const bool all =
        ship::loadRecords(conninfo, {path}, [](const QString& s) { std::printf("  %s\n", qPrintable(s)); });
    const double seconds = bench::wallSeconds() - wall;
    std::printf("throughput: %.1f s wall, %.1f s CPU of ship (%s): %.0f records/s\n", seconds,
                bench::cpuSeconds() - cpu, all ? "every record landed" : "NOT every record landed",
                2 * Attempts / seconds);
}

// Appends one record at a time to a log `rqv5flash ship` follows and waits
// for it in the database.
void latency(const QString& conninfo, const QTemporaryDir& dir) {
    // Creates the log empty before the shipper starts, so it has a file to follow from its start.
    const QString path = dir.filePath(QStringLiteral("live.jsonl"));
    if (QFile empty(path); !empty.open(QIODevice::WriteOnly))
        return;
    QProcess shipper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Puts the shipper's state under the throwaway directory.
    env.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
    shipper.setProcessEnvironment(env);
    shipper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    shipper.start(QStringLiteral(RQV5_PROGRAM),
                  {QStringLiteral("ship"), QStringLiteral("--database"), conninfo, path});
    db::PgConnection watch;
    QString error;
    if (!shipper.waitForStarted() || !watch.open(conninfo, error)) {
        std::printf("latency: could not start (%s)\n", qPrintable(error));
        return;
    }
    // Ids are built with kind 'b', so a row found here cannot be one of the year's 'a' attempts
    // already shipped.
    AttemptStart start = startOf(QDateTime::currentDateTimeUtc());
    std::vector<double> ms;
    for (int n = 0; n < 60; ++n) {
        start.attempt = QString::fromLatin1(idOf(n, 'b'));
        const QByteArray line = recordLine(startRecord(start));
        QFile log(path);
        QElapsedTimer clock;
        if (!log.open(QIODevice::Append) || log.write(line) != line.size())
            return;
        log.close();
        // The clock starts once the line is written and the file closed. It counts only the
        // shipper's pickup and insert plus the polling granularity.
        clock.start();
        // Polls every 2 ms for up to 10 s. A record that never lands is counted as about 10,000 ms
        // rather than ending the run.
        while (watch.exec("SELECT 1 FROM attempts WHERE attempt = $1", {start.attempt.toLatin1()}).rows() ==
                   0 &&
               clock.elapsed() < 10000)
            QThread::msleep(2);
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    shipper.terminate();
    shipper.waitForFinished();
    // With 60 samples the median printed is ms[30], the upper of the two middle values.
    std::sort(ms.begin(), ms.end());
    std::printf(
        "latency, written to in the database (60 records, goal under 2000 ms): median %.0f ms, worst %.0f "
        "ms\n",
        ms[ms.size() / 2], ms.back());
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    bench::Cluster cluster;
    // Without a server nothing is measured and the exit code is 1.
    if (!cluster.start()) {
        std::printf("no PostgreSQL server could be started: nothing measured\n");
        return 1;
    }
    QTemporaryDir dir;
    // Set before throughput, so the in-process ship::loadRecords also keeps its state in the
    // temporary directory.
    qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toUtf8());
    throughput(cluster.conninfo, dir);
    // Runs after throughput against the same database and directory.
    latency(cluster.conninfo, dir);
    return 0;
}
