#include "database_reader.h"

#include "database_days.h"
#include "db/conninfo.h"
#include "db/pg_connection.h"
#include "record/attempt_record.h"
#include "record/run_info.h"

#include <QCoreApplication>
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

// The key of a row of a grouping set, as the file reader's grouping names it.
QString keyOf(const PgResult& r, int row, int column) {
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
QByteArray attemptKeySql(GroupBy by, const DayPieces&) {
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

QByteArray refusedKeySql(GroupBy by, const DayPieces& pieces) {
    switch (by) {
    case GroupBy::Day:
        return daySql("f.time", pieces);
    case GroupBy::Cable:
        return "COALESCE(f.slot, '')";
    case GroupBy::Image:
        return "CASE WHEN r.run IS NULL THEN 'unknown' ELSE report_image_key(r.image_label, r.image_crc32) "
               "END";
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
    QByteArray made;        // "expr AS k_x, ..." for the inner select
    QByteArray selected;    // "k_x, ..." (days as text) for the outer select
    QByteArrayList named;   // "k_x AS s0", ...: each as made, named by its place
    QByteArrayList printed; // each of those (s0, ...) as the report names it
    QByteArrayList parts;   // each of those as told apart from the others
    QByteArrayList columns; // "k_x", ..., as made
    QByteArray grouping;    // the arguments of GROUPING()
};

KeyColumns keyColumns(const QList<GroupBy>& by, bool causes, const DayPieces& pieces,
                      QByteArray (*keySql)(GroupBy, const DayPieces&)) {
    KeyColumns k;
    QByteArrayList made, selected, grouping;
    for (const GroupBy g : by) {
        made.append(keySql(g, pieces) + " AS " + columnOf(g));
        selected.append(g == GroupBy::Day ? printedDaySql(pieces) : QByteArray(columnOf(g)));
        grouping.append(columnOf(g));
    }
    if (causes) {
        made.append("CASE WHEN ok OR running THEN NULL WHEN gone THEN 'unfinished' ELSE diagnosis END "
                    "AS c_code");
        made.append("CASE WHEN ok OR running THEN NULL WHEN gone THEN '' ELSE failed_step END AS c_step");
        selected << "c_code"
                 << "c_step";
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
        k.printed.append(day ? printedDaySql(pieces).replace("k_day", name) : name);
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
                      const DayPieces& pieces) {
    const bool day = by.contains(GroupBy::Day);
    const bool place = causes || by.size() > (day ? 1 : 0);
    QByteArray made, keys;
    if (day) {
        made += daySql("started", pieces) + " AS r_day, ";
        keys += "r_day, ";
    }
    if (place) {
        made += "place, ";
        keys += "place, ";
    }
    return "WITH c AS (SELECT " + made +
           "figure, (run IS NOT NULL AND (run = ANY($HERE::uuid[]) OR (run = ANY($THERE::uuid[]) AND "
           "started >= $RECENT::timestamptz))) AS running, count(*)::integer AS n FROM report_attempts "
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
                       const DayPieces& pieces) {
    const KeyColumns k = keyColumns(by, causes, pieces, attemptKeySql);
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
    return "WITH l AS (" + countedSql(by, causes, k, where, pieces) + "), h AS (" + h +
           "), w AS (SELECT *, " + ended + " OVER p AS ended, " + ended +
           " OVER (p ORDER BY d ROWS UNBOUNDED PRECEDING) AS below FROM (" + grouped +
           ") x WINDOW p AS (PARTITION BY g" + parts + ")) SELECT g" + printed +
           ", sum(n_all), sum(n_passed), sum(n_failed), sum(n_unfinished), sum(n_running), "
           "min(d) FILTER (WHERE d IS NOT NULL AND below > (ended - 1) / 2), "
           "min(d) FILTER (WHERE d IS NOT NULL AND below > ended / 2), max(ended) FROM w GROUP BY g" +
           keys;
}

QByteArray refusedSql(const QList<GroupBy>& by, const QByteArray& where, const DayPieces& pieces) {
    const KeyColumns k = keyColumns(by, false, pieces, refusedKeySql);
    return "WITH a AS (SELECT f.outcome_code = 'region_error' AS other_region" + k.made +
           " FROM refused_radios f LEFT JOIN runs r ON r.run = f.run WHERE " + where + ") SELECT " +
           k.grouping + k.selected +
           ", count(*) FILTER (WHERE other_region), count(*) FILTER (WHERE other_region IS NOT TRUE) "
           "FROM a GROUP BY GROUPING SETS (" +
           groupingSets(by, false, true) + ')';
}

// A statement with its parameters: the bounds' ($1, $2), then each named one
// ($TZ, $HERE, ...) that the statement uses, numbered after them.
struct Statement {
    QByteArray sql;
    QList<QByteArray> parameters;
    // Run without parallel workers: it is one of several run at once that
    // share the server's processors among them.
    bool alone = false;
};

Statement numbered(QByteArray sql, QList<QByteArray> parameters,
                   const QList<std::pair<QByteArray, QByteArray>>& named) {
    for (const auto& [name, value] : named) {
        if (!sql.contains('$' + name))
            continue;
        parameters.append(value);
        sql.replace('$' + name, '$' + QByteArray::number(parameters.size()));
    }
    return {sql, parameters, false};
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
std::optional<double> medianOf(const PgResult& r, int row, int lower) {
    if (r.isNull(row, lower))
        return std::nullopt;
    const double below = double(r.value(row, lower).toLongLong()) / 1000.0;
    const double above = double(r.value(row, lower + 1).toLongLong()) / 1000.0;
    return r.value(row, lower + 2).toLongLong() % 2 ? below : (below + above) / 2;
}

// The rows of a statement over `share`'s groupings, whose places among all
// the report's groupings are `places`.
void addAttempts(const PgResult& r, const Share& share, const QList<qsizetype>& places, Counted& counted) {
    const qsizetype keys = share.by.size();
    const qsizetype columns = keys + (share.causes ? 2 : 0);
    const int n = int(columns) + 1;
    for (int row = 0; row < r.rows(); ++row) {
        const qsizetype column = setOf(r.value(row, 0).toInt(), columns);
        if (column == keys) {
            if (!r.isNull(row, n - 2))
                counted.causes[{r.value(row, n - 2), r.value(row, n - 1)}] += r.value(row, n).toInt();
            continue;
        }
        const qsizetype set = column < 0 ? column : places[column];
        AttemptTotals& t = counted.totalsOf(set, set < 0 ? QString() : keyOf(r, row, int(column) + 1));
        t.attempts = r.value(row, n).toInt();
        t.passed = r.value(row, n + 1).toInt();
        t.failed = r.value(row, n + 2).toInt();
        t.unfinished = r.value(row, n + 3).toInt();
        t.running = r.value(row, n + 4).toInt();
        t.medianSeconds = medianOf(r, row, n + 5);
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
    const PgResult span =
        db.exec("SELECT floor(extract(epoch FROM least((SELECT min(started) FROM attempts), "
                "(SELECT min(time) FROM refused_radios))) * 1000)::bigint, "
                "ceil(extract(epoch FROM greatest((SELECT max(started) FROM attempts), "
                "(SELECT max(time) FROM refused_radios))) * 1000)::bigint, "
                "current_setting('max_parallel_workers_per_gather')::integer");
    if (!span.ok()) {
        error = span.error();
        return std::nullopt;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 first = span.isNull(0, 0) ? now : span.value(0, 0).toLongLong();
    const qint64 last = span.isNull(0, 1) ? now : span.value(0, 1).toLongLong();
    Days days{dayPieces(request.utc, first, last), {}};
    const qint64 from = request.since.isValid() ? std::max(first, request.since.toMSecsSinceEpoch()) : first;
    const qint64 until = request.until.isValid() ? std::min(last, request.until.toMSecsSinceEpoch()) : last;
    days.partings = dayPartings(days.pieces, from, until, std::clamp(span.value(0, 2).toInt(), 1, 8));
    return days;
}

// The settings of a session that counts (this session's only; a server that
// refuses them only counts more slowly).
void setUpSession(PgConnection& db) {
    // A statement counts each of its groupings in a hash table of its groups
    // and their durations: a year of them fits in memory with room for it,
    // where the default spills to disk. The server cannot tell how few groups
    // the keys make and guesses a tenth of the attempts for each grouping;
    // with several groupings that guess outgrows the tables' room and it
    // would sort the year once for each grouping instead. The tables hold
    // only the groups there are, so they get room for the guess.
    db.exec("SET work_mem = '256MB'");
    // Compiling the statements' expressions to machine code takes the server
    // longer (seconds, in each parallel worker) than it saves on a year of
    // attempts: the report's statements are run once each.
    db.exec("SET jit = off");
    db.exec("SET hash_mem_multiplier = 8");
    // The same guesses make the groups that parallel workers hand back look
    // so many that the server would count alone; each hands back few.
    db.exec("SET parallel_tuple_cost = 0.001");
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
                                        !own.exec("SET TRANSACTION SNAPSHOT '" + snapshot + '\'').ok()))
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

// The counts of all attempts and radios not updated, by the request's groupings.
bool count(PgConnection& db, const QString& conninfo, const ReportRequest& request, Report& report,
           QString& error) {
    // One view of the tables for all the statements, on every connection
    // (where the server cannot share it, each statement has its own).
    QByteArray snapshot;
    if (db.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY").ok()) {
        static const QRegularExpression id(QStringLiteral("^[0-9A-Fa-f-]+$"));
        const PgResult exported = db.exec("SELECT pg_export_snapshot()");
        if (exported.ok() && id.match(exported.value(0, 0)).hasMatch())
            snapshot = exported.value(0, 0).toUtf8();
        else
            db.exec("ROLLBACK");
    }
    const auto live = liveRuns(db, error);
    if (!live)
        return false;
    // The counts are made of the attempts' figures, which a database made by
    // an older rqv5flash does not have until its schema is brought up to date.
    if (const PgResult figures = db.exec("SELECT to_regclass('report_attempts') IS NULL");
        figures.ok() && figures.value(0, 0) == QLatin1String("t")) {
        error = QCoreApplication::translate("database",
                                            "the database's schema is older than this program's: bring it up "
                                            "to date with rqv5flash ship --migrate --database URL");
        return false;
    }
    const QList<GroupBy> by = groupingsOf(request);
    const std::optional<Days> days = daysOf(db, request, by, error);
    if (!days)
        return false;
    const QByteArray recent =
        QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch() - RunningWindowMs, Qt::UTC)
            .toString(Qt::ISODateWithMs)
            .toUtf8();
    const QList<Share> shares = sharesOf(by, request.format == ReportFormat::Html, days->partings);
    const auto isoOf = [](std::optional<qint64> ms) {
        return ms ? QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC).toString(Qt::ISODateWithMs).toUtf8()
                  : QByteArray();
    };
    QList<Statement> statements;
    for (const Share& share : shares) {
        const Bounds bounds = boundsOn("started", request);
        QByteArray where = bounds.where;
        if (share.fromMs)
            where += " AND started >= $FROM::timestamptz";
        if (share.untilMs)
            where += " AND started < $UNTIL::timestamptz";
        Statement statement =
            numbered(attemptsSql(share.by, share.causes, share.all, where, days->pieces), bounds.parameters,
                     {{"TZ", zoneOf(request)},
                      {"HERE", live->here},
                      {"THERE", live->there},
                      {"RECENT", recent},
                      {"FROM", isoOf(share.fromMs)},
                      {"UNTIL", isoOf(share.untilMs)}});
        statement.alone = shares.size() > 2 && share.by == QList<GroupBy>{GroupBy::Day};
        statements.append(statement);
    }
    statements.append(numbered(refusedSql(by, boundsOn("f.time", request).where, days->pieces),
                               boundsOn("f.time", request).parameters, {{"TZ", zoneOf(request)}}));
    const std::vector<PgResult> results = runAtOnce(db, conninfo, statements, snapshot);
    if (!snapshot.isEmpty())
        db.exec("COMMIT");
    for (const PgResult& r : results) {
        if (!r.ok()) {
            error = r.error();
            return false;
        }
    }
    Counted counted;
    counted.groups.resize(by.size());
    for (qsizetype i = 0; i < shares.size(); ++i) {
        QList<qsizetype> places;
        for (const GroupBy g : shares[i].by)
            places.append(by.indexOf(g));
        addAttempts(results[size_t(i)], shares[i], places, counted);
    }
    addRefused(results.back(), by.size(), counted);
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
    const Statement statement = numbered("DECLARE csv NO SCROLL CURSOR FOR " + sql, b.parameters,
                                         {{"HERE", live->here}, {"THERE", live->there}, {"RECENT", recent}});
    // Through a cursor, a batch at a time: a year of attempts is more than
    // the client's memory holds. Each batch goes to the request's taker
    // where there is one (the CSV, written as it comes).
    const PgResult begun = db.exec("BEGIN READ ONLY");
    const PgResult declared = begun.ok() ? db.exec(statement.sql, statement.parameters) : PgResult();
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

} // namespace

std::optional<Report> reportFromDatabase(const QString& conninfo, const ReportRequest& request,
                                         QString& error) {
    PgConnection db;
    db.setDeadline(request.databaseDeadline);
    if (!db.open(conninfo, error, QStringLiteral("rqv5flash log")))
        return std::nullopt;
    setUpSession(db);
    Report report;
    report.database = db::printableConninfo(conninfo);
    report.databaseRead = true;
    QString why;
    // The CSV is the attempts alone, none of the counts.
    if (request.format == ReportFormat::Csv ? !readRecords(db, request, report, why)
                                            : !count(db, conninfo, request, report, why)) {
        error = QStringLiteral("%1: %2").arg(report.database, why);
        return std::nullopt;
    }
    return report;
}

} // namespace rqv5
