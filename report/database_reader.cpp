#include "database_reader.h"

#include "db/conninfo.h"
#include "db/pg_connection.h"
#include "record/attempt_record.h"
#include "record/run_info.h"

#include <QTimeZone>
#include <map>
#include <optional>

namespace rqv5 {

namespace {

using db::PgConnection;
using db::PgResult;

// An image as --by image names it (imageKey()): its label, else its CRC-32
// as eight small hex digits.
QByteArray imageKeySql(const char* label, const char* crc32) {
    return QByteArray("CASE WHEN COALESCE(") + label + ", '') <> '' THEN " + label + " WHEN " + crc32 +
           " ~ '^[0-9a-fA-F]{1,8}$' THEN lpad(lower(" + crc32 + "), 8, '0') ELSE '00000000' END";
}

// The statement's bounds on `column` and its parameters, from $1 on.
struct Bounds {
    QByteArray where;
    QList<QByteArray> parameters;
};

Bounds boundsOn(const char* column, const ReportRequest& request) {
    Bounds b;
    QByteArrayList terms;
    for (const auto& [time, op] : {std::pair{request.since, ">="}, std::pair{request.until, "<"}}) {
        if (!time.isValid())
            continue;
        b.parameters.append(time.toUTC().toString(Qt::ISODateWithMs).toUtf8());
        terms.append(QByteArray(column) + ' ' + op + " $" + QByteArray::number(b.parameters.size()) +
                     "::timestamptz");
    }
    b.where = terms.isEmpty() ? QByteArray("true") : terms.join(" AND ");
    return b;
}

// The runs whose open attempts are going on as the report is made, as the
// file reader tells them: no run_end, and on this host a process still
// running; on another host, attempts begun within RunningWindowMs.
struct LiveRuns {
    QByteArray here;  // a uuid[] literal: this host's runs still running
    QByteArray there; // other hosts' runs with no run_end
};

std::optional<LiveRuns> liveRuns(PgConnection& db, QString& error) {
    // process_started may be missing in an older schema: read through jsonb.
    const PgResult open =
        db.exec("SELECT r.run::text, COALESCE(r.station, ''), COALESCE(r.pid, 0), COALESCE(r.boot_id, ''), "
                "COALESCE(to_jsonb(r)->>'process_started', '0') FROM runs r WHERE r.ended IS NULL AND "
                "EXISTS (SELECT 1 FROM attempts a WHERE a.run = r.run AND a.ended IS NULL)");
    if (!open.ok()) {
        error = open.error();
        return std::nullopt;
    }
    const QString host = stationName();
    QStringList here, there;
    for (int i = 0; i < open.rows(); ++i) {
        const RunProcess process{open.value(i, 1), open.value(i, 2).toLongLong(), open.value(i, 3),
                                 open.value(i, 4).toULongLong()};
        if (process.host != host)
            there.append(open.value(i, 0));
        else if (runAlive(process))
            here.append(open.value(i, 0));
    }
    return LiveRuns{'{' + here.join(QLatin1Char(',')).toUtf8() + '}',
                    '{' + there.join(QLatin1Char(',')).toUtf8() + '}'};
}

// What one grouping of the report is called in the statements.
struct Grouping {
    GroupBy by;
    const char* column; // the key's column in the statements' rows
};

constexpr Grouping Groupings[] = {{GroupBy::Day, "k_day"},           {GroupBy::Cable, "k_cable"},
                                  {GroupBy::Image, "k_image"},       {GroupBy::Diagnosis, "k_diagnosis"},
                                  {GroupBy::Operator, "k_operator"}, {GroupBy::Station, "k_station"}};

const char* columnOf(GroupBy by) {
    for (const Grouping& g : Groupings) {
        if (g.by == by)
            return g.column;
    }
    return nullptr;
}

// GROUPING SETS over `by` (the totals of all first) and, with `causes`, the
// causes of the attempts that did not pass. With `durations` each grouping's
// groups are split by their attempts' durations as well, for the medians.
QByteArray groupingSets(const QList<GroupBy>& by, bool causes, bool durations = false) {
    const QByteArray d = durations ? "d" : "";
    QByteArray sets = "(" + d + ')';
    for (const GroupBy g : by)
        sets += QByteArray(", (") + columnOf(g) + (durations ? ", d" : "") + ')';
    if (causes)
        sets += ", (c_code, c_step)";
    return sets;
}

// The key of a row of a grouping set, as the file reader's grouping names it.
QString keyOf(const PgResult& r, int row, int column) {
    return r.isNull(row, column) ? QString() : r.value(row, column);
}

} // namespace

namespace {

// Each grouping's key, of an attempt (`a`) and of a refused radio (`f`, with
// its run `r`), as the file reader makes it.
QByteArray attemptKeySql(GroupBy by) {
    switch (by) {
    case GroupBy::Day:
        return "(started AT TIME ZONE $TZ)::date";
    case GroupBy::Cable:
        return "COALESCE(slot, '')";
    case GroupBy::Image:
        return imageKeySql("image_label", "image_crc32");
    case GroupBy::Diagnosis:
        return "CASE WHEN ok THEN 'none' WHEN running THEN 'running' WHEN gone THEN 'unfinished' "
               "ELSE COALESCE(NULLIF(diagnosis_code, ''), 'unknown') END";
    case GroupBy::Operator:
        return "COALESCE(operator, '')";
    case GroupBy::Station:
        return "COALESCE(station, '')";
    case GroupBy::None:
        break;
    }
    return {};
}

QByteArray refusedKeySql(GroupBy by) {
    switch (by) {
    case GroupBy::Day:
        return "(f.time AT TIME ZONE $TZ)::date";
    case GroupBy::Cable:
        return "COALESCE(f.slot, '')";
    case GroupBy::Image:
        return "CASE WHEN r.run IS NULL THEN 'unknown' ELSE " +
               imageKeySql("r.image_label", "r.image_crc32") + " END";
    case GroupBy::Diagnosis:
        return "COALESCE(NULLIF(f.diagnosis_code, ''), 'unknown')";
    case GroupBy::Operator:
        // A refused radio's operator is its run's; read its own where the
        // schema keeps one.
        return "COALESCE(to_jsonb(f)->>'operator', r.operator, '')";
    case GroupBy::Station:
        return "COALESCE(f.station, '')";
    case GroupBy::None:
        break;
    }
    return {};
}

// The key columns of `by` as selected and as GROUPING() names them.
struct KeyColumns {
    QByteArray made;     // "expr AS k_x, ..." for the inner select
    QByteArray selected; // "k_x, ..." (days as text) for the outer select
    QByteArray grouping; // the arguments of GROUPING()
};

KeyColumns keyColumns(const QList<GroupBy>& by, bool causes, QByteArray (*keySql)(GroupBy)) {
    KeyColumns k;
    QByteArrayList made, selected, grouping;
    for (const GroupBy g : by) {
        made.append(keySql(g) + " AS " + columnOf(g));
        selected.append(g == GroupBy::Day ? QByteArray("to_char(k_day, 'YYYY-MM-DD')")
                                          : QByteArray(columnOf(g)));
        grouping.append(columnOf(g));
    }
    if (causes) {
        made.append("CASE WHEN ok OR running THEN NULL WHEN gone THEN 'unfinished' "
                    "ELSE COALESCE(NULLIF(diagnosis_code, ''), 'unknown') END AS c_code");
        made.append("CASE WHEN ok OR running THEN NULL WHEN gone THEN '' ELSE COALESCE(failed_step, '') END "
                    "AS c_step");
        selected << "c_code"
                 << "c_step";
        grouping << "c_code"
                 << "c_step";
    }
    // GROUPING() of no column is not SQL: a constant stands in.
    k.made = made.isEmpty() ? QByteArray() : ", " + made.join(", ");
    k.selected = selected.isEmpty() ? QByteArray() : ", " + selected.join(", ");
    k.grouping = grouping.isEmpty() ? QByteArray("0") : "GROUPING(" + grouping.join(", ") + ')';
    return k;
}

// The statement that counts the attempts: one row per group of each grouping
// set and duration of its attempts that ended. Durations are kept to the
// millisecond and few attempts differ in theirs, so the counts of each make a
// short histogram that gives the exact median without sorting every attempt.
QByteArray attemptsSql(const QList<GroupBy>& by, bool causes, const QByteArray& where) {
    const KeyColumns k = keyColumns(by, causes, attemptKeySql);
    return "WITH f AS (SELECT started, slot, station, operator, image_label, image_crc32, diagnosis_code, "
           "failed_step, (ended IS NOT NULL AND passed IS TRUE) AS ok, "
           "(ended IS NULL AND (run = ANY($HERE::uuid[]) OR (run = ANY($THERE::uuid[]) AND "
           "started >= $RECENT::timestamptz))) AS running, "
           "(ended IS NULL OR outcome_code = 'unfinished') AS gone, "
           "COALESCE(seconds, 0)::float8 AS seconds FROM attempts WHERE " +
           where +
           "), a AS (SELECT *, (gone AND NOT running) AS unfinished, "
           "CASE WHEN gone THEN NULL ELSE seconds END AS d" +
           k.made + " FROM f) SELECT " + k.grouping + k.selected +
           ", count(*) FILTER (WHERE NOT running), count(*) FILTER (WHERE ok), "
           "count(*) FILTER (WHERE NOT ok AND NOT gone), count(*) FILTER (WHERE unfinished), "
           "count(*) FILTER (WHERE running), d FROM a GROUP BY GROUPING SETS (" +
           groupingSets(by, causes, true) + ')';
}

QByteArray refusedSql(const QList<GroupBy>& by, const QByteArray& where) {
    const KeyColumns k = keyColumns(by, false, refusedKeySql);
    return "WITH a AS (SELECT f.outcome_code = 'region_error' AS other_region" + k.made +
           " FROM refused_radios f LEFT JOIN runs r ON r.run = f.run WHERE " + where + ") SELECT " +
           k.grouping + k.selected +
           ", count(*) FILTER (WHERE other_region), count(*) FILTER (WHERE other_region IS NOT TRUE) "
           "FROM a GROUP BY GROUPING SETS (" +
           groupingSets(by, false) + ')';
}

// A statement with its parameters: the bounds' ($1, $2), then each named one
// ($TZ, $HERE, ...) that the statement uses, numbered after them.
struct Statement {
    QByteArray sql;
    QList<QByteArray> parameters;
};

Statement numbered(QByteArray sql, QList<QByteArray> parameters,
                   const QList<std::pair<QByteArray, QByteArray>>& named) {
    for (const auto& [name, value] : named) {
        if (!sql.contains('$' + name))
            continue;
        parameters.append(value);
        sql.replace('$' + name, '$' + QByteArray::number(parameters.size()));
    }
    return {sql, parameters};
}

// Which grouping set a row of the statements belongs to: -1 for the totals of
// all, the index in `by` of its grouping, or by.size() for the causes.
qsizetype setOf(int grouping, qsizetype columns) {
    if (grouping == (1 << columns) - 1 || columns == 0)
        return -1;
    for (qsizetype i = 0; i < columns; ++i) {
        if ((grouping & (1 << (columns - 1 - i))) == 0)
            return i;
    }
    return -1;
}

} // namespace

namespace {

// The groupings a request shows.
QList<GroupBy> groupingsOf(const ReportRequest& request) {
    if (request.format == ReportFormat::Html)
        return {GroupBy::Day, GroupBy::Cable, GroupBy::Station, GroupBy::Operator, GroupBy::Image};
    if (request.by != GroupBy::None && request.format != ReportFormat::Csv)
        return {request.by};
    return {};
}

// How many attempts of a group ended after each duration, in seconds.
using Durations = std::map<double, qint64>;

// The middle duration, or the mean of the two middle ones, as sorting every
// duration would find it.
std::optional<double> medianOf(const Durations& durations) {
    qint64 n = 0;
    for (const auto& [seconds, count] : durations)
        n += count;
    if (n == 0)
        return std::nullopt;
    // The durations at the places n / 2 - 1 and n / 2 counted from 0.
    std::optional<double> below;
    qint64 passed = 0;
    for (const auto& [seconds, count] : durations) {
        passed += count;
        if (n % 2 == 0 && !below && passed >= n / 2)
            below = seconds;
        if (passed > n / 2)
            return n % 2 ? seconds : (*below + seconds) / 2;
    }
    return std::nullopt;
}

// What the statements' rows came to: the totals of all, and each grouping's
// groups by their keys, in the order of the keys as the file reader sorts them.
struct Counted {
    AttemptTotals all;
    Durations allDurations;
    QList<std::map<QString, AttemptTotals>> groups;
    QList<std::map<QString, Durations>> durations;
    std::map<std::pair<QString, QString>, int> causes;

