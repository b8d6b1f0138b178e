#include "database_reader.h"

#include "database_days.h"
#include "db/conninfo.h"
#include "db/migrations.h"
#include "db/pg_connection.h"
#include "record/attempt_record.h"
#include "record/run_info.h"
#include "report_sql.h"
#include "words/translate.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <future>
#include <map>
#include <optional>
#include <vector>

namespace rqv5 {

namespace {

using db::PgConnection;
using db::PgResult;

// A statement's parameters, numbered as they are added: each value is
// written into the text as the "$n" add() gives for it.
struct Parameters {
    QList<QByteArray> values;

    QByteArray add(const QByteArray& value) {
        values.append(value);
        return '$' + QByteArray::number(values.size());
    }
};

// A time as a parameter takes it; null for an invalid one.
QByteArray timeParameter(const QDateTime& time) {
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs).toUtf8() : QByteArray();
}

// The request's bounds on `column`, their values added to `p`.
QByteArray boundsOn(const char* column, const ReportRequest& request, Parameters& p) {
    QByteArrayList terms;
    for (const auto& [time, op] : {std::pair{request.since, ">="}, std::pair{request.until, "<"}}) {
        if (time.isValid())
            terms.append(QByteArray(column) + ' ' + op + ' ' + p.add(timeParameter(time)) + "::timestamptz");
    }
    return terms.isEmpty() ? QByteArray("true") : terms.join(" AND ");
}

// The runs whose open attempts are going on as the report is made, as the
// file reader tells them: no run_end, and on this host a process still
// running; on another host, attempts begun within RunningWindowMs.
struct LiveRuns {
    QByteArray here;  // a uuid[] literal: this host's runs still running
    QByteArray there; // other hosts' runs with no run_end
};

// The schema's version: from 2 on, runs keep process_started.
std::optional<LiveRuns> liveRuns(PgConnection& db, int schema, QString& error) {
    const PgResult open = db.exec(reportSql(schema >= 2 ? "live_runs" : "live_runs_schema_1"));
    if (!open.ok()) {
        error = open.error();
        return std::nullopt;
    }
    const QString host = stationName();
    QStringList here, there;
    for (int i = 0; i < open.rows(); ++i) {
        const RunProcess process{open.value(i, "station"), open.value(i, "pid").toLongLong(),
                                 open.value(i, "boot_id"), open.value(i, "process_started").toULongLong()};
        if (process.host != host)
            there.append(open.value(i, "run"));
        else if (runAlive(process))
            here.append(open.value(i, "run"));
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

// GROUPING SETS over `by` (with `all`, the totals of all first) and, with
// `causes`, the causes of the attempts that did not pass. With `durations`
// each grouping's groups are split by their attempts' durations as well, for
// the medians.
QByteArray groupingSets(const QList<GroupBy>& by, bool causes, bool all, bool durations = false) {
    const QByteArray d = durations ? "d" : "";
    QByteArrayList sets;
    if (all || by.isEmpty())
        sets.append('(' + d + ')');
    for (const GroupBy g : by)
        sets.append(QByteArray("(") + columnOf(g) + (durations ? ", d" : "") + ')');
    if (causes)
        sets.append("(c_code, c_step)");
    return sets.join(", ");
}

// What the statements call the `i`th key of their rows.
QByteArray keyName(qsizetype i) {
    return "key" + QByteArray::number(i);
}

// The `i`th key of a row of a grouping set, as the file reader's grouping names it.
QString keyOf(const PgResult& r, int row, qsizetype i) {
    const int column = r.column(keyName(i).constData());
    return r.isNull(row, column) ? QString() : r.value(row, column);
}

} // namespace

namespace {

// A day of daySql() as the report names it.
QByteArray printedDaySql(const DayPieces& pieces) {
    return pieces.byName ? "to_char(k_day, 'YYYY-MM-DD')" : "to_char(k_day AT TIME ZONE 'UTC', 'YYYY-MM-DD')";
}

// Each grouping's key, of a group of attempts (with its place's texts and
// its flags ok, gone and running; a day as r_day) and of a refused radio
// (`f`, with its run `r`), as the file reader makes it.
QByteArray attemptKeySql(GroupBy by, const DayPieces&, const QByteArray&) {
    switch (by) {
    case GroupBy::Day:
        return "r_day";
    case GroupBy::Cable:
        return "slot";
    case GroupBy::Image:
        return "image";
    case GroupBy::Diagnosis:
        return "CASE WHEN ok THEN 'none' WHEN running THEN 'running' WHEN gone THEN 'unfinished' "
               "ELSE diagnosis END";
    case GroupBy::Operator:
        return "operator";
    case GroupBy::Station:
        return "station";
    case GroupBy::None:
        break;
    }
    return {};
}

QByteArray refusedKeySql(GroupBy by, const DayPieces& pieces, const QByteArray& zone) {
    switch (by) {
    case GroupBy::Day:
        return daySql("f.time", pieces, zone);
    case GroupBy::Cable:
        return "COALESCE(f.slot, '')";
    case GroupBy::Image:
        return "CASE WHEN r.run IS NULL THEN 'unknown' ELSE report_image_key(r.image_label, r.image_crc32) "
               "END";
    case GroupBy::Diagnosis:
        return "COALESCE(NULLIF(f.diagnosis_code, ''), 'unknown')";
    case GroupBy::Operator:
        // A refused radio's operator is its own (kept from schema 2 on,
        // which the counts' schema 3 has), else its run's.
        return "COALESCE(f.operator, r.operator, '')";
    case GroupBy::Station:
        return "COALESCE(f.station, '')";
    case GroupBy::None:
        break;
    }
    return {};
}

// The key columns of `by` as selected and as GROUPING() names them.
struct KeyColumns {
    QByteArray made;        // "expr AS k_x, ..." for the inner select
    QByteArray selected;    // "k_x AS key0, ..." (days as text) for the outer select
    QByteArrayList named;   // "k_x AS s0", ...: each as made, named by its place
    QByteArrayList printed; // each of those (s0, ...) as the report names it
    QByteArrayList parts;   // each of those as told apart from the others
    QByteArrayList columns; // "k_x", ..., as made
    QByteArray grouping;    // the arguments of GROUPING()
};

KeyColumns keyColumns(const QList<GroupBy>& by, bool causes, const DayPieces& pieces, const QByteArray& zone,
                      QByteArray (*keySql)(GroupBy, const DayPieces&, const QByteArray&)) {
    KeyColumns k;
    QByteArrayList made, selected, grouping;
    for (const GroupBy g : by) {
        made.append(keySql(g, pieces, zone) + " AS " + columnOf(g));
        selected.append((g == GroupBy::Day ? printedDaySql(pieces) : QByteArray(columnOf(g))) + " AS " +
                        keyName(selected.size()));
        grouping.append(columnOf(g));
    }
    if (causes) {
        made.append("CASE WHEN ok OR running THEN NULL WHEN gone THEN 'unfinished' ELSE diagnosis END "
                    "AS c_code");
        made.append("CASE WHEN ok OR running THEN NULL WHEN gone THEN '' ELSE failed_step END AS c_step");
        selected << "c_code AS " + keyName(selected.size());
        selected << "c_step AS " + keyName(selected.size());
        grouping << "c_code"
                 << "c_step";
    }
    // GROUPING() of no column is not SQL: a constant stands in.
    k.made = made.isEmpty() ? QByteArray() : ", " + made.join(", ");
    k.selected = selected.isEmpty() ? QByteArray() : ", " + selected.join(", ");
    // Days are kept as times until the groups are found, and printed last;
    // the other keys are told apart by their bytes, with no collation.
    for (qsizetype i = 0; i < grouping.size(); ++i) {
        const QByteArray name = 's' + QByteArray::number(i);
        const bool day = grouping[i] == columnOf(GroupBy::Day);
        k.named.append(grouping[i] + " AS " + name);
        k.printed.append((day ? printedDaySql(pieces).replace("k_day", name) : name) + " AS " + keyName(i));
        k.parts.append(day ? name : name + " COLLATE \"C\"");
    }
    k.grouping = grouping.isEmpty() ? QByteArray("0") : "GROUPING(" + grouping.join(", ") + ')';
    k.columns = grouping;
    return k;
}

// The attempts counted by every key of `by` (with `causes`, by their causes
// too) and by duration (`d`, in milliseconds, null for those that never
// ended), with the keys as the report names them (`k`): one pass over
// report_attempts, where each attempt's figures are kept narrow, and one group
// to find for each, in a plain GROUP BY the server may share among parallel
// workers. The attempts are grouped by their day, or by their place (the
// number standing for all their other keys), and by their figure (duration
// and how they ended, in one number) and whether they still run; the counts
// of each kind, the durations and the keys' texts are made of those for each
// group, not for each attempt.
QByteArray countedSql(const QList<GroupBy>& by, bool causes, const KeyColumns& k, const QByteArray& where,
                      const DayPieces& pieces, const QByteArray& zone, const QByteArray& running) {
    const bool day = by.contains(GroupBy::Day);
    const bool place = causes || by.size() > (day ? 1 : 0);
    QByteArray made, keys;
    if (day) {
        made += daySql("started", pieces, zone) + " AS r_day, ";
        keys += "r_day, ";
    }
    if (place) {
        made += "place, ";
        keys += "place, ";
    }
    return "WITH c AS (SELECT " + made + "figure, " + running +
           " AS running, count(*)::integer AS n FROM report_attempts "
           "WHERE " +
           where + " GROUP BY " + keys + "figure, running), e AS (SELECT c.*" +
           (place ? ", p.station, p.slot, p.operator, p.image, p.diagnosis, p.failed_step" : "") +
           ", (figure & 1) = 1 AS ok, (figure & 2) = 2 AS gone FROM c" +
           (place ? " JOIN report_places p ON p.id = c.place" : "") + ") SELECT " + k.made.mid(2) +
           (k.made.isEmpty() ? "" : ", ") +
           "CASE WHEN running THEN 0 ELSE n END AS n_all, CASE WHEN ok THEN n ELSE 0 END AS n_passed, "
           "CASE WHEN ok OR gone THEN 0 ELSE n END AS n_failed, "
           "CASE WHEN gone AND NOT running THEN n ELSE 0 END AS n_unfinished, "
           "CASE WHEN running THEN n ELSE 0 END AS n_running, CASE WHEN gone THEN NULL ELSE figure >> 2 END "
           "AS d FROM e";
}

// The statement that counts the attempts: one row per group of each grouping
// set, with its median duration. The attempts are counted by all the keys at
// once and by their durations (countedSql), and those counts summed by each
// grouping set: the attempts are read once and each is put in one group, not
// one of each grouping. Durations are kept to the millisecond and few
// attempts differ in theirs, so the counts of each make a short histogram
// whose running sum finds the middle durations without sorting every attempt.
// Durations are grouped as whole milliseconds; the client takes the mean of
// the two middle ones as the file reader takes it. The totals of all (`all`)
// are the first grouping's histograms summed.
QByteArray attemptsSql(const QList<GroupBy>& by, bool causes, bool all, const QByteArray& where,
                       const DayPieces& pieces, const QByteArray& zone, const QByteArray& running) {
    const KeyColumns k = keyColumns(by, causes, pieces, zone, attemptKeySql);
    const qsizetype columns = k.named.size();
    QByteArray keys, printed, parts, nulls;
    for (qsizetype i = 0; i < columns; ++i) {
        keys += ", s" + QByteArray::number(i);
        printed += ", " + k.printed[i];
        parts += ", " + k.parts[i];
        nulls += ", NULL";
    }
    const QByteArray named = columns ? ", " + k.named.join(", ") : QByteArray();
    // Counts stay integers up to the last sums: a sum of bigints is a numeric,
    // which the windows below add far more slowly.
    const QByteArray sums = "sum(n_all)::integer AS n_all, sum(n_passed)::integer AS n_passed, "
                            "sum(n_failed)::integer AS n_failed, sum(n_unfinished)::integer AS n_unfinished, "
                            "sum(n_running)::integer AS n_running";
    // With one grouping set the counted rows are its groups already.
    const QByteArray sets = groupingSets(by, causes, false, true);
    const QByteArray h =
        sets.contains("), (")
            ? "SELECT " + k.grouping + " AS g" + named + ", " + sums + ", d FROM l GROUP BY GROUPING SETS (" +
                  sets + ')'
            : "SELECT 0 AS g" + named + ", n_all, n_passed, n_failed, n_unfinished, n_running, d FROM l";
    const QByteArray grouped =
        all && !by.isEmpty()
            ? "SELECT * FROM h UNION ALL SELECT " + QByteArray::number((1 << columns) - 1) + nulls + ", " +
                  sums +
                  ", d FROM h WHERE g = " + QByteArray::number(((1 << columns) - 1) & ~(1 << (columns - 1))) +
                  " GROUP BY d"
            : QByteArray("SELECT * FROM h");
    const QByteArray ended = "sum(CASE WHEN d IS NULL THEN 0 ELSE n_all END)";
    return "WITH l AS (" + countedSql(by, causes, k, where, pieces, zone, running) + "),\nh AS (" + h +
           "),\nw AS (SELECT *, " + ended + " OVER p AS ended, " + ended +
           " OVER (p ORDER BY d ROWS UNBOUNDED PRECEDING) AS below FROM (" + grouped +
           ") x WINDOW p AS (PARTITION BY g" + parts + "))\nSELECT g" + printed +
           ", sum(n_all) AS n_all, sum(n_passed) AS n_passed, sum(n_failed) AS n_failed, "
           "sum(n_unfinished) AS n_unfinished, sum(n_running) AS n_running, "
           "min(d) FILTER (WHERE d IS NOT NULL AND below > (ended - 1) / 2) AS lower_middle, "
           "min(d) FILTER (WHERE d IS NOT NULL AND below > ended / 2) AS upper_middle, "
           "max(ended) AS ended\n  FROM w\n GROUP BY g" +
           keys;
}

QByteArray refusedSql(const QList<GroupBy>& by, const QByteArray& where, const DayPieces& pieces,
                      const QByteArray& zone) {
    const KeyColumns k = keyColumns(by, false, pieces, zone, refusedKeySql);
    return "WITH a AS (SELECT f.outcome_code = 'region_error' AS other_region" + k.made +
           " FROM refused_radios f LEFT JOIN runs r ON r.run = f.run WHERE " + where + ")\nSELECT " +
           k.grouping + " AS g" + k.selected +
           ", count(*) FILTER (WHERE other_region) AS other_region, "
           "count(*) FILTER (WHERE other_region IS NOT TRUE) AS not_a_radio\n  FROM a\n GROUP BY GROUPING "
           "SETS (" +
           groupingSets(by, false, true) + ')';
}

// A statement with its parameters, $1 on.
struct Statement {
    QByteArray sql;
    QList<QByteArray> parameters;
    // Run without parallel workers: it is one of several run at once that
    // share the server's processors among them.
    bool alone = false;
};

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

// Groupings counted by one statement, with the causes or without.
struct Share {
    QList<GroupBy> by;
    bool causes = false;
    bool all = false;              // with the totals of all
    std::optional<qint64> fromMs;  // only the attempts begun from then
    std::optional<qint64> untilMs; // and before then
};

// The statements the groupings are counted by, run at once on connections
// of their own. Days go apart from the other groupings, a span of time each
// between the partings (dayPartings()): a day and a duration make many groups
// where the cables, stations, operators and images, counted together, make
// few. The totals of all come with the other groupings (alone with --by day).
QList<Share> sharesOf(const QList<GroupBy>& by, bool causes, const QList<qint64>& partings) {
    if (by.isEmpty() || by.first() != GroupBy::Day || (by.size() == 1 && partings.isEmpty()))
        return {{by, causes, true, {}, {}}};
    QList<Share> shares{{by.mid(1), causes, true, {}, {}}};
    for (qsizetype i = 0; i <= partings.size(); ++i) {
        Share days{{GroupBy::Day}, false, false, {}, {}};
        if (i > 0)
            days.fromMs = partings[i - 1];
        if (i < partings.size())
            days.untilMs = partings[i];
        shares.append(days);
    }
    return shares;
}

// What the statements' rows came to: the totals of all, and each grouping's
// groups by their keys, in the order of the keys as the file reader sorts them.
struct Counted {
    AttemptTotals all;
    QList<std::map<QString, AttemptTotals>> groups;
    std::map<std::pair<QString, QString>, int> causes;

    AttemptTotals& totalsOf(qsizetype set, const QString& key) {
        if (set < 0)
            return all;
        AttemptTotals& t = groups[set][key];
        t.key = key;
        return t;
    }
};

// The middle duration of `ended` attempts, or the mean of the two middle
// ones, as sorting every duration would find it. The durations come in whole
// milliseconds; a thousandth of one is the same number as the seconds the log
// wrote with three decimals, read as text.
std::optional<double> medianOf(const PgResult& r, int row) {
    if (r.isNull(row, r.column("lower_middle")))
        return std::nullopt;
    const double below = double(r.value(row, "lower_middle").toLongLong()) / 1000.0;
    const double above = double(r.value(row, "upper_middle").toLongLong()) / 1000.0;
    return r.value(row, "ended").toLongLong() % 2 ? below : (below + above) / 2;
}

// The rows of a statement over `share`'s groupings, whose places among all
// the report's groupings are `places`.
void addAttempts(const PgResult& r, const Share& share, const QList<qsizetype>& places, Counted& counted) {
    const qsizetype keys = share.by.size();
    const qsizetype columns = keys + (share.causes ? 2 : 0);
    const QByteArray code = keyName(keys);
    const QByteArray step = keyName(keys + 1);
    for (int row = 0; row < r.rows(); ++row) {
        const qsizetype column = setOf(r.value(row, "g").toInt(), columns);
        if (column == keys) {
            if (!r.isNull(row, r.column(code.constData())))
                counted.causes[{r.value(row, code.constData()), r.value(row, step.constData())}] +=
                    r.value(row, "n_all").toInt();
            continue;
        }
        const qsizetype set = column < 0 ? column : places[column];
        AttemptTotals& t = counted.totalsOf(set, set < 0 ? QString() : keyOf(r, row, column));
        t.attempts = r.value(row, "n_all").toInt();
        t.passed = r.value(row, "n_passed").toInt();
        t.failed = r.value(row, "n_failed").toInt();
        t.unfinished = r.value(row, "n_unfinished").toInt();
        t.running = r.value(row, "n_running").toInt();
        t.medianSeconds = medianOf(r, row);
    }
}

void addRefused(const PgResult& r, qsizetype keys, Counted& counted) {
    for (int row = 0; row < r.rows(); ++row) {
        const qsizetype set = setOf(r.value(row, "g").toInt(), keys);
        AttemptTotals& t = counted.totalsOf(set, set < 0 ? QString() : keyOf(r, row, set));
        t.refusedOtherRegion = r.value(row, "other_region").toInt();
        t.refusedNotARadio = r.value(row, "not_a_radio").toInt();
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

// The days of the report: the pieces of the viewer's zone over the times of
// every attempt and refused radio there is (from the indexes on those times,
// without a scan), and where they are parted among statements run at once,
// as many as the server gives one statement processes.
struct Days {
    DayPieces pieces;
    QList<qint64> partings;
};

std::optional<Days> daysOf(PgConnection& db, const ReportRequest& request, const QList<GroupBy>& by,
                           QString& error) {
    if (!by.contains(GroupBy::Day))
        return Days{DayPieces{{}, {0}, false}, {}};
    const PgResult span = db.exec(reportSql("day_span"));
    if (!span.ok()) {
        error = span.error();
        return std::nullopt;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 first =
        span.isNull(0, span.column("first_ms")) ? now : span.value(0, "first_ms").toLongLong();
    const qint64 last = span.isNull(0, span.column("last_ms")) ? now : span.value(0, "last_ms").toLongLong();
    Days days{dayPieces(request.utc, first, last), {}};
    const qint64 from = request.since.isValid() ? std::max(first, request.since.toMSecsSinceEpoch()) : first;
    const qint64 until = request.until.isValid() ? std::min(last, request.until.toMSecsSinceEpoch()) : last;
    days.partings = dayPartings(days.pieces, from, until, std::clamp(span.value(0, "workers").toInt(), 1, 8));
    return days;
}

// The settings of a session that counts (this session's only; a server that
// refuses them only counts more slowly), each set on its own.
//
// A statement counts each of its groupings in a hash table of its groups and
// their durations: a year of them fits in memory with room for it, where the
// default spills to disk. The server cannot tell how few groups the keys make
// and guesses a tenth of the attempts for each grouping; with several
// groupings that guess outgrows the tables' room and it would sort the year
// once for each grouping instead. The tables hold only the groups there are,
// so they get room for the guess. Compiling the statements' expressions to
// machine code takes the server longer (seconds, in each parallel worker)
// than it saves on a year of attempts: the report's statements are run once
// each. The same guesses make the groups that parallel workers hand back look
// so many that the server would count alone; each hands back few.
const QByteArrayList& sessionSettings() {
    static const QByteArrayList settings{"SET work_mem = '256MB'", "SET jit = off",
                                         "SET hash_mem_multiplier = 8", "SET parallel_tuple_cost = 0.001"};
    return settings;
}

void setUpSession(PgConnection& db) {
    for (const QByteArray& setting : sessionSettings())
        db.exec(setting);
}

// Each statement's result: the first run on `db`, the others at the same
// time, each on a connection of its own (or on `db` after the first where
// one cannot be opened), in the transaction whose `snapshot` db exported:
// every statement sees the same attempts, however many ship adds meanwhile,
// so the days add up to the totals.
std::vector<PgResult> runAtOnce(PgConnection& db, const QString& conninfo, const QList<Statement>& statements,
                                const QByteArray& snapshot) {
    const std::chrono::milliseconds deadline = db.deadline();
    const auto run = [](PgConnection& connection, const Statement& statement) {
        if (statement.alone)
            connection.exec("SET max_parallel_workers_per_gather = 0");
        PgResult r = connection.exec(statement.sql, statement.parameters);
        if (statement.alone)
            connection.exec("RESET max_parallel_workers_per_gather");
        return r;
    };
    std::vector<std::future<PgResult>> others;
    for (qsizetype i = 1; i < statements.size(); ++i) {
        others.push_back(std::async(std::launch::async, [conninfo, run, snapshot, deadline,
                                                         statement = statements[i]] {
            PgConnection own;
            own.setDeadline(deadline);
            QString unused;
            if (!own.open(conninfo, unused, QStringLiteral("rqv5flash log")))
                return PgResult();
            setUpSession(own);
            if (!snapshot.isEmpty() && (!own.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY").ok() ||
                                        !own.exec("SET TRANSACTION SNAPSHOT " + own.literal(snapshot)).ok()))
                return PgResult();
            return run(own, statement);
        }));
    }
    std::vector<PgResult> results;
    results.push_back(run(db, statements.first()));
    for (qsizetype i = 1; i < statements.size(); ++i) {
        PgResult r = others[size_t(i - 1)].get();
        // A statement that did not answer in time is not run again: the
        // report ends by its deadline. One whose connection could not be
        // had runs on the first.
        const bool late = r.failure() == db::PgFailure::Deadline || r.failure() == db::PgFailure::Interrupted;
        results.push_back(r.ok() || late || !db.isOpen() ? std::move(r) : run(db, statements[i]));
    }
    return results;
}

// Since when an attempt of another host's run with no run_end counts as running.
QByteArray recentTime() {
    return timeParameter(
        QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch() - RunningWindowMs, Qt::UTC));
}

// Whether an attempt of report_attempts is going on as the report is made.
QByteArray runningSql(const LiveRuns& live, const QByteArray& recent, Parameters& p) {
    // Numbered in the order they are written.
    const QByteArray here = p.add(live.here);
    const QByteArray there = p.add(live.there);
    const QByteArray since = p.add(recent);
    return "(run IS NOT NULL AND (run = ANY(" + here + "::uuid[]) OR (run = ANY(" + there +
           "::uuid[]) AND started >= " + since + "::timestamptz)))";
}

// The statement counting the attempts of `share`, whole, with its parameters.
Statement attemptsStatement(const Share& share, const ReportRequest& request, const DayPieces& pieces,
                            const LiveRuns& live, const QByteArray& recent) {
    Parameters p;
    QByteArray where = boundsOn("started", request, p);
    const auto at = [](qint64 ms) { return timeParameter(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)); };
    if (share.fromMs)
        where += " AND started >= " + p.add(at(*share.fromMs)) + "::timestamptz";
    if (share.untilMs)
        where += " AND started < " + p.add(at(*share.untilMs)) + "::timestamptz";
    const QByteArray zone =
        pieces.byName && share.by.contains(GroupBy::Day) ? p.add(zoneOf(request)) : QByteArray();
    const QByteArray running = runningSql(live, recent, p);
    return {attemptsSql(share.by, share.causes, share.all, where, pieces, zone, running), p.values, false};
}

// The statement counting the radios not updated by `by`, whole, with its parameters.
Statement refusedStatement(const QList<GroupBy>& by, const ReportRequest& request, const DayPieces& pieces) {
    Parameters p;
    const QByteArray where = boundsOn("f.time", request, p);
    const QByteArray zone =
        pieces.byName && by.contains(GroupBy::Day) ? p.add(zoneOf(request)) : QByteArray();
    return {refusedSql(by, where, pieces, zone), p.values, false};
}

// The statements that count for a request, and what each counts.
struct Counting {
    QList<GroupBy> by;
    QList<Share> shares;
    QList<Statement> statements; // one for each share, then the radios not updated
};

// The statements counting for `request` in a schema of version `schema`:
// the runs still going on and the span of the days are read to make them.
std::optional<Counting> countingOf(PgConnection& db, const ReportRequest& request, int schema,
                                   QString& error) {
    // The counts are made of the attempts' figures (schema 3), which a
    // database made by an older rqv5flash does not have until its schema is
    // brought up to date.
    if (schema < 3) {
        error = translate("database", "the database's schema is older than this program's: bring it up "
                                      "to date with rqv5flash ship --migrate --database URL");
        return std::nullopt;
    }
    const auto live = liveRuns(db, schema, error);
    if (!live)
        return std::nullopt;
    Counting c;
    c.by = groupingsOf(request);
    const std::optional<Days> days = daysOf(db, request, c.by, error);
    if (!days)
        return std::nullopt;
    const QByteArray recent = recentTime();
    c.shares = sharesOf(c.by, request.format == ReportFormat::Html, days->partings);
    for (const Share& share : c.shares) {
        Statement statement = attemptsStatement(share, request, days->pieces, *live, recent);
        statement.alone = c.shares.size() > 2 && share.by == QList<GroupBy>{GroupBy::Day};
        c.statements.append(statement);
    }
    c.statements.append(refusedStatement(c.by, request, days->pieces));
    return c;
}

// The counts of all attempts and radios not updated, by the request's groupings.
bool count(PgConnection& db, const QString& conninfo, const ReportRequest& request, int schema,
           Report& report, QString& error) {
    // One view of the tables for all the statements, on every connection
    // (where the server cannot share it, each statement has its own).
    QByteArray snapshot;
    if (db.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY").ok()) {
        static const QRegularExpression id(QStringLiteral("^[0-9A-Fa-f-]+$"));
        const PgResult exported = db.exec("SELECT pg_export_snapshot() AS snapshot");
        if (exported.ok() && id.match(exported.value(0, "snapshot")).hasMatch())
            snapshot = exported.value(0, "snapshot").toUtf8();
        else
            db.exec("ROLLBACK");
    }
    const std::optional<Counting> counting = countingOf(db, request, schema, error);
    if (!counting)
        return false;
    const std::vector<PgResult> results = runAtOnce(db, conninfo, counting->statements, snapshot);
    if (!snapshot.isEmpty())
        db.exec("COMMIT");
    for (const PgResult& r : results) {
        if (!r.ok()) {
            error = r.error();
            return false;
        }
    }
    Counted counted;
    counted.groups.resize(counting->by.size());
    for (qsizetype i = 0; i < counting->shares.size(); ++i) {
        QList<qsizetype> places;
        for (const GroupBy g : counting->shares[i].by)
            places.append(counting->by.indexOf(g));
        addAttempts(results[size_t(i)], counting->shares[i], places, counted);
    }
    addRefused(results.back(), counting->by.size(), counted);
    fill(report, request, counting->by, counted);
    return true;
}

// A time as the database prints it in the statements below, read back.
QDateTime timeOf(const PgResult& r, int row, const char* column) {
    return recordTimeFrom(r.value(row, column));
}

AttemptRow attemptRowOf(const PgResult& r, int row) {
    AttemptRow a;
    AttemptStart& s = a.start;
    s.attempt = r.value(row, "attempt");
    s.station = r.value(row, "station");
    s.slot = r.value(row, "slot");
    s.device = r.value(row, "device");
    s.operatorName = r.value(row, "operator");
    s.image.label = r.value(row, "image_label");
    s.image.crc32 = r.value(row, "image_crc32").toUInt(nullptr, 16);
    s.time = timeOf(r, row, "started");
    a.running = r.value(row, "running") == QLatin1String("t");
    if (r.isNull(row, r.column("ended")))
        return a;
    AttemptEnd e;
    e.start = s;
    e.time = timeOf(r, row, "ended");
    e.outcome = r.value(row, "outcome");
    e.outcomeCode = r.value(row, "outcome_code");
    e.passed = r.value(row, "passed") == QLatin1String("t");
    e.failedStep = r.value(row, "failed_step");
    e.diagnosisCode = r.value(row, "diagnosis_code");
    e.diagnosis = r.value(row, "diagnosis");
    e.seconds = r.value(row, "seconds").toDouble();
    e.packetsSent = r.value(row, "packets_sent").toInt();
    e.packetsRepeated = r.value(row, "packets_repeated").toInt();
    a.end = e;
    return a;
}

// The statement reading each attempt whole for the CSV (report/sql/attempts_csv.sql).
std::optional<Statement> csvStatement(PgConnection& db, const ReportRequest& request, int schema,
                                      QString& error) {
    const auto live = liveRuns(db, schema, error);
    if (!live)
        return std::nullopt;
    return Statement{
        reportSql("attempts_csv"),
        {timeParameter(request.since), timeParameter(request.until), live->here, live->there, recentTime()},
        false};
}

// Each attempt whole, for the CSV, in the order they began (then by id).
bool readRecords(PgConnection& db, const ReportRequest& request, int schema, Report& report, QString& error) {
    const std::optional<Statement> statement = csvStatement(db, request, schema, error);
    if (!statement)
        return false;
    // Through a cursor, a batch at a time: a year of attempts is more than
    // the client's memory holds. Each batch goes to the request's taker
    // where there is one (the CSV, written as it comes).
    const PgResult begun = db.exec("BEGIN READ ONLY");
    const PgResult declared =
        begun.ok() ? db.exec("DECLARE csv NO SCROLL CURSOR FOR " + statement->sql, statement->parameters)
                   : PgResult();
    if (!declared.ok()) {
        error = begun.ok() ? declared.error() : begun.error();
        return false;
    }
    for (;;) {
        const PgResult rows = db.exec("FETCH 10000 FROM csv");
        if (!rows.ok()) {
            error = rows.error();
            return false;
        }
        if (rows.rows() == 0)
            break;
        QList<AttemptRow> batch;
        batch.reserve(rows.rows());
        for (int row = 0; row < rows.rows(); ++row)
            batch.append(attemptRowOf(rows, row));
        if (request.takeRecords)
            request.takeRecords(batch);
        else
            report.records += batch;
    }
    db.exec("COMMIT");
    return true;
}

// A statement as a DBA pastes it into psql: its parameters listed in a
// comment each, as literals, then its text whole.
QByteArray shownStatement(const PgConnection& db, const Statement& statement) {
    QByteArray out;
    for (qsizetype i = 0; i < statement.parameters.size(); ++i) {
        const QByteArray& value = statement.parameters[i];
        out += "-- $" + QByteArray::number(i + 1) + " = " +
               (value.isNull() ? QByteArray("NULL") : db.literal(value)) + '\n';
    }
    return out + statement.sql.trimmed() + ";\n";
}

// The connection to read `conninfo`'s records on, set up to count. False
// with `error` set when it cannot be had.
bool openToRead(PgConnection& db, const QString& conninfo, const ReportRequest& request, QString& error) {
    db.setDeadline(request.databaseDeadline);
    if (!db.open(conninfo, error, QStringLiteral("rqv5flash log")))
        return false;
    setUpSession(db);
    return true;
}

} // namespace

std::optional<Report> reportFromDatabase(const QString& conninfo, const ReportRequest& request,
                                         QString& error) {
    PgConnection db;
    if (!openToRead(db, conninfo, request, error))
        return std::nullopt;
    Report report;
    report.database = db::printableConninfo(conninfo);
    report.databaseRead = true;
    QString why;
    const std::optional<int> schema = db::schemaVersion(db, why);
    // The CSV is the attempts alone, none of the counts.
    if (!schema ||
        (request.format == ReportFormat::Csv ? !readRecords(db, request, *schema, report, why)
                                             : !count(db, conninfo, request, *schema, report, why))) {
        error = QStringLiteral("%1: %2").arg(report.database, why);
        return std::nullopt;
    }
    return report;
}

std::optional<QByteArray> databaseStatements(const QString& conninfo, const ReportRequest& request,
                                             QString& error) {
    PgConnection db;
    if (!openToRead(db, conninfo, request, error))
        return std::nullopt;
    QString why;
    const std::optional<int> schema = db::schemaVersion(db, why);
    QList<Statement> statements;
    if (schema && request.format == ReportFormat::Csv) {
        if (const auto csv = csvStatement(db, request, *schema, why))
            statements.append(*csv);
    } else if (schema) {
        if (const auto counting = countingOf(db, request, *schema, why))
            statements = counting->statements;
    }
    if (statements.isEmpty()) {
        error = QStringLiteral("%1: %2").arg(db::printableConninfo(conninfo), why);
        return std::nullopt;
    }
    QByteArray out;
    for (const QByteArray& setting : sessionSettings())
        out += setting + ";\n";
    for (const Statement& statement : statements) {
        out += '\n';
        if (statement.alone)
            out += "SET max_parallel_workers_per_gather = 0;\n\n";
        out += shownStatement(db, statement);
        if (statement.alone)
            out += "\nRESET max_parallel_workers_per_gather;\n";
    }
    return out;
}

} // namespace rqv5
