#pragma once

#include "attempt_record.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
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

// A radio the station did not update (a `refused` record): one of another
// region, or one whose answer no RQ-V5 gives.
struct RefusedRow {
    QDateTime time;
    QString station;
    QString slot;
    QString operatorName;
    QString run;           // the run that saw it
    QString image;         // what its run was writing, as --by image names it; empty when unknown
    QString outcomeCode;   // "region_error" or "identify_failed"
    QString diagnosisCode; // "other_region", "answered", ...

    bool otherRegion() const { return outcomeCode == QLatin1String("region_error"); }
};

// How one log given to a report was read.
struct LogFileReading {
    QString path;
    int records = 0;      // records read
    int skippedLines = 0; // lines that hold no record
    // Why the file gave nothing: it could not be read (missing, a directory,
    // not allowed), or it holds no record at all. Empty when it was read. In
    // English, as the JSON report carries it.
    QString error;
    // The same in the user's language, for standard error and the page.
    QString errorShown;
    bool empty = false;     // a file with nothing in it (a log just rotated): said, not an error
    bool duplicate = false; // the same file as one given before it: read once

    bool read() const { return error.isEmpty() && !duplicate && !empty; }
};

// Where an attempt was made and what it wrote: its station, cable, operator
// and image. A year of attempts shares a few of them.
struct AttemptPlace {
    QString station;
    QString slot;
    QString operatorName;
    QString imageLabel;
    std::uint32_t crc32 = 0;
};

// How an attempt ended, shared by every attempt that ended the same way; the
// first of a reading's endings is that of an attempt with no end.
struct AttemptEnding {
    bool ended = false;
    bool passed = false;
    QString outcomeCode;
    QString failedStep;
    QString diagnosisCode;

    bool unfinished() const { return !ended || outcomeCode == QLatin1String("unfinished"); }
};

// An attempt's id held in 16 bytes: a UUID as the program writes it (lower
// case, with its dashes) packed; any other id stands in the reading's list
// of other ids, its place there in `low`.
struct AttemptKey {
    quint64 high = 0;
    quint64 low = 0;

    static constexpr quint64 Other = ~quint64(0);
    bool packed() const { return high != Other; }
    friend bool operator==(const AttemptKey&, const AttemptKey&) = default;
};

// One attempt, as small as the counts, the groups and the page need it: a
// year of them (365,000) is held in a few megabytes.
struct AttemptFacts {
    AttemptKey id;
    qint64 startedMs = 0; // when it began, milliseconds since 1970 (UTC)
    double seconds = 0;   // how long it took, when it ended
    quint32 place = 0;    // in LogRows::places
    quint32 ending = 0;   // in LogRows::endings; 0: no end
};

// How much of each attempt a reading keeps.
enum class RowDetail {
    Counts,  // what the counts, the groups and the page need
    Records, // that, and each attempt's whole start and end (LogRows::records), as --csv prints them
};

struct LogRows {
    // Every attempt once, wherever its start and its end are: matched by the
    // attempt's id across files and stations, in the order they began.
    QList<AttemptFacts> attempts;
    QList<AttemptPlace> places;
    QList<AttemptEnding> endings;
    QStringList otherIds; // ids that are not a UUID as the program writes them
    // With RowDetail::Records: each attempt's start and end, in the order of `attempts`.
    QList<AttemptRow> records;
    QList<RefusedRow> refused;   // in the order they happened
    QList<LogFileReading> files; // as given
    int skippedLines = 0;        // of all files
    QStringList errors;          // each file that gave nothing, with why

    // Whether any file given held a record.
    bool anyRead() const;
    const AttemptPlace& placeOf(const AttemptFacts& a) const { return places[a.place]; }
    const AttemptEnding& endingOf(const AttemptFacts& a) const { return endings[a.ending]; }
    QString idOf(const AttemptFacts& a) const;
};

// The attempts and refused radios of the logs at `paths`, that began within
// [since, until) (an invalid time: no bound). The order of the paths does not
// matter: a file given twice is read once, and a record in two files (a copy,
// or a rotated file given beside the original) counts once.
LogRows readAttemptRows(const QStringList& paths, const QDateTime& since = {}, const QDateTime& until = {},
                        RowDetail detail = RowDetail::Counts);

// What a set of attempts came to.
struct AttemptTotals {
    QString key; // the group's name; empty for all attempts
    int attempts = 0;
    int passed = 0;
    int failed = 0;     // ended, not passed
    int unfinished = 0; // never ended, or ended as unfinished
    // Radios not updated: of another region, and those that answered as no
    // RQ-V5 does. Not attempts: they count in no yield.
    int refusedOtherRegion = 0;
    int refusedNotARadio = 0;
    // Of the attempts that ended; nullopt when none did.
    std::optional<double> medianSeconds;
    // A cable whose failures stand far above the other cables' (--by cable).
    bool flagged = false;

    int refused() const { return refusedOtherRegion + refusedNotARadio; }
    // Passed among all attempts (unfinished ones count as not passed); nullopt
    // while no attempt has finished, when there is nothing to take a share of.
    std::optional<double> yield() const {
        return passed + failed > 0 ? std::optional(double(passed) / attempts) : std::nullopt;
    }
};

enum class GroupBy { None, Day, Cable, Image, Diagnosis, Operator, Station };

// "day", "cable", ...; nullopt for any other name.
std::optional<GroupBy> groupByFromName(const QString& name);

// The totals of all attempts and refused radios, or of each group in the order
// of its key. Days are in local time unless `utc`.
QList<AttemptTotals> attemptTotals(const LogRows& rows, GroupBy by, bool utc = false);

// The time --since or --until gives: a day (2026-12-01) is its midnight, and
// a time without a zone is, in local time or, with `utc`, in UTC. Nullopt for
// text that is neither; an invalid time (no bound) for empty text.
std::optional<QDateTime> reportTime(const QString& text, bool utc);

// What the attempts that did not pass came to: the diagnosis code and the
// step it happened in ("unfinished" and no step for an attempt that never
// ended), most frequent first.
struct FailureCause {
    QString code;
    QString step;
    int count = 0;
};
QList<FailureCause> failureCauses(const LogRows& rows);

// The CSV file of the attempts: a header, then one row per attempt with its
// start and end joined (RFC 4180 quoting).
QByteArray attemptsCsv(const QList<AttemptRow>& rows);

} // namespace rqv5