    AttemptTotals& totalsOf(qsizetype set, const QString& key) {
        if (set < 0)
            return all;
        AttemptTotals& t = groups[set][key];
        t.key = key;
        return t;
    }
    Durations& durationsOf(qsizetype set, const QString& key) {
        return set < 0 ? allDurations : durations[set][key];
    }
    // Each group's median from its durations.
    void takeMedians() {
        all.medianSeconds = medianOf(allDurations);
        for (qsizetype set = 0; set < groups.size(); ++set) {
            for (auto& [key, totals] : groups[set])
                totals.medianSeconds = medianOf(durations[set][key]);
        }
    }
};

void addAttempts(const PgResult& r, qsizetype keys, bool causes, Counted& counted) {
    const qsizetype columns = keys + (causes ? 2 : 0);
    for (int row = 0; row < r.rows(); ++row) {
        const qsizetype set = setOf(r.value(row, 0).toInt(), columns);
        const int n = int(columns) + 1;
        if (set == keys) {
            if (!r.isNull(row, n - 2))
                counted.causes[{r.value(row, n - 2), r.value(row, n - 1)}] += r.value(row, n).toInt();
            continue;
        }
        const QString key = set < 0 ? QString() : keyOf(r, row, int(set) + 1);
        AttemptTotals& t = counted.totalsOf(set, key);
        const int attempts = r.value(row, n).toInt();
        t.attempts += attempts;
        t.passed += r.value(row, n + 1).toInt();
        t.failed += r.value(row, n + 2).toInt();
        t.unfinished += r.value(row, n + 3).toInt();
        t.running += r.value(row, n + 4).toInt();
        // A row with a duration counts attempts that ended, none running.
        if (!r.isNull(row, n + 5))
            counted.durationsOf(set, key)[r.value(row, n + 5).toDouble()] += attempts;
    }
}

void addRefused(const PgResult& r, qsizetype keys, Counted& counted) {
    for (int row = 0; row < r.rows(); ++row) {
        const qsizetype set = setOf(r.value(row, 0).toInt(), keys);
        AttemptTotals& t = counted.totalsOf(set, set < 0 ? QString() : keyOf(r, row, int(set) + 1));
        t.refusedOtherRegion = r.value(row, int(keys) + 1).toInt();
        t.refusedNotARadio = r.value(row, int(keys) + 2).toInt();
    }
}

QList<AttemptTotals> listOf(const std::map<QString, AttemptTotals>& groups) {
    QList<AttemptTotals> list;
    for (const auto& [key, totals] : groups)
        list.append(totals);
    return list;
}

// The counts into the report, each grouping where the request shows it.
void fill(Report& report, const ReportRequest& request, const QList<GroupBy>& by, Counted& counted) {
    report.all = counted.all;
    for (qsizetype i = 0; i < by.size(); ++i) {
        QList<AttemptTotals> groups = listOf(counted.groups[i]);
        if (by[i] == GroupBy::Cable)
            flagCables(groups);
        if (request.format != ReportFormat::Html)
            report.groups = groups;
        else if (by[i] == GroupBy::Day)
            report.days = groups;
        else if (by[i] == GroupBy::Cable)
            report.cables = groups;
        else if (by[i] == GroupBy::Station)
            report.stations = groups;
        else if (by[i] == GroupBy::Operator)
            report.operators = groups;
        else if (by[i] == GroupBy::Image)
            report.images = groups;
    }
    if (request.format == ReportFormat::Html)
        report.causes = causesInOrder(counted.causes);
}

// The time zone days are counted in, as PostgreSQL names it.
QByteArray zoneOf(const ReportRequest& request) {
    if (request.utc)
        return "UTC";
    const QByteArray id = QTimeZone::systemTimeZoneId();
    return id.isEmpty() ? QByteArray("UTC") : id;
}

// The counts of all attempts and radios not updated, by the request's groupings.
bool count(PgConnection& db, const ReportRequest& request, Report& report, QString& error) {
    const auto live = liveRuns(db, error);
    if (!live)
        return false;
    const QList<GroupBy> by = groupingsOf(request);
    const bool causes = request.format == ReportFormat::Html;
    const QByteArray recent =
        QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch() - RunningWindowMs, Qt::UTC)
            .toString(Qt::ISODateWithMs)
            .toUtf8();
    const Statement onAttempts = numbered(
        attemptsSql(by, causes, boundsOn("started", request).where), boundsOn("started", request).parameters,
        {{"TZ", zoneOf(request)}, {"HERE", live->here}, {"THERE", live->there}, {"RECENT", recent}});
    const PgResult attempts = db.exec(onAttempts.sql, onAttempts.parameters);
    const Statement onRefused = numbered(refusedSql(by, boundsOn("f.time", request).where),
                                         boundsOn("f.time", request).parameters, {{"TZ", zoneOf(request)}});
    const PgResult refused = attempts.ok() ? db.exec(onRefused.sql, onRefused.parameters) : PgResult();
    if (!attempts.ok() || !refused.ok()) {
        error = attempts.ok() ? refused.error() : attempts.error();
        return false;
    }
    Counted counted;
    counted.groups.resize(by.size());
    counted.durations.resize(by.size());
    addAttempts(attempts, by.size(), causes, counted);
    counted.takeMedians();
    addRefused(refused, by.size(), counted);
    fill(report, request, by, counted);
    return true;
}

// A time as the database prints it in the statements below, read back.
QDateTime timeOf(const PgResult& r, int row, int column) {
    return recordTimeFrom(r.value(row, column));
}

AttemptRow attemptRowOf(const PgResult& r, int row) {
    AttemptRow a;
    AttemptStart& s = a.start;
    s.attempt = r.value(row, 0);
    s.station = r.value(row, 1);
    s.slot = r.value(row, 2);
    s.device = r.value(row, 3);
    s.operatorName = r.value(row, 4);
    s.image.label = r.value(row, 5);
    s.image.crc32 = r.value(row, 6).toUInt(nullptr, 16);
    s.time = timeOf(r, row, 7);
    a.running = r.value(row, 18) == QLatin1String("t");
    if (r.isNull(row, 8))
        return a;
    AttemptEnd e;
    e.start = s;
    e.time = timeOf(r, row, 8);
    e.outcome = r.value(row, 9);
    e.outcomeCode = r.value(row, 10);
    e.passed = r.value(row, 11) == QLatin1String("t");
    e.failedStep = r.value(row, 12);
    e.diagnosisCode = r.value(row, 13);
    e.diagnosis = r.value(row, 14);
    e.seconds = r.value(row, 15).toDouble();
    e.packetsSent = r.value(row, 16).toInt();
    e.packetsRepeated = r.value(row, 17).toInt();
    a.end = e;
    return a;
}

// Each attempt whole, for the CSV, in the order they began (then by id).
bool readRecords(PgConnection& db, const ReportRequest& request, Report& report, QString& error) {
    const auto live = liveRuns(db, error);
    if (!live)
        return false;
    const QByteArray utc = "to_char(%1 AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')";
    const Bounds b = boundsOn("started", request);
    const QByteArray sql =
        "SELECT attempt::text, station, slot, device, operator, image_label, image_crc32, " +
        QByteArray(utc).replace("%1", "started") + ", " + QByteArray(utc).replace("%1", "ended") +
        ", outcome, outcome_code, COALESCE(passed, false), failed_step, diagnosis_code, diagnosis, seconds, "
        "packets_sent, packets_repeated, (ended IS NULL AND (run = ANY($HERE::uuid[]) OR "
        "(run = ANY($THERE::uuid[]) AND started >= $RECENT::timestamptz))) FROM attempts WHERE " +
        b.where + " ORDER BY started, attempt";
    const QByteArray recent =
        QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch() - RunningWindowMs, Qt::UTC)
            .toString(Qt::ISODateWithMs)
            .toUtf8();
    const Statement statement =
        numbered(sql, b.parameters, {{"HERE", live->here}, {"THERE", live->there}, {"RECENT", recent}});
    const PgResult rows = db.exec(statement.sql, statement.parameters);
    if (!rows.ok()) {
        error = rows.error();
        return false;
    }
    report.records.reserve(rows.rows());
    for (int row = 0; row < rows.rows(); ++row)
        report.records.append(attemptRowOf(rows, row));
    return true;
}

} // namespace

std::optional<Report> reportFromDatabase(const QString& conninfo, const ReportRequest& request,
                                         QString& error) {
    PgConnection db;
    if (!db.open(conninfo, error))
        return std::nullopt;
    // The groupings are counted in one pass, each in a hash table of its
    // groups and their durations: a year of them fits in memory with room
    // for it, where the default spills to disk. The server cannot tell how
    // few groups the keys make and guesses a tenth of the attempts for each
    // grouping; with the page's five that guess outgrows the tables' room and
    // it would sort the year once for each grouping instead. The tables hold
    // only the groups there are, so they get room for the guess. The
    // settings are this session's; a server that refuses them only counts
    // more slowly.
    db.exec("SET work_mem = '256MB'");
    db.exec("SET hash_mem_multiplier = 8");
    Report report;
    report.database = db::printableConninfo(conninfo);
    report.databaseRead = true;
    QString why;
    if (!count(db, request, report, why) ||
        (request.format == ReportFormat::Csv && !readRecords(db, request, report, why))) {
        error = QStringLiteral("%1: %2").arg(report.database, why);
        return std::nullopt;
    }
    return report;
}

} // namespace rqv5
