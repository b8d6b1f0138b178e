#pragma once

#include "attempt_record.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace rqv5 {

// One attempt as the logs tell it: its start, and its end when it has one.
// An attempt without an end, or ended as unfinished by a later run, is
// unfinished; it counts as not passed.
struct AttemptRow {
    AttemptStart start;
    std::optional<AttemptEnd> end;

    bool unfinished() const { return !end || end->outcomeCode == QLatin1String("unfinished"); }
    bool passed() const { return end && end->passed; }
};

struct LogRows {
    QList<AttemptRow> attempts; // merged from every log, in the order they began
    int skippedLines = 0;       // lines that hold no record
    QStringList errors;         // logs that could not be read
};

// The attempts of the logs at `paths`, merged by the time they began, that
// began within [since, until) (an invalid time: no bound).
LogRows readAttemptRows(const QStringList& paths, const QDateTime& since = {}, const QDateTime& until = {});

// What a set of attempts came to.
struct AttemptTotals {
    QString key; // the group's name; empty for all attempts
    int attempts = 0;
    int passed = 0;
    int failed = 0;           // ended, not passed
    int unfinished = 0;       // never ended, or ended as unfinished
    double medianSeconds = 0; // of the attempts that ended
    // A cable whose failures stand far above the other cables' (--by cable).
    bool flagged = false;

    double yield() const { return attempts ? double(passed) / attempts : 0; }
};

enum class GroupBy { None, Day, Cable, Image, Diagnosis, Operator, Station };

// "day", "cable", ...; nullopt for any other name.
std::optional<GroupBy> groupByFromName(const QString& name);

// The totals of all attempts, or of each group in the order of its key. Days
// are in local time unless `utc`.
QList<AttemptTotals> attemptTotals(const QList<AttemptRow>& rows, GroupBy by, bool utc = false);

// The CSV file of the attempts: a header, then one row per attempt with its
// start and end joined (RFC 4180 quoting).
QByteArray attemptsCsv(const QList<AttemptRow>& rows);

} // namespace rqv5
