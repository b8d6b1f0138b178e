/*
 * Keeps one bench's live state in the database on a DbThread of its own. Feed signals mark the
 * state dirty and call pump, which the timer also calls. pump chooses between a full write, a
 * write of the changed cables, a heartbeat and nothing, and posts at most one piece of work at a
 * time (busy_). run executes that work on the database thread, and written takes the answer back:
 * it updates written_, the counters and the retry backoff, then pumps again.
 */
#include "bench_publisher.h"

#include "bus/station_feed.h"
#include "db/connection_habits.h"
#include "site/site_sql.h"
#include "words/translate.h"

#include <QJsonDocument>
#include <QSysInfo>
#include <algorithm>

namespace rqv5::site {

namespace {

// pump is looked at four times a second, so a coalesced write or a heartbeat goes out within 250
// ms of falling due.
constexpr int TickMs = 250;

// How the server lists the connection that carries the bench's state: the
// bench by its name, apart from the records' connection.
QString applicationName(const QString& station) {
    return db::applicationName(QStringLiteral("rqv5flash ship %1 live").arg(station));
}

QByteArray json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// Only the first attached feed counts (the loop breaks after it); with none attached the rows stay
// default: not running, an empty state and no cables.
BenchRows benchRows(const QList<const bus::StationFeed*>& feeds) {
    BenchRows rows;
    for (const bus::StationFeed* feed : feeds) {
        if (!feed->isAttached())
            continue;
        rows.running = true;
        rows.state = bus::toJson(bus::toProperties(feed->station()));
        for (const bus::CableSnapshot& cable : feed->cables())
            rows.cables.append({cable.name, cable.shortName, bus::toJson(bus::toProperties(cable))});
        break;
    }
    return rows;
}

BenchPublisher::BenchPublisher(const QString& conninfo, const QString& station,
                               QList<const bus::StationFeed*> feeds, std::function<void(const QString&)> say,
                               QObject* parent)
    : QObject(parent), conninfo_(conninfo), station_(station), feeds_(std::move(feeds)), say_(std::move(say)),
      thread_(QStringLiteral("bench state")) {
    // Each of these signals only marks the rows dirty; pump decides when they are written, at most
    // once per Coalesce.
    for (const bus::StationFeed* feed : feeds_) {
        connect(feed, &bus::StationFeed::attached, this, &BenchPublisher::changed);
        connect(feed, &bus::StationFeed::detached, this, &BenchPublisher::changed);
        connect(feed, &bus::StationFeed::stationChanged, this, &BenchPublisher::changed);
        connect(feed, &bus::StationFeed::cableAdded, this, &BenchPublisher::changed);
        connect(feed, &bus::StationFeed::cableChanged, this, &BenchPublisher::changed);
    }
    timer_.setInterval(TickMs);
    connect(&timer_, &QTimer::timeout, this, &BenchPublisher::pump);
}

BenchPublisher::~BenchPublisher() {
    stop();
}

void BenchPublisher::setDeadline(std::chrono::milliseconds deadline) {
    thread_.setDeadline(deadline);
}

void BenchPublisher::start() {
    stopped_ = false;
    timer_.start();
    pump();
}

void BenchPublisher::stop() {
    // stopped_ keeps pump, including the re-pump in written, from posting any further work.
    stopped_ = true;
    timer_.stop();
    thread_.interrupt();
}

void BenchPublisher::changed() {
    dirty_ = true;
    pump();
}

void BenchPublisher::pump() {
    if (busy_ || stopped_)
        return;
    // After a failure nothing is sent until db::retryDelay for the current run of failures has
    // passed since the last one.
    if (failuresInARow_ > 0 && sinceFailure_.isValid() &&
        sinceFailure_.elapsed() < db::retryDelay(failuresInARow_).count())
        return;
    // A write is due when none has been sent yet or at least Coalesce (1 s) has passed since the
    // last send; changes arriving within that second stay dirty and are read together once it has
    // passed.
    const bool due = !sinceWrite_.isValid() || sinceWrite_.elapsed() >= Coalesce.count();
    Write write;
    if (dirty_ && due) {
        write.rows = benchRows(feeds_);
        dirty_ = false;
        // The rows match what the database holds, so nothing is written until Heartbeat (5 s) has
        // passed since the last send, and then a heartbeat goes instead.
        if (written_ && write.rows == *written_) {
            if (sinceWrite_.elapsed() < Heartbeat.count())
                return;
            write.heartbeat = true;
        }
    } else if (sinceWrite_.isValid() && sinceWrite_.elapsed() >= Heartbeat.count() && written_) {
        write.heartbeat = true;
    } else if (!sinceWrite_.isValid() || (!written_ && due)) {
        write.rows = benchRows(feeds_);
    } else {
        return;
    }
    // Cables to write are all of them when the database's rows are unknown, otherwise only places
    // past the old count or whose row differs; e.g. with 3 written, now 4 and cable 1 changed,
    // places 1 and 3 go.
    if (!write.heartbeat) {
        write.whole = !written_;
        for (int i = 0; i < write.rows.cables.size(); ++i)
            if (write.whole || i >= written_->cables.size() || written_->cables[i] != write.rows.cables[i])
                write.cables.append(i);
    }
    busy_ = true;
    // The clock restarts when the work is sent, not when it lands, so Coalesce and Heartbeat count
    // from the send.
    sinceWrite_.start();
    thread_.run<Answer>(
        this,
        [conninfo = conninfo_, station = station_, write](db::PgConnection& c) {
            return run(c, conninfo, station, write);
        },
        [this, write](const Answer& answer) { written(write, answer); });
}

BenchPublisher::Answer BenchPublisher::run(db::PgConnection& c, const QString& conninfo,
                                           const QString& station, const Write& write) {
    Answer answer;
    // The connection is opened only when needed, named for this station; if it cannot be opened,
    // the answer stays not ok and carries open's error.
    if (!c.isOpen() && !c.open(conninfo, answer.error, applicationName(station)))
        return answer;
    const QByteArray name = station.toUtf8();
    if (write.heartbeat) {
        const db::PgResult r = c.exec(siteSql("bench_heard"), {name});
        answer.ok = r.ok();
        // A successful heartbeat that touched no row means the bench's row is gone.
        answer.rowGone = r.ok() && r.rows() == 0;
        answer.error = r.error();
        return answer;
    }
    // A full write goes as one pipelined transaction: the bench row (version, running flag, state
    // JSON, cable count), the cable trim, each chosen cable, the notify, then COMMIT; a failure
    // index of 0 or more marks the statement that failed.
    QList<db::PgStatement> statements;
    statements.append({{}, "BEGIN", {}});
    statements.append({{},
                       siteSql("bench_write"),
                       {name, QByteArrayLiteral(RQV5_VERSION), write.rows.running ? "t" : "f",
                        json(write.rows.state), QByteArray::number(write.rows.cables.size())}});
    statements.append(
        {{}, siteSql("bench_cables_trim"), {name, QByteArray::number(write.rows.cables.size())}});
    for (const int place : write.cables) {
        const CableRow& cable = write.rows.cables[place];
        statements.append({{},
                           siteSql("bench_cable_write"),
                           {name, QByteArray::number(place), cable.name.toUtf8(), cable.shortName.toUtf8(),
                            json(cable.view)}});
    }
    statements.append({{}, siteSql("bench_notify"), {name}});
    statements.append({{}, "COMMIT", {}});
    const db::PgPipelineFailure failure = c.execPipelined(statements);
    answer.ok = failure.index < 0;
    if (!answer.ok) {
        answer.error = failure.result.error();
        // ROLLBACK is sent only while the connection is still open, so the next write does not
        // start inside a failed transaction.
        if (c.isOpen())
            c.exec("ROLLBACK");
    }
    return answer;
}

void BenchPublisher::written(const Write& write, const Answer& answer) {
    busy_ = false;
    if (answer.ok) {
        failuresInARow_ = 0;
        if (write.heartbeat) {
            ++state_.heard;
        } else {
            ++state_.writes;
            written_ = write.rows;
        }
        // A heartbeat that found no row forgets written_ and marks the rows dirty, so the next
        // pump sends a whole write.
        if (answer.rowGone) {
            written_.reset();
            dirty_ = true;
        }
        // Recovery is announced only after a failure was reported; the first success after start
        // finds lastError empty and says nothing.
        if (!state_.up && !state_.lastError.isEmpty())
            say_(translate("site", "the bench's state is written to the database again"));
        state_.up = true;
        state_.lastError.clear();
    } else {
        // Whether a lost commit landed is not known: the next write is whole.
        written_.reset();
        dirty_ = true;
        ++failuresInARow_;
        ++state_.failures;
        sinceFailure_.start();
        const QString error =
            translate("site", "the bench's state could not be written: %1").arg(answer.error);
        // A repeated error is not said again; only a different one is.
        if (error != state_.lastError)
            say_(error);
        state_.up = false;
        state_.lastError = error;
    }
    emit stateChanged();
    // Pumping again at once lets changes made while busy go out without waiting for the timer,
    // subject to Coalesce and the backoff.
    pump();
}

} // namespace rqv5::site
