#include "cli_output.h"
#include "command_line.h"
#include "commands.h"
#include "language.h"
#include "log_follow.h"
#include "log_html.h"
#include "record/attempt_log.h"
#include "record/log_report.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSaveFile>

namespace rqv5::cli {

namespace {

struct LogOptions {
    const QCommandLineOption by{
        QStringLiteral("by"), translate("log", "Count by day, cable, image, diagnosis, operator or station."),
        QStringLiteral("WHAT")};
    const QCommandLineOption utc{QStringLiteral("utc"),
                                 translate("log", "Days, and times without a zone, in UTC rather than local "
                                                  "time.")};
    const QCommandLineOption since{QStringLiteral("since"),
                                   translate("log", "Only attempts begun at or after TIME (2026-12-01, or an "
                                                    "ISO 8601 time)."),
                                   QStringLiteral("TIME")};
    const QCommandLineOption until{QStringLiteral("until"),
                                   translate("log", "Only attempts begun before TIME."),
                                   QStringLiteral("TIME")};
    const QCommandLineOption csv{
        QStringLiteral("csv"), translate("log", "Print one CSV row per attempt, its start and end joined.")};
    const QCommandLineOption json{QStringLiteral("json"), translate("log", "Print one JSON object.")};
    const QCommandLineOption follow{
        QStringLiteral("follow"),
        translate("log", "Print each record as it is added to FILE, a line a technician reads (time, cable, "
                         "outcome, what to do), following the log when it is rotated, until Ctrl-C.")};
    const QCommandLineOption lines{QStringList{QStringLiteral("n"), QStringLiteral("lines")},
                                   translate("log", "With --follow, begin with the last N records' lines "
                                                    "(10 by default; 0: only what is added)."),
                                   QStringLiteral("N")};
    const QCommandLineOption html{QStringLiteral("html"),
                                  translate("log",
                                            "Write the report as one HTML page with charts to PAGE, which "
                                            "opens in any browser without a network."),
                                  QStringLiteral("PAGE")};
};

QJsonValue orNull(std::optional<double> value, double scale) {
    return value ? QJsonValue(qRound64(*value * scale) / scale) : QJsonValue();
}

QJsonObject totalsJson(const AttemptTotals& t) {
    QJsonObject o{{QStringLiteral("attempts"), t.attempts},
                  {QStringLiteral("passed"), t.passed},
                  {QStringLiteral("failed"), t.failed},
                  {QStringLiteral("unfinished"), t.unfinished},
                  {QStringLiteral("yield"), orNull(t.yield(), 10000)},
                  {QStringLiteral("median_seconds"), orNull(t.medianSeconds, 1000)},
                  {QStringLiteral("refused"), t.refused()},
                  {QStringLiteral("refused_other_region"), t.refusedOtherRegion},
                  {QStringLiteral("refused_not_a_radio"), t.refusedNotARadio}};
    if (!t.key.isNull())
        o.insert(QStringLiteral("key"), t.key);
    if (t.flagged)
        o.insert(QStringLiteral("flagged"), true);
    return o;
}

// "; 2 radios not updated: 1 of another region, 1 not an RQ-V5", or nothing
// when every radio put on was updated.
QString refusedText(const AttemptTotals& t) {
    if (t.refused() == 0)
        return {};
    QStringList causes;
    if (t.refusedOtherRegion > 0)
        causes.append(translate("log", "%1 of another region").arg(t.refusedOtherRegion));
    if (t.refusedNotARadio > 0)
        causes.append(translate("log", "%1 not an RQ-V5").arg(t.refusedNotARadio));
    const QString list = causes.join(translate("log", ", "));
    if (t.refused() == 1)
        return translate("log", "; %1 radio not updated: %2").arg(t.refused()).arg(list);
    return translate("log", "; %1 radios not updated: %2").arg(t.refused()).arg(list);
}

// "1 attempt, 1 passed, 0 failed, 0 unfinished, yield 100.0 %, median 46.2 s";
// a yield and a median of no finished attempt are "—".
QString totalsText(const AttemptTotals& t) {
    const QString none = QStringLiteral("\u2014");
    //: the totals of a report line; %7 is the refused radios' clause, or nothing
    const QString text =
        t.attempts == 1
            ? translate("log", "%1 attempt, %2 passed, %3 failed, %4 unfinished, yield %5, median %6%7")
            : translate("log", "%1 attempts, %2 passed, %3 failed, %4 unfinished, yield %5, median %6%7");
    return text.arg(t.attempts)
        .arg(t.passed)
        .arg(t.failed)
        .arg(t.unfinished)
        .arg(t.yield() ? QStringLiteral("%1 %").arg(*t.yield() * 100, 0, 'f', 1) : none,
             t.medianSeconds ? translate("log", "%1 s").arg(*t.medianSeconds, 0, 'f', 1) : none,
             refusedText(t));
}

QString totalsLine(const AttemptTotals& t, int width) {
    return QStringLiteral("%1  %2%3\n")
        .arg(t.key.isEmpty() ? QStringLiteral("-") : t.key, -width)
        .arg(totalsText(t),
             t.flagged ? translate("log", "  <- fails far more often than the other cables") : QString());
}

QJsonArray filesJson(const LogRows& rows) {
    QJsonArray files;
    for (const LogFileReading& f : rows.files) {
        QJsonObject file{{QStringLiteral("path"), f.path},
                         {QStringLiteral("records"), f.records},
                         {QStringLiteral("skipped_lines"), f.skippedLines}};
        if (!f.error.isEmpty())
            file.insert(QStringLiteral("error"), f.error);
        if (f.duplicate)
            file.insert(QStringLiteral("duplicate"), true);
        files.append(file);
    }
    return files;
}

void printReport(const LogRows& rows, const QList<AttemptTotals>& groups, bool grouped, bool json) {
    const AttemptTotals all = attemptTotals(rows, GroupBy::None).first();
    if (json) {
        QJsonObject report = totalsJson(all);
        QJsonArray list;
        for (const AttemptTotals& g : groups)
            list.append(totalsJson(g));
        if (grouped)
            report.insert(QStringLiteral("groups"), list);
        report.insert(QStringLiteral("skipped_lines"), rows.skippedLines);
        report.insert(QStringLiteral("files"), filesJson(rows));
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

// The page written whole or not at all: a reader never opens half of it.
QString writePage(const QString& path, const QByteArray& page) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size() || !file.commit())
        return translate("log", "cannot write the page %1: %2").arg(path, file.errorString());
    return {};
}

// What each file came to, on standard error: why one gave nothing, how many
// lines of one held no record.
void tellFiles(const LogRows& rows) {
    for (const LogFileReading& f : rows.files) {
        if (f.duplicate)
            printErr(translate("log", "rqv5flash: %1 is a file given before; it is read once\n").arg(f.path));
        else if (!f.error.isEmpty())
            printErr(QStringLiteral("rqv5flash: %1\n").arg(f.errorShown.isEmpty() ? f.error : f.errorShown));
        else if (f.empty)
            printErr(translate("log", "rqv5flash: the log %1 is empty\n").arg(f.path));
        else if (f.skippedLines > 0)
            printErr(
                (f.skippedLines == 1
                     ? translate("log", "rqv5flash: %1: %2 line of the log held no record and was skipped\n")
                     : translate("log",
                                 "rqv5flash: %1: %2 lines of the log held no record and were skipped\n"))
                    .arg(f.path)
                    .arg(f.skippedLines));
    }
}

} // namespace

int logCommand(const QStringList& arguments) {
    CommandParser command(
        QStringLiteral("log"),
        QStringLiteral("[--by WHAT] [--since TIME] [--until TIME] "
                       "[--utc] [--csv | --json | --html PAGE] [FILE...] | --follow [-n N] [FILE]"),
        translate("log", "Report on the attempt logs FILE... (merged by time; without FILE, "
                         "the station's log): attempts, passed, failed, unfinished, the "
                         "yield (unfinished attempts count as not passed) and the median "
                         "duration."));
    const LogOptions o;
    command.parser.addOptions({o.by, o.utc, o.since, o.until, o.csv, o.json, o.html, o.follow, o.lines});
    if (const int status = command.parse(arguments); status >= 0)
        return status;
    const QCommandLineParser& p = command.parser;
    if (p.isSet(o.follow)) {
        for (const QCommandLineOption* report : {&o.by, &o.since, &o.until, &o.csv, &o.json, &o.html})
            if (p.isSet(*report))
                return usageError(
                    translate("log", "--follow prints records as they come; --%1 is for a report")
                        .arg(report->names().first()),
                    command.command);
        if (p.positionalArguments().size() > 1)
            return usageError(translate("log", "--follow follows one FILE"), command.command);
        bool number = true;
        const int backlog = p.isSet(o.lines) ? p.value(o.lines).toInt(&number) : 10;
        if (!number || backlog < 0)
            return usageError(translate("log", "-n %1: a number of records, 0 or more").arg(p.value(o.lines)),
                              command.command);
        return followLog(p.positionalArguments().value(0, defaultAttemptLogPath()), backlog);
    }
    if (p.isSet(o.lines))
        return usageError(translate("log", "-n chooses how many records --follow begins with"),
                          command.command);
    const bool utc = p.isSet(o.utc);
    const auto by = p.isSet(o.by) ? groupByFromName(p.value(o.by)) : std::optional(GroupBy::None);
    if (!by)
        return usageError(
            translate("log", "--by %1: count by day, cable, image, diagnosis, operator or station")
                .arg(p.value(o.by)),
            command.command);
    if (p.isSet(o.csv) + p.isSet(o.json) + p.isSet(o.html) > 1)
        return usageError(translate("log", "--csv, --json and --html: choose one"), command.command);
    const auto since = reportTime(p.value(o.since), utc);
    const auto until = reportTime(p.value(o.until), utc);
    if (!since || !until)
        return usageError(translate("log", "--since and --until take a day (2026-12-01) or an ISO 8601 time"),
                          command.command);
    QStringList paths = p.positionalArguments();
    if (paths.isEmpty())
        paths.append(defaultAttemptLogPath());
    // The CSV prints each attempt's records whole; a report needs only its facts.
    const LogRows rows =
        readAttemptRows(paths, *since, *until, p.isSet(o.csv) ? RowDetail::Records : RowDetail::Counts);
    tellFiles(rows);
    if (!rows.anyRead())
        return int(ExitFailure);
    if (p.isSet(o.html)) {
        if (const QString error =
                writePage(p.value(o.html), logReportHtml(rows, utc, QDateTime::currentDateTime()));
            !error.isEmpty()) {
            printErr(QStringLiteral("rqv5flash: %1\n").arg(error));
            return int(ExitFailure);
        }
    } else if (p.isSet(o.csv)) {
        const QByteArray csv = attemptsCsv(rows.records);
        std::fwrite(csv.constData(), 1, std::size_t(csv.size()), stdout);
    } else {
        printReport(rows, attemptTotals(rows, *by, utc), *by != GroupBy::None, p.isSet(o.json));
    }
    return rows.errors.isEmpty() ? int(ExitSuccess) : int(ExitFailure);
}

} // namespace rqv5::cli
