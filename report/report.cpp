/*
 * Builds a Report from the file reader's rows, working out only what the requested format prints:
 * totals per group for text and JSON, the raw records for CSV, and totals by day, cable, station,
 * operator and image plus failure causes for HTML. It also tells whether any source held a record
 * and which source names to list.
 */
#include "report.h"

#include <QFileInfo>
#include <algorithm>

namespace rqv5 {

bool Report::anyRead() const {
    return databaseRead ||
           std::any_of(files.cbegin(), files.cend(), [](const LogFileReading& f) { return f.records > 0; });
}

QStringList Report::sourceNames() const {
    // A named database stands in for the files, so no file name is listed beside it.
    if (!database.isEmpty())
        return {database};
    QStringList names;
    for (const LogFileReading& f : files) {
        if (f.read())
            names.append(QFileInfo(f.path).fileName());
    }
    return names;
}

RowDetail rowDetailFor(const ReportRequest& request) {
    return request.format == ReportFormat::Csv ? RowDetail::Records : RowDetail::Counts;
}

Report reportFromRows(const LogRows& rows, const ReportRequest& request) {
    Report report;
    report.files = rows.files;
    report.skippedLines = rows.skippedLines;
    report.errors = rows.errors;
    // With GroupBy::None every row has the same empty key, and an empty total is added when there
    // are none, so exactly one entry comes back.
    report.all = attemptTotals(rows, GroupBy::None, request.utc).first();
    switch (request.format) {
    case ReportFormat::Text:
    case ReportFormat::Json:
        if (request.by != GroupBy::None)
            report.groups = attemptTotals(rows, request.by, request.utc);
        break;
    case ReportFormat::Csv:
        report.records = rows.records;
        break;
    case ReportFormat::Html:
        // The file reader's counts suffice here; rowDetailFor asks for full records only for CSV.
        report.days = attemptTotals(rows, GroupBy::Day, request.utc);
        report.cables = attemptTotals(rows, GroupBy::Cable, request.utc);
        report.stations = attemptTotals(rows, GroupBy::Station, request.utc);
        report.operators = attemptTotals(rows, GroupBy::Operator, request.utc);
        report.images = attemptTotals(rows, GroupBy::Image, request.utc);
        report.causes = failureCauses(rows);
        break;
    }
    return report;
}

} // namespace rqv5
