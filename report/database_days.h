#pragma once

#include <QByteArray>
#include <QList>

// The days of `rqv5flash log --database`: each attempt's local day, made by
// the server as the report from files makes it, and how the days are shared
// among statements run at once.
namespace rqv5 {

// The local day of the time in `column` as an expression: the start of that
// day, counted in UTC, of the wall clock (the time plus the zone's offset
// from UTC at that time), which the statements print as the day. The offsets
// are the viewer's zone's, as the program's local time has them, in pieces
// between the zone's transitions: adding a constant and cutting at UTC
// midnights costs the server far less per attempt than converting each time
// to the zone. A zone whose transitions Qt cannot list is left to the
// server's conversion by its name.
struct DayPieces {
    QList<qint64> fromMs; // where each piece after the first begins
    QList<int> offsets;   // each piece's offset from UTC in seconds
    bool byName = false;  // no pieces: the server converts by the zone's name
};

// The pieces of the viewer's zone (UTC with `utc`) from `firstMs` to `lastMs`.
DayPieces dayPieces(bool utc, qint64 firstMs, qint64 lastMs);

// The local day of the time in `column`, as a timestamptz at the day's start
// counted in UTC (or, for a zone by name, as a date: `zone` is then where the
// statement has the zone's name, e.g. its parameter "$3").
QByteArray daySql(const QByteArray& column, const DayPieces& pieces, const QByteArray& zone = {});

// Where the days are parted among statements run at once: `count` spans of
// about equal time from `firstMs` to `lastMs`, each begun at a midnight of the
// days as daySql() counts them (the wall clock's, in UTC milliseconds) and
// two days or more from any change of the zone's offset, so that every day's
// attempts are all on one side. Each statement then finds its days' groups and
// medians alone: the server's parallel workers, sharing one statement, would
// each find a group for most days and durations, to be merged again.
QList<qint64> dayPartings(const DayPieces& pieces, qint64 firstMs, qint64 lastMs, int count);

} // namespace rqv5
