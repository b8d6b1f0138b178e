#include "totals.h"

#include "record/attempt_record.h"

#include <algorithm>
#include <map>

namespace rqv5 {

namespace {

QString dayOf(const QDateTime& time, bool utc) {
    return (utc ? time.toUTC() : time.toLocalTime()).toString(QStringLiteral("yyyy-MM-dd"));
}

// The day of a time, remembered with its bounds: attempts come in the order
// they began, so most are on the day of the one before.
class Days {
public:
    explicit Days(bool utc) : spec_(utc ? Qt::UTC : Qt::LocalTime) {}

    // Whether `ms` is on the day the last call gave; the day is key().
    bool same(qint64 ms) const { return ms >= from_ && ms < to_; }
    const QString& dayOf(qint64 ms) {
        if (same(ms))
            return key_;
        const QDate day = QDateTime::fromMSecsSinceEpoch(ms, spec_).date();
        key_ = day.toString(QStringLiteral("yyyy-MM-dd"));
        from_ = day.startOfDay(spec_).toMSecsSinceEpoch();
        to_ = day.addDays(1).startOfDay(spec_).toMSecsSinceEpoch();
        if (!same(ms))
            from_ = to_ = 0; // a day the zone's rules make odd: none remembered
        return key_;
    }

private:
    Qt::TimeSpec spec_;
    QString key_;
    qint64 from_ = 0;
    qint64 to_ = 0;
};

QString keyOf(const AttemptPlace& place, GroupBy by) {
    switch (by) {
    case GroupBy::Cable:
        return place.slot;
    case GroupBy::Image:
        return imageKey(place.imageLabel, place.crc32);
    case GroupBy::Operator:
        return place.operatorName;
    case GroupBy::Station:
        return place.station;
    case GroupBy::None:
    case GroupBy::Day:
    case GroupBy::Diagnosis:
        break;
    }
    return {};
}

QString keyOf(const AttemptEnding& ending) {
    if (ending.ended && ending.passed)
        return QStringLiteral("none");
    if (ending.running)
        return QStringLiteral("running");
    if (ending.unfinished())
        return QStringLiteral("unfinished");
    return ending.diagnosisCode.isEmpty() ? QStringLiteral("unknown") : ending.diagnosisCode;
}

QString keyOf(const RefusedRow& row, GroupBy by, bool utc) {
    switch (by) {
    case GroupBy::None:
        return {};
    case GroupBy::Day:
        return dayOf(row.time, utc);
    case GroupBy::Cable:
        return row.slot;
    case GroupBy::Image:
        return row.image.isEmpty() ? QStringLiteral("unknown") : row.image;
    case GroupBy::Diagnosis:
        return row.diagnosisCode.isEmpty() ? QStringLiteral("unknown") : row.diagnosisCode;
    case GroupBy::Operator:
        return row.operatorName;
    case GroupBy::Station:
        return row.station;
    }
    return {};
}

// A group's attempts and refused radios as they are counted.
struct Group {
    AttemptTotals totals;
    QList<double> seconds; // of the attempts that ended

