#include "ship_run.h"

#include "db/connection_habits.h"
#include "db/conninfo.h"
#include "words/translate.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QSysInfo>
#include <climits>

namespace rqv5::ship {

namespace {

constexpr int BatchLines = 2000;
constexpr int PollMs = 250;
// Records younger than this are in the ordinary course of shipping, not waiting.
constexpr qint64 WaitingShownSeconds = 5;
constexpr qint64 IdleCheckMs = 1000;

// How the server lists ship's session: the bench by its host name, so that a
// site's administrator sees which bench holds a connection.
QString applicationName() {
    return db::applicationName(QStringLiteral("rqv5flash ship ") + QSysInfo::machineHostName());
}

} // namespace

ShipRun::ShipRun(const QString& conninfo, const QStringList& logs, std::function<void(const QString&)> say,
                 bool keepCursors, QObject* parent)
    : QObject(parent), conninfo_(conninfo), session_(conninfo, applicationName()),
      printable_(db::printableConninfo(conninfo)), say_(std::move(say)), keepCursors_(keepCursors),
      clock_([] { return QDateTime::currentDateTimeUtc(); }) {
    // What landed is the database's to say: a run that keeps how far its logs
    // are shipped keeps it there too, beside the records.
    if (keepCursors)
        session_.keepMarks(QSysInfo::machineHostName());
    // Each log is opened now, so that a rotation before its first record is
    // shipped is followed too.
    for (const QString& log : logs) {
        logs_.push_back(std::make_unique<LogSource>(log, keepCursors));
        logs_.back()->watch();
    }
    tracks_.resize(logs_.size());
    worker_ = new QObject;
    worker_->moveToThread(&thread_);
    thread_.setObjectName(QStringLiteral("ship database"));
    thread_.start();
    poll_.setInterval(PollMs);
    connect(&poll_, &QTimer::timeout, this, &ShipRun::tick);
}

ShipRun::~ShipRun() {
    stop();
    thread_.quit();
    thread_.wait();
    delete worker_;
}

void ShipRun::setDeadline(std::chrono::milliseconds deadline) {
    deadline_ = std::max(deadline, std::chrono::milliseconds(1000));
    session_.setDeadline(deadline_); // nothing runs on the thread yet
}

void ShipRun::stop() {
    stopped_ = true;
    poll_.stop();
    session_.interrupt();
    finishOnce(false);
}

// What waits, measured each poll whatever the database does: the bytes not
// shipped, and when the oldest of them was first seen.
void ShipRun::measure() {
    qint64 pending = 0;
    QDateTime oldest;
    for (std::size_t i = 0; i < logs_.size(); ++i) {
        LogSource& log = *logs_[i];
        Track& track = tracks_[i];
        log.watch(); // what waits is counted also while the database is away
        const qint64 bytes = log.pendingBytes();
        pending += bytes;
        const qint64 seen = track.shipped + bytes;
        // A mark a second at most: an outage of a day keeps a few MB of them.
        if (seen > track.seen && !track.marks.empty() && track.marks.back().second.msecsTo(now()) < 1000)
            track.marks.back().first = seen;
        else if (seen > track.seen)
            track.marks.emplace_back(seen, now());
        track.seen = seen;
        while (!track.marks.empty() && (bytes == 0 || track.marks.front().first <= track.shipped))
            track.marks.pop_front();
        if (bytes > 0 && !track.marks.empty() && (!oldest.isValid() || track.marks.front().second < oldest))
            oldest = track.marks.front().second;
    }
    state_.pendingBytes = pending;
    state_.waitingSince = oldest;
    // A batch cannot take longer than its deadline: past it (and a margin for
    // the thread to say so) the database is not taking records, whatever comes.
    if (busy_ && busyUntil_.isValid() && now() > busyUntil_)
        state_.databaseUp = false;
}

void ShipRun::tick() {
    measure();
    pump();
    emit stateChanged();
}

void ShipRun::follow() {
    tick();
    poll_.start();
}

void ShipRun::pump() {
    if (busy_ || stopped_)
        return;
    if (!once_ && nextTry_.isValid() && now() < nextTry_)
        return;
    nextTry_ = {};
    // Should the thread not answer by then, the database counts as down.
    busyUntil_ = now().addMSecs(qint64(deadline_.count()) * 2 + 5000);
    if (!sessionOpen_) {
        busy_ = true;
        ++state_.connects;
        QMetaObject::invokeMethod(worker_, [this] {
            QString error;
            const bool ok = session_.open(error);
            QMetaObject::invokeMethod(
                this, [this, ok, error, marks = session_.marks()] { opened(ok, error, marks); },
                Qt::QueuedConnection);
        });
        return;
    }
    // A batch of each log in turn, so that one log's backlog holds up no other.
    for (std::size_t k = 0; k < logs_.size(); ++k) {
        const std::size_t i = (nextLog_ + k) % logs_.size();
        LogSource& log = *logs_[i];
        LogBatch batch = log.next(BatchLines, once_);
        for (const QString& note : log.takeNotes())
            say_(note);
        if (batch.lines.isEmpty())
            continue;
        nextLog_ = i + 1;
        busy_ = true;
        QMetaObject::invokeMethod(worker_, [this, i, batch = std::move(batch)] {
            const BatchOutcome outcome = session_.ship(batch);
            const bool open = session_.isOpen();
            QMetaObject::invokeMethod(
                this, [this, i, batch, outcome, open] { shipped(i, batch, outcome, open); },
                Qt::QueuedConnection);
        });
        return;
    }
    if (once_) {
        finishOnce(true);
        return;
    }
    // Nothing to ship: the idle connection is looked at now and then, so
    // that a server gone (a failover, a restore) is met again, and its marks
    // read, without waiting for the next record.
    if (!idleChecked_.isValid() || idleChecked_.msecsTo(now()) >= IdleCheckMs) {
        idleChecked_ = now();
        busy_ = true;
        QMetaObject::invokeMethod(worker_, [this] {
            const bool open = session_.checkIdle();
            QMetaObject::invokeMethod(
                this,
                [this, open] {
                    busy_ = false;
                    sessionOpen_ = open;
                    if (!open && !stopped_)
                        pump();
                },
                Qt::QueuedConnection);
        });
    }
}

void ShipRun::failed(const QString& error) {
    state_.databaseUp = false;
    if (state_.lastError != error)
        say_(error);
    state_.lastError = error;
    ++failures_;
    ++state_.failures;
    nextTry_ = now().addMSecs(qint64(db::retryDelay(failures_).count()));
    if (once_)
        finishOnce(false);
    emit stateChanged();
}

void ShipRun::opened(bool ok, const QString& error, const QHash<QString, LogMarks>& marks) {
    busy_ = false;
    if (stopped_)
        return;
    sessionOpen_ = ok;
    if (!ok) {
        failed(error);
        return;
    }
    if (!state_.databaseUp)
        say_(translate("ship", "shipping to %1").arg(printable_));
    if (keepCursors_)
        reconcile(marks);
    state_.databaseUp = true;
    state_.lastError.clear();
    failures_ = 0;
    pump();
}

// Every new connection may be to another server than the last (a standby
// promoted) or to the same one gone back in time (a restore): the database's
// marks, not the bench's cursors, say where each log is read on from.
void ShipRun::reconcile(const QHash<QString, LogMarks>& marks) {
    for (std::size_t i = 0; i < logs_.size(); ++i) {
        LogSource& log = *logs_[i];
        const QString path = QFileInfo(log.path()).absoluteFilePath();
        const Reconciliation r = log.reconcile(marks.value(path));
        const int lacked = int(qMin(r.lacked, qint64(INT_MAX)));
        const int again = int(qMin(r.again, qint64(INT_MAX)));
        for (const QString& note : log.takeNotes())
            say_(note);
        if (r.lacked > 0) {
            ++state_.rewinds;
            state_.lacked += r.lacked;
            say_(translate("ship",
                           "the database lacks %n records of %1 that it had taken (a failover or a "
                           "restore); shipping them again",
                           nullptr, lacked)
                     .arg(log.path()));
            if (r.lostAfter)
                say_(translate("ship",
                               "the database holds %1 only up to line %2 of a file no longer beside "
                               "it (compressed or removed): the records after it in that file are "
                               "not in the database; ship that file with 'rqv5flash ship --once FILE' "
                               "(records shipped twice count once)")
                         .arg(log.path())
                         .arg(r.lostAfter->lines));
        } else if (r.unmarked && r.again > 0) {
            ++state_.rewinds;
            say_(translate("ship",
                           "the database holds no mark of how far %1 was shipped (a new database, "
                           "one restored from before, or one filled by an older rqv5flash): the "
                           "%n records this bench still holds are shipped again; those already "
                           "there count once",
                           nullptr, again)
                     .arg(log.path()));
        }
    }
    measure();
}

void ShipRun::shipped(std::size_t i, const LogBatch& batch, const BatchOutcome& outcome, bool open) {
    busy_ = false;
    sessionOpen_ = open;
    if (stopped_ && !outcome.landed)
        return;
    if (!outcome.landed) {
        failed(translate("ship", "the database stopped taking records: %1").arg(outcome.error));
        return;
    }
    LogSource& log = *logs_[i];
    for (const QString& message : outcome.messages)
        say_(QStringLiteral("%1: %2").arg(batch.file, message));
    state_.records += outcome.records;
    state_.refused += outcome.refused;
    state_.notRecords += outcome.notRecords;
    if (!state_.databaseUp || !state_.lastError.isEmpty())
        say_(translate("ship", "shipping to %1").arg(printable_));
    state_.databaseUp = true;
    state_.lastError.clear();
    failures_ = 0;
    const LogLine& first = batch.lines.constFirst();
    tracks_[i].shipped += std::max<qint64>(0, batch.after.offset - first.offset);
    QString error;
    if (!log.shipped(batch, error))
        say_(translate("ship", "cannot keep how far %1 is shipped: %2").arg(log.path(), error));
    if (stopped_)
        return; // committed, and the cursor kept: nothing more is sent
    measure();
    emit stateChanged();
    pump();
}

void ShipRun::finishOnce(bool ok) {
    if (!onceLoop_)
        return;
    onceOk_ = onceOk_ && ok;
    onceLoop_->quit();
    onceLoop_ = nullptr;
}

bool ShipRun::shipOnce() {
    if (stopped_)
        return false;
    const qint64 refusedBefore = state_.refused;
    once_ = true;
    onceOk_ = true;
    QEventLoop loop;
    onceLoop_ = &loop;
    QMetaObject::invokeMethod(this, &ShipRun::pump, Qt::QueuedConnection);
    loop.exec();
    // A statement still under way (the loop was stopped) ends before the run goes on.
    while (busy_ && !stopped_)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    once_ = false;
    bool all = onceOk_;
    for (auto& log : logs_)
        if (!log->openError().isEmpty()) {
            say_(log->openError());
            all = false;
        }
    measure();
    emit stateChanged();
    return all && state_.refused == refusedBefore;
}

QString ShipRun::statusText() const {
    const qint64 waited = state_.waitingSince.isValid() ? state_.waitingSince.secsTo(now()) : 0;
    if (!state_.waitingSince.isValid() || (state_.databaseUp && waited < WaitingShownSeconds))
        return translate("ship", "up to date, %1 records shipped to %2").arg(state_.records).arg(printable_);
    return translate("ship", "%1 bytes of records waiting since %2 (%3 s): %4")
        .arg(state_.pendingBytes)
        .arg(state_.waitingSince.toString(Qt::ISODate))
        .arg(waited)
        .arg(state_.lastError);
}

bool loadRecords(const QString& conninfo, const QStringList& files,
                 const std::function<void(const QString&)>& say) {
    ShipRun run(conninfo, files, say, false);
    return run.shipOnce();
}

} // namespace rqv5::ship
