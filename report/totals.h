#pragma once

#include "attempt_rows.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <map>
#include <optional>
#include <utility>

namespace rqv5 {

// What a set of attempts came to.
struct AttemptTotals {
    QString key; // the group's name; empty for all attempts
    int attempts = 0;
    int passed = 0;
    int failed = 0;     // ended, not passed
    int unfinished = 0; // never ended, or ended as unfinished
    // Under way as the report is made (no end yet, its run still going on):
    // apart from the attempts above, in no yield.
    int running = 0;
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

// The causes counted by code and step, most frequent first (in the order of
// code and step where counts are equal).
QList<FailureCause> causesInOrder(const std::map<std::pair<QString, QString>, int>& counts);

// Marks the cables whose failures stand far above the other cables'.
void flagCables(QList<AttemptTotals>& groups);

} // namespace rqv5
