#pragma once

#include "attempt_rows.h"
#include "totals.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

namespace rqv5 {

// How a report is printed; each takes only what it shows from the records.
enum class ReportFormat { Text, Json, Csv, Html };

// What `rqv5flash log` is asked for.
struct ReportRequest {
    GroupBy by = GroupBy::None;
    bool utc = false; // days, and times without a zone, in UTC
    QDateTime since;  // invalid: no bound
    QDateTime until;  // invalid: no bound
    ReportFormat format = ReportFormat::Text;
    // The CSV's attempts from the database, handed over a batch at a time in
    // their order instead of kept in Report::records: a year of them is more
    // than memory holds. Unset: they are kept.
    std::function<void(const QList<AttemptRow>&)> takeRecords;
    // How long connecting to the database, and each of its statements, may take.
    std::chrono::milliseconds databaseDeadline{30000};
};

// What a report is made of, whichever reader fed it (the log files, or the
// database the logs were shipped to) and whichever writer prints it (text,
// JSON, CSV, the HTML page). The readers count; the writers present.
struct Report {
    AttemptTotals all;
    QList<AttemptTotals> groups; // by the request's grouping; empty when there is none
    // The page's: by day (only the days with an attempt or a refused radio),
    // by cable (flagged where it stands out), by station, operator and image,
    // and the causes of the attempts that did not pass.
    QList<AttemptTotals> days;
    QList<AttemptTotals> cables;
    QList<AttemptTotals> stations;
    QList<AttemptTotals> operators;
    QList<AttemptTotals> images;
    QList<FailureCause> causes;
    // The CSV's: each attempt's start and end, in the order they began.
    QList<AttemptRow> records;

    // Where the records came from: the files read, or the database.
    QList<LogFileReading> files;
    int skippedLines = 0;
    QStringList errors; // each source that gave nothing, with why
    QString database;   // the database read, its password taken out; empty for files
    bool databaseRead = false;

    // Whether any source given held a record.
    bool anyRead() const;
    // The names of the sources read, as the page lists them.
    QStringList sourceNames() const;
};

// The report the attempt rows of the file reader come to.
Report reportFromRows(const LogRows& rows, const ReportRequest& request);

// The RowDetail a request needs of the file reader.
RowDetail rowDetailFor(const ReportRequest& request);

} // namespace rqv5
