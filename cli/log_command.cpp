#include "cli_output.h"
#include "command_line.h"
#include "commands.h"
#include "log_follow.h"
#include "record/attempt_log.h"
#include "record/log_report.h"

#include <QJsonArray>
#include <QJsonObject>

namespace rqv5::cli {

namespace {

struct LogOptions {
    const QCommandLineOption by{QStringLiteral("by"),
                                QStringLiteral("Count by day, cable, image, diagnosis, operator or station."),
                                QStringLiteral("WHAT")};
    const QCommandLineOption utc{QStringLiteral("utc"),
                                 QStringLiteral("Days in UTC rather than local time.")};
    const QCommandLineOption since{QStringLiteral("since"),
                                   QStringLiteral("Only attempts begun at or after TIME (2026-12-01, or an "
                                                  "ISO 8601 time)."),
                                   QStringLiteral("TIME")};
    const QCommandLineOption until{
        QStringLiteral("until"), QStringLiteral("Only attempts begun before TIME."), QStringLiteral("TIME")};
    const QCommandLineOption csv{QStringLiteral("csv"),
                                 QStringLiteral("Print one CSV row per attempt, its start and end joined.")};
    const QCommandLineOption json{QStringLiteral("json"), QStringLiteral("Print one JSON object.")};
    const QCommandLineOption follow{
        QStringLiteral("follow"),
        QStringLiteral("Print each record as it is added to FILE, a line a technician reads (time, cable, "
                       "outcome, what to do), following the log when it is rotated, until Ctrl-C.")};
};

// A day is its local midnight (UTC with --utc); a time without a zone is local.
std::optional<QDateTime> timeOption(const QString& text, bool utc) {
    if (text.isEmpty())
        return QDateTime();
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (!day.isValid())
            return std::nullopt;
        time = day.startOfDay(utc ? Qt::UTC : Qt::LocalTime);
    }
    return time;
}

QJsonObject totalsJson(const AttemptTotals& t) {
    QJsonObject o{{QStringLiteral("attempts"), t.attempts},
                  {QStringLiteral("passed"), t.passed},
                  {QStringLiteral("failed"), t.failed},
                  {QStringLiteral("unfinished"), t.unfinished},
                  {QStringLiteral("yield"), qRound64(t.yield() * 10000) / 10000.0},
                  {QStringLiteral("median_seconds"), qRound64(t.medianSeconds * 1000) / 1000.0}};
    if (!t.key.isNull())
        o.insert(QStringLiteral("key"), t.key);
    if (t.flagged)
        o.insert(QStringLiteral("flagged"), true);
    return o;
}

// "1 attempt, 1 passed, 0 failed, 0 unfinished, yield 100.0 %, median 46.2 s"
QString totalsText(const AttemptTotals& t) {
    return QStringLiteral("%1 %2, %3 passed, %4 failed, %5 unfinished, yield %6 %, median %7 s")
        .arg(t.attempts)
        .arg(t.attempts == 1 ? QStringLiteral("attempt") : QStringLiteral("attempts"))
        .arg(t.passed)
        .arg(t.failed)
        .arg(t.unfinished)
        .arg(t.yield() * 100, 0, 'f', 1)
        .arg(t.medianSeconds, 0, 'f', 1);
}

QString totalsLine(const AttemptTotals& t, int width) {
    return QStringLiteral("%1  %2%3\n")
        .arg(t.key.isEmpty() ? QStringLiteral("-") : t.key, -width)
        .arg(totalsText(t),
             t.flagged ? QStringLiteral("  <- fails far more often than the other cables") : QString());
}

void printReport(const LogRows& rows, const QList<AttemptTotals>& groups, bool grouped, bool json) {
    const AttemptTotals all = attemptTotals(rows.attempts, GroupBy::None).first();
    if (json) {
        QJsonObject report = totalsJson(all);
        QJsonArray list;
        for (const AttemptTotals& g : groups)
            list.append(totalsJson(g));
        if (grouped)
            report.insert(QStringLiteral("groups"), list);
        report.insert(QStringLiteral("skipped_lines"), rows.skippedLines);
        printJson(report);
        return;
    }
    QString text = totalsText(all) + QLatin1Char('\n');
    int width = 1;
    for (const AttemptTotals& g : groups)
        width = std::max(width, int(g.key.size()));
    if (grouped)
        for (const AttemptTotals& g : groups)
            text += totalsLine(g, width);
    printOut(text);
}

} // namespace

int logCommand(const QStringList& arguments) {
    CommandParser command(QStringLiteral("log"),
                          QStringLiteral("[--by WHAT] [--since TIME] [--until TIME] "
                                         "[--utc] [--csv | --json] [FILE...] | --follow [FILE]"),
                          QStringLiteral("Report on the attempt logs FILE... (merged by time; without FILE, "
                                         "the station's log): attempts, passed, failed, unfinished, the "
                                         "yield (unfinished attempts count as not passed) and the median "
                                         "duration."));
    const LogOptions o;
    command.parser.addOptions({o.by, o.utc, o.since, o.until, o.csv, o.json, o.follow});
    if (const int status = command.parse(arguments); status >= 0)
        return status;
    const QCommandLineParser& p = command.parser;
    if (p.isSet(o.follow)) {
        for (const QCommandLineOption* report : {&o.by, &o.since, &o.until, &o.csv, &o.json})
            if (p.isSet(*report))
                return usageError(QStringLiteral("--follow prints records as they come; --%1 is for a report")
                                      .arg(report->names().first()),
                                  command.command);
        if (p.positionalArguments().size() > 1)
            return usageError(QStringLiteral("--follow follows one FILE"), command.command);
        return followLog(p.positionalArguments().value(0, defaultAttemptLogPath()));
    }
    const bool utc = p.isSet(o.utc);
    const auto by = p.isSet(o.by) ? groupByFromName(p.value(o.by)) : std::optional(GroupBy::None);
    if (!by)
        return usageError(
            QStringLiteral("--by %1: count by day, cable, image, diagnosis, operator or station")
                .arg(p.value(o.by)),
            command.command);
    const auto since = timeOption(p.value(o.since), utc);
    const auto until = timeOption(p.value(o.until), utc);
    if (!since || !until)
        return usageError(QStringLiteral("--since and --until take a day (2026-12-01) or an ISO 8601 time"),
                          command.command);
    QStringList paths = p.positionalArguments();
    if (paths.isEmpty())
        paths.append(defaultAttemptLogPath());
    const LogRows rows = readAttemptRows(paths, *since, *until);
    for (const QString& error : rows.errors)
        printErr(QStringLiteral("rqv5flash: %1\n").arg(error));
    if (rows.skippedLines > 0)
        printErr(QStringLiteral("rqv5flash: %1 %2 of the log held no record and %3 skipped\n")
                     .arg(rows.skippedLines)
                     .arg(rows.skippedLines == 1 ? QStringLiteral("line") : QStringLiteral("lines"),
                          rows.skippedLines == 1 ? QStringLiteral("was") : QStringLiteral("were")));
    if (p.isSet(o.csv)) {
        const QByteArray csv = attemptsCsv(rows.attempts);
        std::fwrite(csv.constData(), 1, std::size_t(csv.size()), stdout);
    } else {
        printReport(rows, attemptTotals(rows.attempts, *by, utc), *by != GroupBy::None, p.isSet(o.json));
    }
    return rows.errors.size() == paths.size() ? int(ExitFailure) : int(ExitSuccess);
}

} // namespace rqv5::cli
