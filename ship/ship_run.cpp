#include "ship_run.h"

#include "db/conninfo.h"

#include <QCoreApplication>

namespace rqv5::ship {

namespace {

constexpr int BatchLines = 2000;
constexpr int PollMs = 250;
constexpr int LongestRetryMs = 8000;

} // namespace

ShipRun::ShipRun(const QString& conninfo, const QStringList& logs, std::function<void(const QString&)> say,
                 bool keepCursors, QObject* parent)
    : QObject(parent), session_(conninfo), printable_(db::printableConninfo(conninfo)), say_(std::move(say)) {
    // Each log is opened now, so that a rotation before its first record is
    // shipped is followed too.
    for (const QString& log : logs) {
        logs_.push_back(std::make_unique<LogSource>(log, keepCursors));
        logs_.back()->watch();
    }
    poll_.setInterval(PollMs);
    connect(&poll_, &QTimer::timeout, this, &ShipRun::tick);
}

ShipRun::~ShipRun() = default;

bool ShipRun::connectIfDown() {
    if (session_.isOpen())
        return true;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (nextTry_.isValid() && now < nextTry_)
        return false;
    QString error;
    if (session_.open(error)) {
        if (!state_.databaseUp)
            say_(QCoreApplication::translate("ship", "shipping to %1").arg(printable_));
        state_.databaseUp = true;
        state_.lastError.clear();
        retryMs_ = 1000;
        nextTry_ = {};
        return true;
    }
    if (state_.lastError != error)
        say_(error);
    state_.databaseUp = false;
    state_.lastError = error;
    nextTry_ = now.addMSecs(retryMs_);
    retryMs_ = std::min(retryMs_ * 2, LongestRetryMs);
    return false;
}

bool ShipRun::shipBatch(LogSource& log, bool takeUnended, bool& shippedSome) {
    const LogBatch batch = log.next(BatchLines, takeUnended);
    for (const QString& note : log.takeNotes())
        say_(note);
    if (batch.lines.isEmpty())
        return true;
    const BatchOutcome outcome = session_.ship(batch);
    if (!outcome.landed) {
        state_.databaseUp = session_.isOpen();
        state_.lastError =
            QCoreApplication::translate("ship", "the database stopped taking records: %1").arg(outcome.error);
        say_(state_.lastError);
        return false;
    }
    shippedSome = true;
    for (const QString& message : outcome.messages)
        say_(QStringLiteral("%1: %2").arg(batch.file, message));
    state_.records += outcome.records;
    state_.refused += outcome.refused;
    state_.notRecords += outcome.notRecords;
    QString error;
    if (!log.shipped(batch, error))
        say_(QCoreApplication::translate("ship", "cannot keep how far %1 is shipped: %2")
                 .arg(log.path(), error));
    return true;
}

bool ShipRun::drain(bool takeUnended) {
    // A batch of each log in turn, so that one log's backlog holds up no other.
    for (bool shippedSome = true; shippedSome;) {
        shippedSome = false;
        for (auto& log : logs_)
            if (!shipBatch(*log, takeUnended, shippedSome))
                return false;
    }
    return true;
}

bool ShipRun::shipOnce() {
    const qint64 refusedBefore = state_.refused;
    if (!connectIfDown())
        return false;
    bool all = drain(true);
    for (auto& log : logs_)
        if (!log->openError().isEmpty()) {
            say_(log->openError());
            all = false;
        }
    state_.pendingBytes = 0;
    for (auto& log : logs_)
        state_.pendingBytes += log->pendingBytes();
    emit stateChanged();
    return all && state_.refused == refusedBefore;
}

void ShipRun::follow() {
    tick();
    poll_.start();
}

void ShipRun::tick() {
    const bool shipped = connectIfDown() && drain(false);
    qint64 pending = 0;
    for (auto& log : logs_) {
        log->watch(); // what waits is counted also while the database is away
        pending += log->pendingBytes();
    }
    state_.pendingBytes = pending;
    if (pending > 0 && !shipped && !state_.waitingSince.isValid())
        state_.waitingSince = QDateTime::currentDateTimeUtc();
    if (shipped || pending == 0)
        state_.waitingSince = {};
    emit stateChanged();
}

QString ShipRun::statusText() const {
    if (!state_.waitingSince.isValid())
        return QCoreApplication::translate("ship", "up to date, %1 records shipped to %2")
            .arg(state_.records)
            .arg(printable_);
    return QCoreApplication::translate("ship", "%1 bytes of records waiting since %2 (%3 s): %4")
        .arg(state_.pendingBytes)
        .arg(state_.waitingSince.toString(Qt::ISODate))
        .arg(state_.waitingSince.secsTo(QDateTime::currentDateTimeUtc()))
        .arg(state_.lastError);
}

} // namespace rqv5::ship

namespace rqv5::ship {

bool loadRecords(const QString& conninfo, const QStringList& files,
                 const std::function<void(const QString&)>& say) {
    ShipRun run(conninfo, files, say, false);
    return run.shipOnce();
}

} // namespace rqv5::ship
