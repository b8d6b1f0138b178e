/*
 * Runs the `log` command, whose options become either a live follow of one log or a ReportRequest
 * checked for clashes before anything is read. A request with --database goes to PostgreSQL:
 * --show-sql only prints the statements, and CSV is streamed a batch at a time. Otherwise the
 * files given, or the station's log, are read within the time span into a Report, each file's
 * troubles are told on standard error, and the report is printed as text, JSON or CSV or written
 * whole as an HTML page. The status is failure when nothing was read or the report gathered
 * errors.
 */
#include "cli_output.h"
#include "command_line.h"
#include "commands.h"
#include "db/conninfo.h"
#include "log_follow.h"
#include "record/attempt_log.h"
#include "report/csv_writer.h"
#include "report/database_reader.h"
#include "report/file_reader.h"
#include "report/html_writer.h"
#include "report/report.h"
#include "report/text_writer.h"
#include "settings_file.h"
#include "words/translate.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSaveFile>
#include <utility>
#include <variant>

namespace rqv5::cli {

namespace {

// The command's options in one place, so that logCommand() adds to the parser the very objects
// that reportRequest(), follow() and reportDatabase() later test with isSet().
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
    const QCommandLineOption json = jsonOption();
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
    const QCommandLineOption database{
        QStringLiteral("database"),
        translate("log", "Report on the records shipped to the PostgreSQL database URL (a connection string, "
                         "a URI or service=NAME) rather than on files. The password comes from PGPASSFILE, "
                         "~/.pgpass or the service file, never from the command line."),
        QStringLiteral("URL")};
    const QCommandLineOption deadline{
        QStringLiteral("deadline"),
        translate("log", "With --database, how long connecting and each statement may take before the report "
                         "ends with an error (default 30)."),
        QStringLiteral("SECONDS")};
    const QCommandLineOption showSql{
        QStringLiteral("show-sql"),
        translate("log",
                  "With --database, print every SQL statement the report would run, each whole with its "
                  "parameters listed before it ($1, $2, ...), and end without running them. It still "
                  "connects to make them: it reads the schema's version, the runs still going on and "
                  "the time span of the days.")};
};

// The page written whole or not at all: a reader never opens half of it.
QString writePage(const QString& path, const QByteArray& page) {
    // QSaveFile writes to a temporary file that commit() alone moves onto `path`, so an open,
    // write or commit that fails leaves any page already there as it was, and a short write counts
    // as failing. An empty result means the page was written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size() || !file.commit())
        return translate("log", "cannot write the page %1: %2").arg(path, file.errorString());
    return {};
}

// What each file came to, on standard error: why one gave nothing, how many
// lines of one held no record.
void tellFiles(const Report& rows) {
    // Each file gets at most one line, the first of these that holds: given twice, failed with an
    // error, empty, or some lines skipped. The count chooses the wording: 1 gives "line … was" and
    // 3 gives "lines … were".
    for (const LogFileReading& f : rows.files) {
        if (f.duplicate)
            printErr(translate("log", "rqv5flash: %1 is a file given before; it is read once\n").arg(f.path));
        else if (!f.error.isEmpty())
            printErr(QStringLiteral("rqv5flash: %1\n").arg(f.error.shown()));
        else if (f.empty)
            printErr(translate("log", "rqv5flash: the log %1 is empty\n").arg(f.path));
        else if (f.skippedLines > 0)
            printErr(
                (f.skippedLines == 1
                     ? translate("log", "rqv5flash: %1: %2 line of the log held no record and was skipped\n")
                     : translate("log",
                                 "rqv5flash: %1: %2 lines of the log held no record and were skipped\n"))
                    .arg(f.path, QString::number(f.skippedLines)));
    }
}

// The report asked for, printed or written to its page.
int printReport(const Report& report, const ReportRequest& request, const QString& page) {
    switch (request.format) {
    case ReportFormat::Html:
        // Only the page can fail here; its error is printed and the status is failure at once.
        if (const QString error =
                writePage(page, logReportHtml(report, request.utc, QDateTime::currentDateTime()));
            !error.isEmpty()) {
            printErr(QStringLiteral("rqv5flash: %1\n").arg(error));
            return int(ExitFailure);
        }
        break;
    case ReportFormat::Csv: {
        // The CSV goes straight to standard output as bytes, with no text conversion.
        const QByteArray csv = attemptsCsv(report.records);
        std::fwrite(csv.constData(), 1, std::size_t(csv.size()), stdout);
        break;
    }
    case ReportFormat::Json:
        // The flag says whether --by named a group; without --by, GroupBy is None and false goes
        // in.
        printJson(reportJson(report, request.by != GroupBy::None));
        break;
    case ReportFormat::Text:
        printOut(reportText(report, request.by != GroupBy::None));
        break;
    }
    // A report that was printed can still end in failure: any error it gathered makes the status a
    // failure.
    return report.errors.isEmpty() ? int(ExitSuccess) : int(ExitFailure);
}

// The request the options give; a usage error's status when they give none.
std::variant<ReportRequest, int> reportRequest(const CommandParser& command, const LogOptions& o) {
    const QCommandLineParser& p = command.parser;
    ReportRequest request;
    // --utc is read first because the times of --since and --until below are taken in the zone it
    // chooses.
    request.utc = p.isSet(o.utc);
    // Without --by nothing is grouped; a name that groupByFromName() does not know gives an empty
    // optional and the usage error below.
    const auto by = p.isSet(o.by) ? groupByFromName(p.value(o.by)) : std::optional(GroupBy::None);
    if (!by)
        return usageError(
            translate("log", "--by %1: count by day, cable, image, diagnosis, operator or station")
                .arg(p.value(o.by)),
            command.command);
    request.by = *by;
    // Each isSet() adds as 0 or 1, so setting two of --csv, --json and --html sums to 2 and is
    // refused.
    if (p.isSet(o.csv) + p.isSet(o.json) + p.isSet(o.html) > 1)
        return usageError(translate("log", "--csv, --json and --html: choose one"), command.command);
    request.format = p.isSet(o.csv)    ? ReportFormat::Csv
                     : p.isSet(o.json) ? ReportFormat::Json
                     : p.isSet(o.html) ? ReportFormat::Html
                                       : ReportFormat::Text;
    const auto since = reportTime(p.value(o.since), request.utc);
    const auto until = reportTime(p.value(o.until), request.utc);
    if (!since || !until)
        return usageError(translate("log", "--since and --until take a day (2026-12-01) or an ISO 8601 time"),
                          command.command);
    request.since = *since;
    request.until = *until;
    // A deadline is checked only when given, and only with --database; when the value is bad,
    // deadlineFromText() supplies the problem text.
    if (p.isSet(o.deadline)) {
        if (!p.isSet(o.database))
            return usageError(translate("log", "--deadline is for a report on --database"), command.command);
        QString problem;
        const auto deadline = db::deadlineFromText(p.value(o.deadline), problem);
        if (!deadline)
            return usageError(problem, command.command);
        request.databaseDeadline = *deadline;
    }
    // --show-sql without --database is refused here, before any file is read.
    if (p.isSet(o.showSql) && !p.isSet(o.database))
        return usageError(translate("log", "--show-sql is for a report on --database"), command.command);
    return request;
}

// `log --follow`: its options checked, the file followed.
int follow(const CommandParser& command, const LogOptions& o) {
    const QCommandLineParser& p = command.parser;
    // Any report option alongside --follow is a usage error that names the first such option in
    // this list by its first name: `--follow --csv` gives "--csv is for a report".
    for (const QCommandLineOption* report :
         {&o.by, &o.since, &o.until, &o.csv, &o.json, &o.html, &o.database, &o.deadline, &o.showSql})
        if (p.isSet(*report))
            return usageError(translate("log", "--follow prints records as they come; --%1 is for a report")
                                  .arg(report->names().first()),
                              command.command);
    if (p.positionalArguments().size() > 1)
        return usageError(translate("log", "--follow follows one FILE"), command.command);
    bool number = true;
    // An unset -n gives 10. toInt() clears `number` for text such as "abc", and a negative count
    // is refused, so -n 0 is the smallest accepted and prints only what is added.
    const int backlog = p.isSet(o.lines) ? p.value(o.lines).toInt(&number) : 10;
    if (!number || backlog < 0)
        return usageError(translate("log", "-n %1: a number of records, 0 or more").arg(p.value(o.lines)),
                          command.command);
    // With no FILE, the station's default log is followed.
    return followLog(p.positionalArguments().value(0, defaultAttemptLogPath()), backlog);
}

// The CSV of the database's attempts, written a batch at a time as they come.
int csvFromDatabase(const QString& url, ReportRequest request) {
    // `request` is taken by value, so the callback set on it below stays in this call's copy.
    bool headed = false;
    const auto write = [](const QByteArray& bytes) {
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    };
    request.takeRecords = [&](const QList<AttemptRow>& rows) {
        // exchange() returns the old value, which is false only on the first batch, so three
        // batches write one header and then three groups of rows.
        if (!std::exchange(headed, true))
            write(attemptsCsvHeader());
        write(attemptsCsvRows(rows));
    };
    QString error;
    const auto report = reportFromDatabase(url, request, error);
    if (!report) {
        printErr(QStringLiteral("rqv5flash: ") + error + QLatin1Char('\n'));
        return int(ExitFailure);
    }
    // When no batch came, the header is written alone so that the output is still a CSV with its
    // columns.
    if (!headed)
        write(attemptsCsvHeader());
    return report->errors.isEmpty() ? int(ExitSuccess) : int(ExitFailure);
}

// The report of the records in the database --database names.
int reportDatabase(const CommandParser& command, const LogOptions& o, const ReportRequest& request) {
    const QCommandLineParser& p = command.parser;
    const QString url = p.value(o.database);
    // These checks run before any connection: FILE arguments clash with a database, a malformed
    // URL is refused, and so is one that carries secrets, since the password must come from
    // PGPASSFILE, ~/.pgpass or the service file.
    if (!p.positionalArguments().isEmpty())
        return usageError(
            translate("log", "--database reports on the database; FILE... are for a report on files"),
            command.command);
    if (const auto problem = db::conninfoProblem(url))
        return usageError(databaseProblemText(*problem), command.command);
    if (!db::conninfoSecrets(url).isEmpty())
        return usageError(databaseSecretsText(url), command.command);
    // --show-sql prints the statements and ends with success without running the report; it still
    // connects to build them, so a failure there is an error.
    if (p.isSet(o.showSql)) {
        QString error;
        const auto statements = databaseStatements(url, request, error);
        if (!statements) {
            printErr(QStringLiteral("rqv5flash: ") + error + QLatin1Char('\n'));
            return int(ExitFailure);
        }
        std::fwrite(statements->constData(), 1, std::size_t(statements->size()), stdout);
        return int(ExitSuccess);
    }
    // CSV streams its rows as batches arrive; every other format waits for the whole report.
    if (request.format == ReportFormat::Csv)
        return csvFromDatabase(url, request);
    QString error;
    const auto report = reportFromDatabase(url, request, error);
    if (!report) {
        printErr(QStringLiteral("rqv5flash: ") + error + QLatin1Char('\n'));
        return int(ExitFailure);
    }
    // The page path is empty unless --html was given, and only the HTML case reads it.
    return printReport(*report, request, p.value(o.html));
}

} // namespace

