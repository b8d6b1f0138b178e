// A year of a busy bench's records: 365,000 attempts, a start and an end each
// (730,000 lines, about 443 MB), a thousand a day from 07:00, one every 46 s,
// and a few attempts left open. Prints how long finding the unfinished
// attempts takes and the most memory it held; the goal is under a second and
// under 30 MB. It scans twice: first with the file's pages dropped from the
// cache (a station's first start of the day, the log read from the disk), then
// from the cache. Then the report of the same year (`rqv5flash log`), held to
// the same goals, and its HTML page (`rqv5flash log --html`), held to 2 s.
#include "process_usage.h"
#include "record/attempt_log.h"
#include "report/file_reader.h"
#include "report/html_writer.h"
#include "report/totals.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace rqv5;

namespace {

constexpr int Attempts = 365'000;

AttemptStart startOf(int n, const QDateTime& time) {
    AttemptStart s;
    s.attempt = newAttemptId();
    s.run = QStringLiteral("6b1f4d3e-0c2a-4f5e-9a8b-7c6d5e4f3a2b");
    s.operatorName = QStringLiteral("kim");
    s.time = time;
    s.station = QStringLiteral("bench-2");
    s.slot = QStringLiteral("USB 1.4.%1").arg(n % 8 + 1);
    s.device = QStringLiteral("/dev/ttyUSB%1").arg(n % 8);
    s.adapter = AdapterInfo{QStringLiteral("0403:6001"), QStringLiteral("A10K3ZQ%1").arg(n % 8), {}};
    s.image = {QStringLiteral("built-in"), 0xa78b0327, QByteArray(32, '\x5a'), {}};
    s.baud = 57600;
    s.programVersion = QStringLiteral("5.0.0");
    return s;
}

QByteArray endLineOf(const AttemptStart& start, int n) {
    AttemptEnd e;
    e.start = start;
    e.time = start.time.addSecs(46);
    const bool passed = n % 50 != 0;
    e.outcome = passed ? QStringLiteral("Completed.") : QStringLiteral("Write failed.");
    e.outcomeCode = passed ? QStringLiteral("completed") : QStringLiteral("write_failed");
    e.passed = passed;
    e.failedStep = passed ? QString() : QStringLiteral("write");
    e.diagnosis = passed ? QString() : QStringLiteral("PG chunk D4000: answered NG, 10 attempts");
    e.diagnosisCode = passed ? QString() : QStringLiteral("refused_packet");
    // Most records are of radios that completed.
    e.start.operatorName.clear();
    e.seconds = 46.25;
    e.packetsSent = 252;
    QJsonObject record = endRecord(e);
    record.insert(QStringLiteral("seq"), 2 * n + 2);
    return recordLine(record);
}

// An attempt id of the same length as a UUID, unique for each n.
QByteArray idOf(int n) {
    return QStringLiteral("%1-0000-4000-8000-000000000000").arg(n, 8, 16, QLatin1Char('0')).toLatin1();
}

constexpr int PerDay = 1000;

// Written in blocks from one start and one end line with the id and the times
// put in, so the writing takes little time and holds little memory either.
qint64 writeYear(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    const QDateTime first =
        QDateTime::fromString(QStringLiteral("2026-06-01T07:00:00.000Z"), Qt::ISODateWithMs);
    AttemptStart start = startOf(1, first);
    start.attempt = QString::fromLatin1(idOf(0));
    const QByteArray startTemplate = recordLine(startRecord(start));
    const QByteArray endTemplate = endLineOf(start, 1);
    const QByteArray placeholder = idOf(0);
    const QByteArray startedAt = recordTimeText(first).toLatin1();
    const QByteArray endedAt = recordTimeText(first.addSecs(46)).toLatin1();
    QByteArray block;
    for (int n = 0; n < Attempts; ++n) {
        const QByteArray id = idOf(n);
        const QDateTime time = first.addDays(n / PerDay).addSecs(qint64(n % PerDay) * 46);
        const QByteArray started = recordTimeText(time).toLatin1();
        block += QByteArray(startTemplate).replace(placeholder, id).replace(startedAt, started);
        // Every 100,000th attempt is left open, as a crash would leave it.
        if (n % 100'000 != 7)
            block += QByteArray(endTemplate)
                         .replace(placeholder, id)
                         .replace(endedAt, recordTimeText(time.addSecs(46)).toLatin1())
                         .replace(startedAt, started);
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
    return file.size();
}

// Written back and dropped from the page cache, so the next read comes from the disk.
bool dropFromCache(const QString& path) {
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool dropped = ::fsync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(fd);
    return dropped;
}

} // namespace

int main() {
    QTemporaryDir dir;
    const QString path = dir.filePath("updates.jsonl");
    const qint64 size = writeYear(path);
    std::printf("log: %d attempts, %.0f MB\n", Attempts, double(size) / 1e6);

    bool found = true;
    for (const bool fromDisk : {true, false}) {
        if (fromDisk && !dropFromCache(path))
            std::printf("(the file's pages could not be dropped from the cache)\n");
        bench::resetPeakResident();
        const long before = bench::peakResidentKb();
        const double wall = bench::wallSeconds();
        const double cpu = bench::cpuSeconds();
        const LogReading reading = readUnfinishedAttempts(path);
        const double seconds = bench::wallSeconds() - wall;
        const double cpuUsed = bench::cpuSeconds() - cpu;
        const long peak = bench::peakResidentKb();

        std::printf("%s\n", fromDisk ? "from the disk:" : "from the page cache:");
        std::printf("  unfinished attempts found: %lld, records %d, skipped lines %d\n",
                    static_cast<long long>(reading.unfinished.size()), reading.records, reading.skippedLines);
        std::printf("  scan: %.3f s wall, %.3f s CPU (goal: under 1 s)\n", seconds, cpuUsed);
        std::printf(
            "  peak resident: %.1f MB, %.1f MB above the process before the scan (goal: under 30 MB)\n",
            double(peak) / 1024.0, double(peak - before) / 1024.0);
        found = found && reading.unfinished.size() == 4;
    }
    {
        bench::resetPeakResident();
        const long before = bench::peakResidentKb();
        const double wall = bench::wallSeconds();
        const LogRows rows = readAttemptRows({path});
        const double read = bench::wallSeconds() - wall;
        const QList<AttemptTotals> totals = attemptTotals(rows, GroupBy::None);
        const double html = bench::wallSeconds();
        ReportRequest asked;
        asked.utc = true;
        asked.format = ReportFormat::Html;
        const QByteArray page =
            logReportHtml(reportFromRows(rows, asked), true, QDateTime::currentDateTimeUtc());
        QFile out(dir.filePath(QStringLiteral("report.html")));
        const bool written = out.open(QIODevice::WriteOnly) && out.write(page) == page.size();
        out.close();
        const double pageSeconds = bench::wallSeconds() - html;
        const QList<AttemptTotals> perDay = attemptTotals(rows, GroupBy::Day, true);
        std::printf("report (rqv5flash log):\n");
        std::printf("  days: %lld, from %s to %s\n", static_cast<long long>(perDay.size()),
                    qPrintable(perDay.first().key), qPrintable(perDay.last().key));
        std::printf("  %d attempts, %d passed: read and matched in %.3f s (goal: under 1 s), peak resident "
                    "%.1f MB above the process before (goal: under 30 MB)\n",
                    totals.first().attempts, totals.first().passed, read,
                    double(bench::peakResidentKb() - before) / 1024.0);
        std::printf(
            "  HTML page (rqv5flash log --html): %.0f kB written in %.3f s after the reading, %.3f s in "
            "all (goal: under 2 s)\n",
            double(page.size()) / 1e3, pageSeconds, read + pageSeconds);
        found = found && written;
    }
    return found ? 0 : 1;
}
