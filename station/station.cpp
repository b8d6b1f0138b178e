#include "station.h"

#include "cable_names.h"
#include "cable_words.h"
#include "link/diagnosis.h"
#include "link/link.h"
#include "station_words.h"

#include <QMutexLocker>
#include <algorithm>

namespace rqv5 {

std::optional<double> StationTotals::perHourShown() const {
    return perHourShown(since.isValid() ? since.elapsed() : 0);
}

std::optional<double> StationTotals::perHourShown(qint64 elapsedMs) const {
    constexpr int MinimumRadios = 3;
    constexpr qint64 MinimumMs = 10 * 60 * 1000;
    if (passed + failed < MinimumRadios || elapsedMs < MinimumMs)
        return std::nullopt;
    return passed / (double(elapsedMs) / 3600000.0);
}

Station::Station(const MemoryImage& image, StationConfig config, AttemptLog& log, CableAccess access,
                 QObject* parent)
    : QObject(parent), config_(std::move(config)), log_(log), access_(std::move(access)),
      // Not owned: the caller keeps the first image alive.
      image_(std::shared_ptr<const MemoryImage>(std::shared_ptr<const MemoryImage>(), &image)) {
    const CableAccess system = systemCables(config_.byPathDir);
    if (!access_.port)
        access_.port = system.port;
    if (!access_.clock)
        access_.clock = system.clock;
    if (!access_.presentAdapters)
        access_.presentAdapters = system.presentAdapters;
    if (!access_.socketOf)
        access_.socketOf = system.socketOf;
    if (!access_.adapterInfo)
        access_.adapterInfo = system.adapterInfo;
    if (!access_.holdersOf)
        access_.holdersOf = system.holdersOf;
    connect(&scan_, &QTimer::timeout, this, &Station::scanAdapters);
    connect(&logRetry_, &QTimer::timeout, this, &Station::retryLog);
}

Station::~Station() {
    for (const auto& worker : workers_)
        worker->abandon(StopReason::StationStopping);
    for (const auto& worker : workers_)
        worker->wait();
}

void Station::start() {
    if (started_)
        return;
    started_ = true;
    totals_.since.start();
    for (const RadioPort& port : config_.ports) {
        // Named alike on the screen, in the events and in the log.
        const QString socket = access_.socketOf(port.device);
        const QString socketName = socket.isEmpty() ? QString() : socketShortName(socket);
        const QString name =
            socket.isEmpty() ? port.name : port.name + QStringLiteral(" (") + socketName + QLatin1Char(')');
        addSlot(port.device, name, socketName, port.device, access_.adapterInfo(port.device));
    }
    if (config_.ports.isEmpty()) {
        scanAdapters();
        scan_.start(config_.adapterScanMs);
    }
}

SlotIndex Station::addSlot(const QString& socket, const QString& name, const QString& socketName,
                           const QString& device, const std::optional<AdapterInfo>& adapter) {
    SlotStatus status;
    status.index = SlotIndex(slots_.size());
    status.socket = socket;
    status.name = name;
    status.socketName = socketName;
    status.device = device;
    status.adapter = adapter;
    slots_.append(status);
    nameCables();
    status.shortName = shortNames_.last();
    auto worker = std::make_unique<SlotWorker>(
        status, config_.options, config_.timing, access_,
        [this](const SlotIdentity& cable) { return beginAttempt(cable); },
        [this](const SlotIdentity& cable, const RadioResult& result) { endAttempt(cable, result); });
    SlotWorker* w = worker.get();
    w->setSeatingNotes(
        [this](const SlotIdentity& cable, const SeatingNote& note) { noteSeating(cable, note); });
    connect(w, &SlotWorker::changed, this, &Station::onStatus);
    connect(w, &SlotWorker::finished, this, &Station::onWorkerFinished);
    w->setPaused(paused_);
    workers_.push_back(std::move(worker));
    emit slotAdded(status.index);
    if (finishing_)
        w->finish();
    w->start();
    return status.index;
}

void Station::scanAdapters() {
    const QList<PresentAdapter> present = access_.presentAdapters();
    QList<bool> seen(slots_.size(), false);
    for (const PresentAdapter& adapter : present) {
        SlotIndex index = -1;
        for (SlotIndex i = 0; i < slots_.size(); ++i)
            if (slots_[i].socket == adapter.socket)
                index = i;
        if (index < 0 && !finishing_) {
            index = addSlot(adapter.socket, adapter.name, adapter.socketName, adapter.device, adapter.info);
            seen.append(false);
        }
        if (index < 0)
            continue;
        seen[index] = true;
        workers_[std::size_t(index)]->setAdapter(adapter.device, adapter.info);
    }
    for (SlotIndex i = 0; i < seen.size(); ++i)
        if (!seen[i]) {
            // The adapter went away: the cable stays, unplugged, until an adapter
            // appears in the same socket.
            workers_[std::size_t(i)]->setAdapter({}, slots_[i].adapter);
        }
}

void Station::finish() {
    const bool held = finishing_;
    finishing_ = true;
    scan_.stop();
    for (const auto& worker : workers_)
        worker->finish();
    if (!held)
        emit holdChanged();
    checkFinished();
}

void Station::abandon(StopReason reason) {
    const bool held = finishing_;
    finishing_ = true;
    abandoned_ = true;
    scan_.stop();
    for (const auto& worker : workers_)
        worker->abandon(reason);
    if (!held)
        emit holdChanged();
    checkFinished();
}

void Station::setPaused(bool paused) {
    const bool changed = paused != paused_;
    paused_ = paused;
    for (const auto& worker : workers_)
        worker->setPaused(paused);
    if (changed)
        emit holdChanged();
}

int Station::updatesShown() const {
    return int(std::count_if(slots_.begin(), slots_.end(),
                             [](const SlotStatus& slot) { return slot.state == SlotState::Updating; }));
}

int Station::updatesRunning() const {
    int running = 0;
    for (const auto& worker : workers_)
        running += worker->isUpdating();
    return running;
}

bool Station::setImage(const MemoryImage& image, ImageIdentity identity) {
    auto replacement = std::make_shared<const MemoryImage>(image);
    QMutexLocker lock(&mutex_);
    // An attempt is on record from the moment its update took the image.
    for (const auto& attempt : std::as_const(attempts_))
        if (attempt)
            return false;
    image_ = std::move(replacement);
    config_.image = std::move(identity);
    return true;
}

QString Station::logError() const {
    QMutexLocker lock(&mutex_);
    return logError_;
}

int Station::heldRecords() const {
    return int(log_.pendingEnds().size());
}

QString Station::logWaitText() const {
    return logError().isEmpty() ? QString() : rqv5::logWaitText(heldRecords());
}

// A failure is kept and told once; until the log takes records again no new
// radio begins (beginAttempt()).
bool Station::writeRecord(const std::function<LogStatus()>& write) {
    const LogStatus status = write();
    if (status.ok())
        return true;
    QMutexLocker lock(&mutex_);
    if (logError_.isEmpty()) {
        logError_ = status.error;
        QMetaObject::invokeMethod(this, [this, error = status.error] { logWriteFailed(error); });
    }
    return false;
}

void Station::retryLog() {
    if (logError().isEmpty()) {
        logRetry_.stop();
        return;
    }
    // The held records try the log: once it takes them it takes records
    // again. With nothing held (a start record failed: its radio was not
    // updated) the file's free room says so; a log that is no file (a pipe,
    // a device) cannot tell, and stays failed until the station ends.
    const bool held = heldRecords() > 0;
    if (const LogStatus status = log_.writeHeld(); !status.ok() || (!held && !log_.seemsWritable()))
        return;
    logRetry_.stop();
    {
        QMutexLocker lock(&mutex_);
        logError_.clear();
    }
    emit logRecovered();
    emit holdChanged();
    checkFinished();
}

// The image and the identity logged with it are taken together, under the
// lock setImage() takes; from then on the attempt counts as running, so the
// image stays until it ends.
std::shared_ptr<const MemoryImage> Station::beginAttempt(const SlotIdentity& cable) {
    std::shared_ptr<const MemoryImage> image;
    AttemptStart start;
    {
        QMutexLocker lock(&mutex_);
        if (!logError_.isEmpty())
            return nullptr;
        const RadioPort port{cable.name, 0, cable.device};
        start = attemptStart(port, config_.options, config_.image, cable.name, cable.adapter);
        start.slotShort = cable.shownName();
        attempts_[cable.index] = start;
        image = image_;
    }
    if (!writeRecord([&] { return log_.writeStart(start); })) {
        QMutexLocker lock(&mutex_);
        attempts_[cable.index].reset();
        return nullptr;
    }
    QMetaObject::invokeMethod(this, [this, record = startRecord(start)] { announce(record); });
    return image;
}

// Before the cable goes back to probing.
void Station::endAttempt(const SlotIdentity& cable, const RadioResult& result) {
    std::optional<AttemptStart> start;
    {
        QMutexLocker lock(&mutex_);
        start = std::exchange(attempts_[cable.index], std::nullopt);
    }
    if (!start)
        return;
    const AttemptEnd end = attemptEnd(*start, result);
    {
        QMutexLocker lock(&mutex_);
        lastEnded_[cable.index] = {start->attempt, end.time};
    }
    writeRecord([&] { return log_.writeEnd(end); });
    QMetaObject::invokeMethod(this, [this, record = endRecord(end)] { announce(record); });
}

// The cable's thread: a radio not updated, or seen again soon after its
// update, goes on record like every attempt.
void Station::noteSeating(const SlotIdentity& cable, const SeatingNote& note) {
    QJsonObject record;
    if (note.kind == SeatingNote::Kind::NotUpdated) {
        const bool region = note.probe.kind == ProbeResult::Kind::Region;
        // The echo is the station's own identify coming back: only what follows it was answered.
        const QByteArray& echo = Link::IdentifyCommand;
        const QByteArray& received = note.probe.received;
        record = refusedRecord(
            {QDateTime::currentDateTimeUtc(), stationName(), cable.name, cable.device, cable.adapter,
             region ? QStringLiteral("region_error") : QStringLiteral("identify_failed"),
             note.probe.diagnosis(),
             diagnosisCodeName(region ? DiagnosisCode::OtherRegion : DiagnosisCode::Answered),
             received.startsWith(echo) ? received.mid(echo.size()) : received, cable.shownName()});
    } else {
        std::pair<QString, QDateTime> ended;
        {
            QMutexLocker lock(&mutex_);
            ended = lastEnded_.value(cable.index);
        }
        record = tooSoonRecord({QDateTime::currentDateTimeUtc(), stationName(), cable.name, cable.device,
                                cable.adapter, ended.first, ended.second, cable.shownName()});
    }
    if (writeRecord([&] { return log_.write(record); }))
        QMetaObject::invokeMethod(this, [this, record] { announce(record); });
}

void Station::announce(const QJsonObject& record) {
    emit recordWritten(record);
}

void Station::logWriteFailed(const QString& error) {
    logRetry_.start(config_.logRetryMs);
    emit logFailed(error);
    emit holdChanged();
}

StationHold Station::hold() const {
    return stationHold(finishing_, !logError().isEmpty(), paused_);
}

CableView Station::view(SlotIndex index) const {
    return cableView(slots_.at(index), hold(), config_.timing.rearmAfterMs);
}

// The cable's thread has no history; the station keeps it, and the totals,
// from the outcomes its statuses count.
void Station::onStatus(const SlotStatus& status) {
    const SlotIndex index = status.index;
    SlotStatus& slot = slots_[index];
    const bool ended = status.last && status.passed + status.failed > slot.passed + slot.failed;
    totals_.passed += status.passed - slot.passed;
    totals_.failed += status.failed - slot.failed;
    const SlotStatus kept = slot;
    slot = status;
    slot.shortName = shortNames_.value(index);
    slot.outcomes = kept.outcomes;
    slot.failuresInARow = kept.failuresInARow;
    slot.checkCable = kept.checkCable;
    QList<SlotIndex> flagged, othersChanged;
    // An update stopped by the technician or the station says nothing about the cable.
    if (ended && !status.last->interrupted) {
        for (const int cable : histories_.add(index, status.last->passed()))
            flagged << cable;
        for (SlotIndex i = 0; i < slots_.size(); ++i) {
            const CableHistory& history = histories_.history(i);
            QList<bool> outcomes;
            for (const CableOutcome& outcome : history.outcomes())
                outcomes << outcome.completed;
            slots_[i].outcomes = outcomes;
            slots_[i].failuresInARow = history.failuresInARow();
            if (slots_[i].checkCable != histories_.suspect(i) && i != index)
                othersChanged << i;
            slots_[i].checkCable = histories_.suspect(i);
        }
    }
    emit slotChanged(index);
    for (const SlotIndex other : std::as_const(othersChanged))
        emit slotChanged(other);
    if (ended)
        emit updateEnded(index);
    for (const SlotIndex cable : std::as_const(flagged))
        emit cableFlagged(cable);
}

void Station::nameCables() {
    QList<CableNaming> names;
    for (const SlotStatus& slot : std::as_const(slots_))
        names.append({slot.name, slot.socketName});
    shortNames_ = cableShortNames(names);
    for (SlotIndex i = 0; i < slots_.size(); ++i) {
        if (slots_[i].shortName == shortNames_[i])
            continue;
        const bool told = !slots_[i].shortName.isEmpty();
        slots_[i].shortName = shortNames_[i];
        // The cable's own thread logs it by this name too.
        if (std::size_t(i) < workers_.size())
            workers_[std::size_t(i)]->setShortName(shortNames_[i]);
        if (told)
            emit slotChanged(i);
    }
}

// Counted by the workers' own signal: their threads may still be winding down
// when it arrives.
void Station::onWorkerFinished() {
    ++workersDone_;
    checkFinished();
}

void Station::checkFinished() {
    if (!finishing_ || finishedSent_ || workersDone_ < int(workers_.size()))
        return;
    // The ends the log still holds would be lost: the station waits for the
    // log, unless it was told to abandon everything.
    if (!abandoned_ && heldRecords() > 0)
        return;
    finishedSent_ = true;
    // Queued, so a front that asks to finish hears it after its own call returns.
    QMetaObject::invokeMethod(this, &Station::finished, Qt::QueuedConnection);
}

} // namespace rqv5