int logCommand(const QStringList& arguments) {
    CommandParser command(QStringLiteral("log"),
                          QStringLiteral("[--by WHAT] [--since TIME] [--until TIME] "
                                         "[--utc] [--csv | --json | --html PAGE] [FILE... | --database URL "
                                         "[--deadline SECONDS] [--show-sql]] | "
                                         "--follow [-n N] [FILE]"),
                          translate("log",
                                    "Report on the attempt logs FILE... (merged by time; without FILE, "
                                    "the station's log): attempts, passed, failed, unfinished, the "
                                    "yield (unfinished attempts count as not passed) and the median "
                                    "duration."));
    const LogOptions o;
    command.parser.addOptions({o.by, o.utc, o.since, o.until, o.csv, o.json, o.html, o.database, o.deadline,
                               o.showSql, o.follow, o.lines});
    // A status of 0 or more ends the command with that status; anything lower means the arguments
    // parsed and the command goes on.
    if (const int status = command.parse(arguments); status >= 0)
        return status;
    const QCommandLineParser& p = command.parser;
    // --follow is decided first because -n belongs to it; -n without --follow is refused below.
    if (p.isSet(o.follow))
        return follow(command, o);
    if (p.isSet(o.lines))
        return usageError(translate("log", "-n chooses how many records --follow begins with"),
                          command.command);
    const auto asked = reportRequest(command, o);
    // An int in the variant is a usage error's status, returned as it is.
    if (const int* status = std::get_if<int>(&asked))
        return *status;
    const ReportRequest& request = std::get<ReportRequest>(asked);
    if (p.isSet(o.database))
        return reportDatabase(command, o, request);
    QStringList paths = p.positionalArguments();
    if (paths.isEmpty())
        paths.append(defaultAttemptLogPath());
    // The files are read already limited to the span from --since up to --until, then counted into
    // the report.
    const Report report =
        reportFromRows(readAttemptRows(paths, request.since, request.until, rowDetailFor(request)), request);
    // Each file's troubles are told before the check below, so a run that read nothing still says
    // why for every file.
    tellFiles(report);
    if (!report.anyRead())
        return int(ExitFailure);
    return printReport(report, request, p.value(o.html));
}

} // namespace rqv5::cli
