#include "log_report.h"

#include "log_reader.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <map>

namespace rqv5 {

namespace {

// What the reading of all files keeps while it goes: an attempt is known by
// its id wherever its records are, a refused radio by its run and its number
// in the run.
struct Merge {
    LogRows& out;
    QHash<QString, qsizetype> attempts; // attempt id -> its row
    QSet<QString> refused;
    QHash<QString, QString> runImages; // run -> what it wrote, as --by image names it

    void add(const QJsonObject& record);
    void addEnd(AttemptEnd end);
    void addRefused(const QJsonObject& record);
};

QString imageKey(const QString& label, std::uint32_t crc32) {
    return label.isEmpty() ? QString::number(crc32, 16).rightJustified(8, QLatin1Char('0')) : label;
}

void Merge::add(const QJsonObject& record) {
    const QString event = record.value(QStringLiteral("event")).toString();
    if (event == QLatin1String("start")) {
        if (auto start = startFromRecord(record); start && !attempts.contains(start->attempt)) {
            attempts.insert(start->attempt, out.attempts.size());
            out.attempts.append({*start, std::nullopt});
        }
    } else if (event == QLatin1String("end")) {
        if (auto end = endFromRecord(record))
            addEnd(std::move(*end));
    } else if (event == QLatin1String("refused")) {
        addRefused(record);
    } else if (event == QLatin1String("run_start")) {
        const QJsonObject image = record.value(QStringLiteral("image")).toObject();
        runImages.insert(record.value(QStringLiteral("run")).toString(),
                         imageKey(image.value(QStringLiteral("label")).toString(),
                                  image.value(QStringLiteral("crc32")).toString().toUInt(nullptr, 16)));
    }
}

// The end of an attempt, in whichever file it is: the start may be in a file
// rotated away (the end repeats it), or read later. An attempt a later run
// closed as unfinished that has its own end elsewhere (a copy of the log
// taken before the close) keeps its own end.
void Merge::addEnd(AttemptEnd end) {
    const auto at = attempts.constFind(end.start.attempt);
    if (at == attempts.cend()) {
        attempts.insert(end.start.attempt, out.attempts.size());
        AttemptStart start = end.start;
        out.attempts.append({std::move(start), std::move(end)});
        return;
    }
    AttemptRow& row = out.attempts[*at];
    if (!row.end || (row.end->outcomeCode == QLatin1String("unfinished") &&
                     end.outcomeCode != QLatin1String("unfinished")))
        row.end = std::move(end);
}

void Merge::addRefused(const QJsonObject& record) {
    RefusedRow row;
    row.time = QDateTime::fromString(record.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    if (!row.time.isValid())
        return;
    const QString run = record.value(QStringLiteral("run")).toString();
    row.station = record.value(QStringLiteral("station")).toString();
    row.slot = record.value(QStringLiteral("slot")).toString();
    // A record outside any run is known by when and where it happened.
    const QString identity =
        run.isEmpty()
            ? QStringLiteral("%1|%2|%3")
                  .arg(record.value(QStringLiteral("time")).toString(), row.station, row.slot)
            : run + QLatin1Char('|') + QString::number(record.value(QStringLiteral("seq")).toInteger());
    if (refused.contains(identity))
        return;
    refused.insert(identity);
    row.operatorName = record.value(QStringLiteral("operator")).toString();
    row.run = run;
    row.outcomeCode = record.value(QStringLiteral("outcome_code")).toString();
    row.diagnosisCode = record.value(QStringLiteral("diagnosis_code")).toString();
    out.refused.append(row);
}

// Reads one file into the merge; its reading says how it went.
void readOne(LogFileReading& file, Merge& merge) {
    LogLines lines;
    if (!lines.open(file.path, file.error))
        return;
    if (lines.isDirectory()) {
        file.error = QStringLiteral("%1 is a directory, not a log").arg(file.path);
        return;
    }
    if (!lines.isRegularFile()) {
        file.error = QStringLiteral("%1 is not a file").arg(file.path);
        return;
    }
    while (const auto line = lines.next()) {
        bool torn = false;
        const auto record = recordFromLine(*line, &torn);
        file.skippedLines += !record || torn;
        if (record) {
            ++file.records;
            merge.add(*record);
        }
    }
    if (file.records == 0 && file.skippedLines == 0)
        file.empty = true;
    else if (file.records == 0)
        file.error = QStringLiteral("%1 holds no record of the log: %2 %3 read, none a record")
                         .arg(file.path)
                         .arg(file.skippedLines)
                         .arg(file.skippedLines == 1 ? QStringLiteral("line") : QStringLiteral("lines"));
}

bool within(const QDateTime& time, const QDateTime& since, const QDateTime& until) {
    return (!since.isValid() || time >= since) && (!until.isValid() || time < until);
}

QString dayOf(const QDateTime& time, bool utc) {
    return (utc ? time.toUTC() : time.toLocalTime()).toString(QStringLiteral("yyyy-MM-dd"));
}

QString keyOf(const AttemptRow& row, GroupBy by, bool utc) {
    switch (by) {
    case GroupBy::None:
        return {};
    case GroupBy::Day:
        return dayOf(row.start.time, utc);
    case GroupBy::Cable:
        return row.start.slot;
    case GroupBy::Image:
        return imageKey(row.start.image.label, row.start.image.crc32);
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

struct Group {
    QList<const AttemptRow*> attempts;
    QList<const RefusedRow*> refused;
};

AttemptTotals totalsOf(const QString& key, const Group& group) {
    AttemptTotals t;
    t.key = key;
    QList<double> seconds;
    for (const AttemptRow* row : group.attempts) {
        ++t.attempts;
        t.passed += row->passed();
        t.unfinished += row->unfinished();
        t.failed += !row->passed() && !row->unfinished();
        if (!row->unfinished())
            seconds.append(row->end->seconds);
    }
    for (const RefusedRow* row : group.refused)
        ++(row->otherRegion() ? t.refusedOtherRegion : t.refusedNotARadio);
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
        if (g.attempts == 0)
            continue;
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

QList<AttemptTotals> totalsOfGroups(const std::map<QString, Group>& groups, GroupBy by) {
    QList<AttemptTotals> totals;
    for (const auto& [key, members] : groups)
        totals.append(totalsOf(key, members));
    if (by == GroupBy::None && totals.isEmpty())
        totals.append(AttemptTotals{});
    if (by == GroupBy::Cable)
        flagCables(totals);
    return totals;
}

} // namespace

bool LogRows::anyRead() const {
    return std::any_of(files.cbegin(), files.cend(), [](const LogFileReading& f) { return f.records > 0; });
}

LogRows readAttemptRows(const QStringList& paths, const QDateTime& since, const QDateTime& until) {
    LogRows all;
    Merge merge{all, {}, {}, {}};
    QSet<std::pair<quint64, quint64>> seen;
    for (const QString& path : paths) {
        LogFileReading file;
        file.path = path;
        {
            // The same file under two names (or twice) is read once.
            LogLines probe;
            QString ignored;
            if (probe.open(path, ignored) && probe.isRegularFile()) {
                const auto identity = probe.fileIdentity();
                file.duplicate = seen.contains(identity);
                seen.insert(identity);
            }
        }
        if (!file.duplicate)
            readOne(file, merge);
        all.skippedLines += file.skippedLines;
        if (!file.error.isEmpty())
            all.errors.append(file.error);
        all.files.append(file);
    }
    // A run's first record may be in a file read after its refusals.
    for (RefusedRow& row : all.refused)
        row.image = merge.runImages.value(row.run);
    // Whatever order the files came in, the same rows in the same order.
    const auto earlier = [](const AttemptRow& a, const AttemptRow& b) {
        return a.start.time != b.start.time ? a.start.time < b.start.time : a.start.attempt < b.start.attempt;
    };
    std::sort(all.attempts.begin(), all.attempts.end(), earlier);
    all.attempts.removeIf([&](const AttemptRow& row) { return !within(row.start.time, since, until); });
    std::sort(all.refused.begin(), all.refused.end(), [](const RefusedRow& a, const RefusedRow& b) {
        return a.time != b.time ? a.time < b.time : a.slot < b.slot;
    });
    all.refused.removeIf([&](const RefusedRow& row) { return !within(row.time, since, until); });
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

QList<AttemptTotals> attemptTotals(const LogRows& rows, GroupBy by, bool utc) {
    std::map<QString, Group> groups;
    for (const AttemptRow& row : rows.attempts)
        groups[keyOf(row, by, utc)].attempts.append(&row);
    for (const RefusedRow& row : rows.refused)
        groups[keyOf(row, by, utc)].refused.append(&row);
    return totalsOfGroups(groups, by);
}

QList<AttemptTotals> attemptTotals(const QList<AttemptRow>& rows, GroupBy by, bool utc) {
    std::map<QString, Group> groups;
    for (const AttemptRow& row : rows)
        groups[keyOf(row, by, utc)].attempts.append(&row);
    return totalsOfGroups(groups, by);
}

std::optional<QDateTime> reportTime(const QString& text, bool utc) {
    if (text.isEmpty())
        return QDateTime();
    const Qt::TimeSpec zone = utc ? Qt::UTC : Qt::LocalTime;
    // A day alone first: the ISO reading would take it as a local midnight.
    if (const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd")); day.isValid())
        return day.startOfDay(zone);
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    if (time.timeSpec() == Qt::LocalTime)
        time = QDateTime(time.date(), time.time(), zone);
    return time;
}

QList<FailureCause> failureCauses(const QList<AttemptRow>& rows) {
    std::map<std::pair<QString, QString>, int> counts;
    for (const AttemptRow& row : rows) {
        if (row.passed())
            continue;
        if (row.unfinished())
            ++counts[{QStringLiteral("unfinished"), QString()}];
        else
            ++counts[{row.end->diagnosisCode.isEmpty() ? QStringLiteral("unknown") : row.end->diagnosisCode,
                      row.end->failedStep}];
    }
    QList<FailureCause> causes;
    for (const auto& [key, count] : counts)
        causes.append({key.first, key.second, count});
    std::stable_sort(causes.begin(), causes.end(),
                     [](const FailureCause& a, const FailureCause& b) { return a.count > b.count; });
    return causes;
}

QByteArray attemptsCsv(const QList<AttemptRow>& rows) {
    QString csv =
        QStringLiteral("attempt,station,slot,device,operator,image,crc32,started,ended,outcome,"
                       "outcome_code,passed,failed_step,diagnosis_code,diagnosis,seconds,packets_sent,"
                       "packets_repeated\r\n");
    for (const AttemptRow& row : rows) {
        const AttemptStart& s = row.start;
        const std::optional<AttemptEnd>& e = row.end;
        // An attempt with no end, or one a later run closed before the
        // unfinished code was recorded, is diagnosed unfinished.
        const QString diagnosisCode = row.unfinished() && (!e || e->diagnosisCode.isEmpty())
                                          ? QStringLiteral("unfinished")
                                      : e ? e->diagnosisCode
                                          : QString();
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
                                 diagnosisCode,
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