    void add(const AttemptFacts& attempt, const AttemptEnding& ending) {
        if (ending.running) {
            ++totals.running;
            return;
        }
        ++totals.attempts;
        const bool passed = ending.ended && ending.passed;
        const bool unfinished = ending.unfinished();
        totals.passed += passed;
        totals.unfinished += unfinished;
        totals.failed += !passed && !unfinished;
        if (!unfinished)
            seconds.append(attempt.seconds);
    }
    void add(const RefusedRow& row) {
        ++(row.otherRegion() ? totals.refusedOtherRegion : totals.refusedNotARadio);
    }
};

AttemptTotals totalsOf(const QString& key, Group& group) {
    AttemptTotals t = group.totals;
    t.key = key;
    QList<double>& seconds = group.seconds;
    std::sort(seconds.begin(), seconds.end());
    const qsizetype n = seconds.size();
    if (n > 0)
        t.medianSeconds = n % 2 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
    return t;
}

QList<AttemptTotals> totalsOfGroups(std::map<QString, Group>& groups, GroupBy by) {
    QList<AttemptTotals> totals;
    for (auto& [key, members] : groups)
        totals.append(totalsOf(key, members));
    if (by == GroupBy::None && totals.isEmpty())
        totals.append(AttemptTotals{});
    if (by == GroupBy::Cable)
        flagCables(totals);
    return totals;
}

} // namespace

// A cable stands out when at least three of its attempts failed and its
// failure rate is more than twice that of all other cables together (and
// more than a tenth). The station flags a cable as it happens, on three
// failures in a row while other cables complete (cable_history.h): that asks
// the technician at the bench to look now. A report spans days or weeks, in
// which a run of three is met once in a while on every cable; what it asks is
// which cable fails more often than the others over the period, so it
// compares rates.
void flagCables(QList<AttemptTotals>& groups) {
    int attempts = 0;
    int notPassed = 0;
    for (const AttemptTotals& g : std::as_const(groups)) {
        attempts += g.attempts;
        notPassed += g.attempts - g.passed;
    }
    for (AttemptTotals& g : groups) {
        if (g.attempts == 0)
            continue;
        const int others = attempts - g.attempts;
        const int othersFailed = notPassed - (g.attempts - g.passed);
        const double rate = double(g.attempts - g.passed) / g.attempts;
        const double otherRate = others ? double(othersFailed) / others : 0;
        g.flagged = others > 0 && g.attempts - g.passed >= 3 && rate > 0.1 && rate > 2 * otherRate;
    }
}

std::optional<GroupBy> groupByFromName(const QString& name) {
    static const std::map<QString, GroupBy> names{
        {QStringLiteral("day"), GroupBy::Day},           {QStringLiteral("cable"), GroupBy::Cable},
        {QStringLiteral("image"), GroupBy::Image},       {QStringLiteral("diagnosis"), GroupBy::Diagnosis},
        {QStringLiteral("operator"), GroupBy::Operator}, {QStringLiteral("station"), GroupBy::Station}};
    const auto it = names.find(name);
    return it == names.end() ? std::nullopt : std::optional(it->second);
}

QList<AttemptTotals> attemptTotals(const LogRows& rows, GroupBy by, bool utc) {
    std::map<QString, Group> groups;
    // The group of each place and each ending, found once for all the
    // attempts that share it; the group of each day, once a day.
    QList<Group*> ofPlace(rows.places.size(), nullptr);
    QList<Group*> ofEnding(rows.endings.size(), nullptr);
    Days days(utc);
    Group* ofDay = nullptr;
    for (const AttemptFacts& a : rows.attempts) {
        Group* group = nullptr;
        if (by == GroupBy::Day) {
            if (!ofDay || !days.same(a.startedMs))
                ofDay = &groups[days.dayOf(a.startedMs)];
            group = ofDay;
        } else if (by == GroupBy::Diagnosis) {
            Group*& known = ofEnding[a.ending];
            if (!known)
                known = &groups[keyOf(rows.endingOf(a))];
            group = known;
        } else {
            Group*& known = ofPlace[a.place];
            if (!known)
                known = &groups[keyOf(rows.placeOf(a), by)];
            group = known;
        }
        group->add(a, rows.endingOf(a));
    }
    for (const RefusedRow& row : rows.refused)
        groups[keyOf(row, by, utc)].add(row);
    return totalsOfGroups(groups, by);
}

std::optional<QDateTime> reportTime(const QString& text, bool utc) {
    if (text.isEmpty())
        return QDateTime();
    const Qt::TimeSpec zone = utc ? Qt::UTC : Qt::LocalTime;
    // A day alone first: the ISO reading would take it as a local midnight.
    if (const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd")); day.isValid())
        return day.startOfDay(zone);
    QDateTime time = recordTimeFrom(text);
    if (!time.isValid())
        return std::nullopt;
    if (time.timeSpec() == Qt::LocalTime)
        time = QDateTime(time.date(), time.time(), zone);
    return time;
}

QList<FailureCause> failureCauses(const LogRows& rows) {
    QList<int> ofEnding(rows.endings.size(), 0);
    for (const AttemptFacts& a : rows.attempts)
        ++ofEnding[a.ending];
    std::map<std::pair<QString, QString>, int> counts;
    for (qsizetype i = 0; i < rows.endings.size(); ++i) {
        const AttemptEnding& ending = rows.endings[i];
        if (ofEnding[i] == 0 || (ending.ended && ending.passed) || ending.running)
            continue;
        if (ending.unfinished())
            counts[{QStringLiteral("unfinished"), QString()}] += ofEnding[i];
        else
            counts[{ending.diagnosisCode.isEmpty() ? QStringLiteral("unknown") : ending.diagnosisCode,
                    ending.failedStep}] += ofEnding[i];
    }
    return causesInOrder(counts);
}

QList<FailureCause> causesInOrder(const std::map<std::pair<QString, QString>, int>& counts) {
    QList<FailureCause> causes;
    for (const auto& [key, count] : counts)
        causes.append({key.first, key.second, count});
    std::stable_sort(causes.begin(), causes.end(),
                     [](const FailureCause& a, const FailureCause& b) { return a.count > b.count; });
    return causes;
}

} // namespace rqv5
