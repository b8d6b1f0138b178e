#include "database_days.h"

#include <QDateTime>
#include <QTimeZone>

namespace rqv5 {

DayPieces dayPieces(bool utc, qint64 firstMs, qint64 lastMs) {
    DayPieces pieces;
    if (utc) {
        pieces.offsets = {0};
        return pieces;
    }
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (!zone.isValid() || (!zone.hasTransitions() && zone.hasDaylightTime())) {
        pieces.byName = true;
        return pieces;
    }
    const auto offsetAt = [](qint64 ms) {
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).offsetFromUtc();
    };
    pieces.offsets = {offsetAt(firstMs)};
    if (!zone.hasTransitions())
        return pieces;
    const QTimeZone::OffsetDataList transitions = zone.transitions(
        QDateTime::fromMSecsSinceEpoch(firstMs, Qt::UTC), QDateTime::fromMSecsSinceEpoch(lastMs, Qt::UTC));
    for (const QTimeZone::OffsetData& t : transitions) {
        const qint64 at = t.atUtc.toMSecsSinceEpoch();
        if (at <= firstMs || at > lastMs || offsetAt(at) == pieces.offsets.last())
            continue;
        pieces.fromMs.append(at);
        pieces.offsets.append(offsetAt(at));
    }
    return pieces;
}

QByteArray daySql(const QByteArray& column, const DayPieces& pieces, const QByteArray& zone) {
    if (pieces.byName)
        return "(" + column + " AT TIME ZONE " + zone + ")::date";
    // Only seconds are added: no calendar, no zone of the session comes in.
    const auto shifted = [&](int offset) {
        return column + " + interval '" + QByteArray::number(offset) + " seconds'";
    };
    if (pieces.fromMs.isEmpty())
        return "date_bin('1 day', " + shifted(pieces.offsets.first()) +
               ", timestamptz '2000-01-01 00:00+00')";
    QByteArray wall = "CASE";
    for (qsizetype i = 0; i < pieces.fromMs.size(); ++i)
        wall += " WHEN " + column + " < to_timestamp(" + QByteArray::number(pieces.fromMs[i]) +
                " / 1000.0) THEN " + shifted(pieces.offsets[i]);
    wall += " ELSE " + shifted(pieces.offsets.last()) + " END";
    return "date_bin('1 day', " + wall + ", timestamptz '2000-01-01 00:00+00')";
}

// Where the days are parted among statements run at once: `count` spans of
// about equal time from `firstMs` to `lastMs`, each begun at a midnight of the
// days as daySql() counts them (the wall clock's, in UTC milliseconds) and
// two days or more from any change of the zone's offset, so that every day's
// attempts are all on one side. Each statement then finds its days' groups and
// medians alone: the server's parallel workers, sharing one statement, would
// each find a group for most days and durations, to be merged again.
QList<qint64> dayPartings(const DayPieces& pieces, qint64 firstMs, qint64 lastMs, int count) {
    constexpr qint64 DayMs = 86'400'000;
    QList<qint64> partings;
    if (pieces.byName || count < 2 || lastMs - firstMs < 2 * DayMs)
        return partings;
    const auto offsetAt = [&](qint64 ms) {
        qint64 offset = pieces.offsets.first();
        for (qsizetype i = 0; i < pieces.fromMs.size(); ++i) {
            if (ms >= pieces.fromMs[i])
                offset = pieces.offsets[i + 1];
        }
        return offset * 1000;
    };
    const auto nearChange = [&](qint64 ms) {
        for (const qint64 change : pieces.fromMs) {
            if (change > ms - 2 * DayMs && change < ms + 2 * DayMs)
                return true;
        }
        return false;
    };
    for (int i = 1; i < count; ++i) {
        qint64 at = firstMs + (lastMs - firstMs) / count * i;
        // A midnight after the last parting and before the last attempt, a
        // day later for each change of the clocks near it (a year has two).
        for (int tries = 0; tries < 8 && at < lastMs; ++tries, at += DayMs) {
            const qint64 offset = offsetAt(at);
            const qint64 wall = at + offset;
            const qint64 midnight = (wall - (wall % DayMs + DayMs) % DayMs) - offset;
            if (midnight > firstMs && (partings.isEmpty() || midnight > partings.last()) &&
                !nearChange(midnight) && offsetAt(midnight) == offset) {
                partings.append(midnight);
                break;
            }
        }
    }
    return partings;
}

} // namespace rqv5
