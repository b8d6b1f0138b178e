#include "site_model.h"

#include "bus/remote_view.h"
#include "db/conninfo.h"
#include "db/connection_habits.h"
#include "report/database_reader.h"
#include "site/site_sql.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <map>

namespace rqv5::site {

namespace {

// How long a read waits for a notification before it looks again.
constexpr std::chrono::milliseconds NotifyWait{500};
// Every bench's row is read this often, whatever was told: a notification
// lost with a connection, or a row deleted, is found by then, and a path to
// the database gone silent is found by this read's deadline, well before a
// bench could look silent for it.
constexpr qint64 WholeEveryMs = 10000;
// Every so many of those reads take every cable again too, whatever their
// revisions say (a bench's rows deleted and written anew count from 1 again).
constexpr int AllCablesEvery = 30;
// A server that refused LISTEN (a hot standby) is read this often instead.
constexpr qint64 PollMs = 1000;
// Today's counts are read again at most this often while records come.
constexpr qint64 CountEveryMs = 2000;
constexpr int RetryCheckMs = 100;

struct BenchRow {
    QString station;
    QString shipperVersion;
    bool running = false;
    qint64 revision = 0;
    int cables = 0;
    QByteArray state;
    qint64 heardMs = 0;
    qint64 heardAgeMs = 0;
};

struct CableRead {
    QString station;
    int place = 0;
    QString name;
    QString shortName;
    QByteArray view;
    qint64 ageMs = 0;
};

struct Today {
    int passed = 0;
    int failed = 0;
    std::optional<double> yield;
};

QJsonObject object(const QByteArray& json) {
    return QJsonDocument::fromJson(json).object();
}

} // namespace

struct SiteModel::Answer {
    bool ok = false;
    QString error;
    bool whole = false;
    bool fresh = false; // a new connection: LISTEN was asked again
    bool refusedListen = false;
    bool records = false; // records came: today's counts may have changed
    bool spoke = false;   // the database answered a statement (waiting for notifications is no answer)
    QSet<QString> asked;  // the benches named by notifications (not whole): those not read are gone
    QList<BenchRow> rows;
    QList<CableRead> cables;
};

SiteModel::SiteModel(const QString& conninfo, QObject* parent)
    : QObject(parent), conninfo_(conninfo), printable_(db::printableConninfo(conninfo)) {
    static QElapsedTimer monotonic;
    if (!monotonic.isValid())
        monotonic.start();
    clock_ = [] { return monotonic.elapsed(); };
    silence_.setInterval(1000);
    connect(&silence_, &QTimer::timeout, this, [this] {
        checkSilence();
        countToday();
    });
    // The next read waits on the model's clock, looked at a few times a second.
    retry_.setInterval(RetryCheckMs);
    connect(&retry_, &QTimer::timeout, this, [this] {
        if (now() < retryAt_)
            return;
        retry_.stop();
        cycle();
    });
}

SiteModel::~SiteModel() {
    stop();
}

void SiteModel::setDeadline(std::chrono::milliseconds deadline) {
    deadline_ = std::max(deadline, std::chrono::milliseconds(1000));
}

void SiteModel::start() {
    if (!stopped_)
        return;
    stopped_ = false;
    live_ = std::make_unique<db::DbThread>(QStringLiteral("site live"));
    count_ = std::make_unique<db::DbThread>(QStringLiteral("site counts"));
    live_->setDeadline(deadline_);
    silence_.start();
    cycle();
}

void SiteModel::stop() {
    stopped_ = true;
    silence_.stop();
    retry_.stop();
    // The threads end with their jobs interrupted; their answers are dropped.
    live_.reset();
    count_.reset();
    busy_ = false;
    counting_ = false;
}

const Bench* SiteModel::bench(const QString& station) const {
    for (const Bench& b : benches_)
        if (b.station == station)
            return &b;
    return nullptr;
}

qint64 SiteModel::heardAgeMs(const Bench& bench) const {
    // While the database is away nobody is heard: the ages stand as they were
    // when it went, so that no bench is blamed for the site's own absence.
    const qint64 asOf = up_ ? now() : lostMs_;
    return bench.heardAgeMs + std::max<qint64>(0, asOf - bench.readMs);
}

CableView SiteModel::cableView(const Bench& bench, int index) const {
    CableView view = bus::remoteCableView(bench.cables.at(index), bench.snapshot);
    if (view.look == CableLook::Updating && index < bench.cableAgeMs.size())
        view.elapsedMs += bench.cableAgeMs.at(index) + std::max<qint64>(0, now() - bench.readMs);
    return view;
}

void SiteModel::cycle() {
    if (stopped_ || busy_)
        return;
    busy_ = true;
    const bool whole = !up_ || now() - lastWhole_ >= WholeEveryMs || polling_;
    QHash<QString, qint64> revisions;
    if (!whole || ++wholeReads_ % AllCablesEvery != 0)
        for (const Bench& b : benches_)
            revisions.insert(b.station, b.revision);
    live_->run<Answer>(
        this,
        [conninfo = conninfo_, revisions, whole, listen = !polling_](db::PgConnection& c) {
            return read(c, conninfo, revisions, whole, NotifyWait, listen);
        },
        [this](const Answer& answer) { answered(answer); });
}

SiteModel::Answer SiteModel::read(db::PgConnection& c, const QString& conninfo,
                                  const QHash<QString, qint64>& revisions, bool whole,
                                  std::chrono::milliseconds wait, bool listen) {
    Answer a;
    if (!c.isOpen()) {
        if (!c.open(conninfo, a.error, QStringLiteral("rqv5flash site")))
            return a;
        whole = true;
        a.fresh = true;
        a.records = true;
        // Any role may LISTEN; a hot standby refuses it, and is then read
        // every second instead.
        for (const char* channel : {"rqv5_benches", "rqv5_records"}) {
            const db::PgResult r = c.exec(QByteArray("LISTEN ") + channel);
            if (r.ok())
                continue;
            if (!c.isOpen() || r.failure() != db::PgFailure::None) {
                a.error = r.error();
                return a;
            }
            a.refusedListen = true;
            break;
        }
    }
    QSet<QString> names;
    if (!whole && listen && !a.refusedListen) {
        const auto told = c.notifications(wait, a.error);
        if (!told)
            return a;
        for (const auto& [channel, payload] : *told) {
            if (channel == "rqv5_records")
                a.records = true;
            else
                names.insert(QString::fromUtf8(payload));
        }
        if (names.isEmpty()) {
            a.ok = true;
            return a;
        }
    }
    a.whole = whole;
    if (!whole)
        a.asked = names;
    // The benches and their cables as of one moment.
    const db::PgResult begin = c.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    if (!begin.ok()) {
        a.error = begin.error();
        return a;
    }
    QByteArray which;
    if (!whole) {
        QJsonArray list;
        for (const QString& name : std::as_const(names))
            list.append(name);
        which = QJsonDocument(list).toJson(QJsonDocument::Compact);
    }
    const db::PgResult benches = c.exec(siteSql("benches"), {which});
    if (!benches.ok()) {
        a.error = benches.error();
        c.exec("ROLLBACK");
        return a;
    }
    QJsonObject known;
    for (int row = 0; row < benches.rows(); ++row) {
        BenchRow b;
        b.station = benches.value(row, "station");
        b.shipperVersion = benches.value(row, "shipper_version");
        b.running = benches.value(row, "station_running") == QLatin1String("t");
        b.revision = benches.value(row, "revision").toLongLong();
        b.cables = benches.value(row, "cables").toInt();
        b.state = benches.value(row, "state").toUtf8();
        b.heardMs = benches.value(row, "heard_ms").toLongLong();
        b.heardAgeMs = std::max<qint64>(0, benches.value(row, "heard_age_ms").toLongLong());
        // Only the cables changed since the revision this view has (none
        // given: every cable).
        const qint64 have = revisions.value(b.station, 0);
        if (b.revision != have)
            known.insert(b.station, QString::number(b.revision > have ? have : 0));
        a.rows.append(b);
    }
    if (!known.isEmpty()) {
        const db::PgResult cables =
            c.exec(siteSql("bench_cables"), {QJsonDocument(known).toJson(QJsonDocument::Compact)});
        if (!cables.ok()) {
            a.error = cables.error();
            c.exec("ROLLBACK");
            return a;
        }
        for (int row = 0; row < cables.rows(); ++row)
            a.cables.append({cables.value(row, "station"), cables.value(row, "place").toInt(),
                             cables.value(row, "name"), cables.value(row, "short_name"),
                             cables.value(row, "view").toUtf8(),
                             std::max<qint64>(0, cables.value(row, "age_ms").toLongLong())});
    }
    const db::PgResult end = c.exec("COMMIT");
    if (!end.ok()) {
        a.error = end.error();
        return a;
    }
    a.ok = true;
    a.spoke = true;
    return a;
}

void SiteModel::answered(const Answer& a) {
    busy_ = false;
    if (stopped_)
        return;
    if (!a.ok) {
        const bool changed = up_ || lastError_ != a.error;
        // Lost as of when it last answered: a silent path is found only
        // by the deadline of the read after.
        if (up_) {
            lostAt_ = QDateTime::currentDateTimeUtc().addMSecs(-(now() - lastSpokeMs_));
            lostMs_ = lastSpokeMs_;
        }
        up_ = false;
        lastError_ = a.error;
        ++failures_;
        if (changed)
            emit databaseChanged();
        readAgainIn(db::retryDelay(failures_).count());
        return;
    }
    const bool wasUp = up_;
    if (a.spoke || !wasUp)
        lastSpokeMs_ = now();
    up_ = true;
    everRead_ = true;
    failures_ = 0;
    lastError_.clear();
    lostAt_ = {};
    // Each new connection may be to another server (a failover): a standby
    // promoted takes LISTEN again, and a primary replaced by a standby refuses it.
    const bool wasPolling = polling_;
    if (a.fresh)
        polling_ = a.refusedListen;
    if (a.whole)
        lastWhole_ = now();
    if (a.records)
        countAgain_ = true;

    QSet<QString> changed;
    QSet<QString> read;
    for (const BenchRow& row : a.rows) {
        read.insert(row.station);
        auto it = std::lower_bound(benches_.begin(), benches_.end(), row.station,
                                   [](const Bench& b, const QString& name) { return b.station < name; });
        if (it == benches_.end() || it->station != row.station) {
            Bench fresh;
            fresh.station = row.station;
            it = benches_.insert(it, fresh);
            changed.insert(row.station);
        }
        Bench& b = *it;
        if (b.revision != row.revision || b.stationRunning != row.running)
            changed.insert(row.station);
        b.shipperVersion = row.shipperVersion;
        b.stationRunning = row.running;
        b.revision = row.revision;
        b.snapshot = bus::stationFromJson(object(row.state));
        // A bench heard again is aged from what the server says now; one not
        // heard since it was read last goes on aging from then, whatever
        // else brought its row back.
        const QDateTime heard = QDateTime::fromMSecsSinceEpoch(row.heardMs, Qt::UTC);
        if (heard != b.heard || !b.heard.isValid()) {
            b.heard = heard;
            b.heardAgeMs = row.heardAgeMs;
            b.readMs = now();
        }
        b.cables.resize(std::max(0, row.cables));
        b.cableAgeMs.resize(b.cables.size());
    }
    for (const CableRead& cable : a.cables) {
        auto it = std::find_if(benches_.begin(), benches_.end(),
                               [&](const Bench& b) { return b.station == cable.station; });
        if (it == benches_.end() || cable.place < 0 || cable.place >= it->cables.size())
            continue;
        bus::CableSnapshot snapshot = bus::cableFromJson(object(cable.view));
        snapshot.index = cable.place;
        snapshot.name = cable.name;
        snapshot.shortName = cable.shortName;
        it->cables[cable.place] = snapshot;
        it->cableAgeMs[cable.place] = cable.ageMs;
        changed.insert(cable.station);
    }
    QStringList removed;
    for (const Bench& b : std::as_const(benches_))
        if ((a.whole || a.asked.contains(b.station)) && !read.contains(b.station))
            removed << b.station;
    benches_.removeIf([&](const Bench& b) { return removed.contains(b.station); });
    for (const QString& station : std::as_const(removed)) {
        silent_.remove(station);
        emit benchRemoved(station);
    }
    if (!wasUp || wasPolling != polling_)
        emit databaseChanged();
    for (const QString& station : std::as_const(changed))
        emit benchChanged(station);
    checkSilence();
    countToday();
    if (polling_)
        readAgainIn(PollMs);
    else
        QMetaObject::invokeMethod(this, &SiteModel::cycle, Qt::QueuedConnection);
}

void SiteModel::readAgainIn(qint64 ms) {
    retryAt_ = now() + ms;
    retry_.start();
}

void SiteModel::checkSilence() {
    // While the database is away nobody is heard: the picture is marked old
    // as a whole, and no bench is blamed for it.
    if (!up_)
        return;
    QStringList turned;
    for (const Bench& b : std::as_const(benches_)) {
        const bool silent = heardAgeMs(b) >= notHeardAfter_.count();
        if (silent != silent_.contains(b.station)) {
            if (silent)
                silent_.insert(b.station);
            else
                silent_.remove(b.station);
            turned << b.station;
        }
    }
    for (const QString& station : std::as_const(turned))
        emit benchChanged(station);
}

void SiteModel::countToday() {
    if (stopped_ || counting_ || !up_)
        return;
    const QDate day = QDate::currentDate();
    if (!countAgain_ && day == countedDay_)
        return;
    if (lastCount_ > 0 && now() - lastCount_ < CountEveryMs && day == countedDay_)
        return; // the next second's check counts them
    counting_ = true;
    countAgain_ = false;
    lastCount_ = std::max<qint64>(1, now());
    using Counts = std::pair<std::optional<QString>, QHash<QString, Today>>;
    count_->run<Counts>(
        this,
        [conninfo = conninfo_, deadline = deadline_, day](db::PgConnection&) {
            ReportRequest request;
            request.by = GroupBy::Station;
            request.since = QDateTime(day, QTime(0, 0));
            request.databaseDeadline = deadline;
            QString error;
            const std::optional<Report> report = reportFromDatabase(conninfo, request, error);
            Counts counts;
            if (!report) {
                counts.first = error;
                return counts;
            }
            for (const AttemptTotals& t : report->groups)
                counts.second.insert(t.key, {t.passed, t.failed, t.yield()});
            return counts;
        },
        [this, day](const Counts& counts) {
            counting_ = false;
            if (counts.first) {
                // Tried again with the next records, or a few seconds on.
                countAgain_ = true;
                return;
            }
            countedDay_ = day;
            for (Bench& b : benches_) {
                const Today t = counts.second.value(b.station);
                if (b.passedToday == t.passed && b.failedToday == t.failed && b.yieldToday == t.yield)
                    continue;
                b.passedToday = t.passed;
                b.failedToday = t.failed;
                b.yieldToday = t.yield;
                emit benchChanged(b.station);
            }
        });
}

QString SiteModel::siteImage() const {
    std::map<QString, int> counts;
    for (const Bench& b : benches_)
        if (b.stationRunning && !silent_.contains(b.station)) {
            const BenchFacts f = baseFacts(b);
            if (!f.image.isEmpty())
                ++counts[f.image];
        }
    QString leader;
    int most = 0;
    bool tie = false;
    for (const auto& [image, n] : counts) {
        if (n > most) {
            leader = image;
            most = n;
            tie = false;
        } else if (n == most) {
            tie = true;
        }
    }
    return tie ? QString() : leader;
}

BenchFacts SiteModel::baseFacts(const Bench& b) const {
    BenchFacts f;
    f.station = b.station;
    f.cables = int(b.cables.size());
    for (const bus::CableSnapshot& c : b.cables) {
        if (c.look == CableLook::Updating)
            ++f.updating;
        if (c.checkCable)
            f.flagged << c.shortName;
        f.noFirmware = f.noFirmware || c.noFirmware;
    }
    f.passed = b.passedToday;
    f.failed = b.failedToday;
    f.yield = b.yieldToday;
    f.heard = b.heard;
    if (b.stationRunning)
        f.image = b.snapshot.imageLabel.isEmpty() ? b.snapshot.imageCrc32.toLower() : b.snapshot.imageLabel;
    if (heardAgeMs(b) >= notHeardAfter_.count())
        f.doing = BenchDoing::NotHeard;
    else if (!b.stationRunning)
        f.doing = BenchDoing::StationStopped;
    else if (b.snapshot.hold == StationHold::WaitingForLog)
        f.doing = BenchDoing::WaitingForLog;
    else if (b.snapshot.hold == StationHold::Stopping)
        f.doing = BenchDoing::Stopping;
    else if (b.snapshot.hold == StationHold::Paused)
        f.doing = BenchDoing::Paused;
    else if (f.updating > 0)
        f.doing = BenchDoing::Updating;
    else
        f.doing = BenchDoing::Idle;
    return f;
}

BenchFacts SiteModel::facts(const Bench& b, const QString& image) const {
    BenchFacts f = baseFacts(b);
    f.otherImage =
        !image.isEmpty() && !f.image.isEmpty() && f.image != image && f.doing != BenchDoing::NotHeard;
    f.needsSomeone = f.doing == BenchDoing::NotHeard || f.doing == BenchDoing::StationStopped ||
                     f.doing == BenchDoing::WaitingForLog || !f.flagged.isEmpty() || f.otherImage ||
                     f.noFirmware;
    return f;
}

BenchFacts SiteModel::facts(const Bench& b) const {
    return facts(b, siteImage());
}

QList<BenchFacts> SiteModel::facts() const {
    const QString image = siteImage();
    QList<BenchFacts> all;
    for (const Bench& b : benches_)
        all.append(facts(b, image));
    std::stable_sort(all.begin(), all.end(), [](const BenchFacts& x, const BenchFacts& y) {
        const auto key = [](const BenchFacts& f) {
            return std::tuple(!f.needsSomeone, f.doing != BenchDoing::NotHeard, f.station);
        };
        return key(x) < key(y);
    });
    return all;
}

} // namespace rqv5::site
