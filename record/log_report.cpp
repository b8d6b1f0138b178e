#include "log_report.h"

#include "log_reader.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <map>

namespace rqv5 {

namespace {

// Adds one record of a log to the rows; false when it holds no record.
void addRecord(const QJsonObject& record, QList<AttemptRow>& rows, QHash<QString, qsizetype>& index) {
    if (const auto start = startFromRecord(record)) {
        index.insert(start->attempt, rows.size());
        rows.append({*start, std::nullopt});
    } else if (const auto end = endFromRecord(record)) {
        const auto at = index.constFind(end->start.attempt);
        if (at != index.cend()) {
            rows[*at].end = *end;
        } else {
            // The start is in a file rotated away: the end tells it.
            index.insert(end->start.attempt, rows.size());
            rows.append({end->start, *end});
        }
    }
}

void readOne(const QString& path, LogRows& out) {
    LogLines lines;
    QString error;
    if (!lines.open(path, error)) {
        out.errors.append(error);
        return;
    }
    QList<AttemptRow> rows;
    QHash<QString, qsizetype> index;
    while (const auto line = lines.next()) {
        bool torn = false;
        const auto record = recordFromLine(*line, &torn);
        out.skippedLines += !record || torn;
        if (record)
            addRecord(*record, rows, index);
    }
    out.attempts += rows;
}

bool within(const QDateTime& time, const QDateTime& since, const QDateTime& until) {
    return (!since.isValid() || time >= since) && (!until.isValid() || time < until);
}

QString keyOf(const AttemptRow& row, GroupBy by, bool utc) {
    switch (by) {
    case GroupBy::None:
        return {};
    case GroupBy::Day:
        return (utc ? row.start.time.toUTC() : row.start.time.toLocalTime())
            .toString(QStringLiteral("yyyy-MM-dd"));
    case GroupBy::Cable:
        return row.start.slot;
    case GroupBy::Image:
        return row.start.image.label.isEmpty()
                   ? QString::number(row.start.image.crc32, 16).rightJustified(8, '0')
                   : row.start.image.label;
    case GroupBy::Diagnosis:
        if (row.passed())
            return QStringLiteral("none");
        if (row.unfinished())
            return QStringLiteral("unfinished");
        return row.end->diagnosisCode.isEmpty() ? QStringLiteral("unknown") : row.end->diagnosisCode;
    case GroupBy::Operator:
        return row.start.operatorName;
    case GroupBy::Station:
        return row.start.station;
    }
    return {};
}

AttemptTotals totalsOf(const QString& key, const QList<const AttemptRow*>& rows) {
    AttemptTotals t;
    t.key = key;
    QList<double> seconds;
    for (const AttemptRow* row : rows) {
        ++t.attempts;
        t.passed += row->passed();
        t.unfinished += row->unfinished();
        t.failed += !row->passed() && !row->unfinished();
        if (!row->unfinished())
            seconds.append(row->end->seconds);
    }
    std::sort(seconds.begin(), seconds.end());
    const qsizetype n = seconds.size();
    if (n > 0)
        t.medianSeconds = n % 2 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
    return t;
}

// A cable stands out when at least three of its attempts failed and its
// failure rate is more than twice that of all other cables together (and
// more than a tenth).
void flagCables(QList<AttemptTotals>& groups) {
    int attempts = 0;
    int notPassed = 0;
    for (const AttemptTotals& g : std::as_const(groups)) {
        attempts += g.attempts;
        notPassed += g.attempts - g.passed;
    }
    for (AttemptTotals& g : groups) {
        const int others = attempts - g.attempts;
        const int othersFailed = notPassed - (g.attempts - g.passed);
        const double rate = double(g.attempts - g.passed) / g.attempts;
        const double otherRate = others ? double(othersFailed) / others : 0;
        g.flagged = others > 0 && g.attempts - g.passed >= 3 && rate > 0.1 && rate > 2 * otherRate;
    }
}

QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

} // namespace

LogRows readAttemptRows(const QStringList& paths, const QDateTime& since, const QDateTime& until) {
    LogRows all;
    for (const QString& path : paths)
        readOne(path, all);
    std::stable_sort(all.attempts.begin(), all.attempts.end(),
                     [](const AttemptRow& a, const AttemptRow& b) { return a.start.time < b.start.time; });
    all.attempts.removeIf([&](const AttemptRow& row) { return !within(row.start.time, since, until); });
    return all;
}

std::optional<GroupBy> groupByFromName(const QString& name) {
    static const std::map<QString, GroupBy> names{
        {QStringLiteral("day"), GroupBy::Day},           {QStringLiteral("cable"), GroupBy::Cable},
        {QStringLiteral("image"), GroupBy::Image},       {QStringLiteral("diagnosis"), GroupBy::Diagnosis},
        {QStringLiteral("operator"), GroupBy::Operator}, {QStringLiteral("station"), GroupBy::Station}};
    const auto it = names.find(name);
    return it == names.end() ? std::nullopt : std::optional(it->second);
}

QList<AttemptTotals> attemptTotals(const QList<AttemptRow>& rows, GroupBy by, bool utc) {
    std::map<QString, QList<const AttemptRow*>> groups;
    for (const AttemptRow& row : rows)
        groups[keyOf(row, by, utc)].append(&row);
    QList<AttemptTotals> totals;
    for (const auto& [key, members] : groups)
        totals.append(totalsOf(key, members));
    if (by == GroupBy::None && totals.isEmpty())
        totals.append(AttemptTotals{});
    if (by == GroupBy::Cable)
        flagCables(totals);
    return totals;
}

QByteArray attemptsCsv(const QList<AttemptRow>& rows) {
    QString csv =
        QStringLiteral("attempt,station,slot,device,operator,image,crc32,started,ended,outcome,"
                       "outcome_code,passed,failed_step,diagnosis_code,diagnosis,seconds,packets_sent,"
                       "packets_repeated\r\n");
    for (const AttemptRow& row : rows) {
        const AttemptStart& s = row.start;
        const std::optional<AttemptEnd>& e = row.end;
        const QStringList fields{s.attempt,
                                 s.station,
                                 s.slot,
                                 s.device,
                                 s.operatorName,
                                 s.image.label,
                                 QString::number(s.image.crc32, 16).rightJustified(8, QLatin1Char('0')),
                                 recordTime(s.time),
                                 e ? recordTime(e->time) : QString(),
                                 e ? e->outcome : QString(),
                                 e ? e->outcomeCode : QStringLiteral("unfinished"),
                                 row.passed() ? QStringLiteral("true") : QStringLiteral("false"),
                                 e ? e->failedStep : QString(),
                                 e ? e->diagnosisCode : QString(),
                                 e ? e->diagnosis : QString(),
                                 e ? QString::number(e->seconds, 'f', 3) : QString(),
                                 e ? QString::number(e->packetsSent) : QString(),
                                 e ? QString::number(e->packetsRepeated) : QString()};
        QStringList quoted;
        for (const QString& field : fields)
            quoted.append(csvField(field));
        csv += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return csv.toUtf8();
}

} // namespace rqv5
