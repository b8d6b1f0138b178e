#pragma once

// The attempts and refused radios a report is made of, as a reader of the
// logs gives them: every attempt once, held small.

#include "record/attempt_record.h"
#include "words/said.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace rqv5 {

// An image as --by image names it: its label, or its CRC-32 when it has none.
QString imageKey(const QString& label, std::uint32_t crc32);

// One attempt as the logs tell it: its start, and its end when it has one.
// An attempt without an end, or ended as unfinished by a later run, is
// unfinished; it counts as not passed.
struct AttemptRow {
    AttemptStart start;
    std::optional<AttemptEnd> end;
    bool running = false; // no end yet, and its run is still under way

    bool unfinished() const { return !running && (!end || end->outcomeCode == QLatin1String("unfinished")); }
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
    // not allowed), or it holds no record at all. Empty when it was read. The
    // JSON report carries it in English, standard error shows it.
    Said error;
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
    QString run; // the run that wrote the record it was read from
};

// How an attempt ended, shared by every attempt that ended the same way; the
// first of a reading's endings is that of an attempt with no end.
struct AttemptEnding {
    bool ended = false;
    bool passed = false;
    QString outcomeCode;
    QString failedStep;
    QString diagnosisCode;
    // No end yet, and its run still under way: the update is going on as the
    // report is made. Neither finished nor unfinished: it counts in no yield.
    bool running = false;

    bool unfinished() const { return !running && (!ended || outcomeCode == QLatin1String("unfinished")); }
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

// A UUID as newAttemptId() writes it, in 16 bytes; nullopt for any other id.
// Packed in the order of its digits, so packed ids sort as their texts do.
std::optional<AttemptKey> packedId(QByteArrayView text);

// One attempt, as small as the counts, the groups and the page need it: a
// year of them (365,000) is held in a few megabytes.
struct AttemptFacts {
    AttemptKey id;
    qint64 startedMs = 0; // when it began, milliseconds since 1970 (UTC)
    double seconds = 0;   // how long it took, when it ended
    quint32 place = 0;    // in LogRows::places
    quint32 ending = 0;   // in LogRows::endings; 0: no end
};

// How long after its start an attempt of another host's run, with no end and
// no run_end read, is taken as still going on: far longer than any update
// takes (under a minute), far shorter than a shift.
constexpr qint64 RunningWindowMs = 15 * 60 * 1000;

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

} // namespace rqv5
