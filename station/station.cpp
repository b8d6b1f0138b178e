#include "station.h"

#include <QMutexLocker>

namespace rqv5 {

double StationTotals::perHour() const {
    const double hours = double(since.isValid() ? since.elapsed() : 0) / 3600000.0;
    return hours <= 0 ? 0 : passed / hours;
}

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

Station::Station(const MemoryImage& image, StationConfig config, AttemptLog& log, QObject* parent)
    : QObject(parent), config_(std::move(config)), log_(log),
      // Not owned: the caller keeps the first image alive.
      image_(std::shared_ptr<const MemoryImage>(std::shared_ptr<const MemoryImage>(), &image)) {
    connect(&scan_, &QTimer::timeout, this, &Station::scanAdapters);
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
        const QString socket = socketOf(port.device, config_.byPathDir);
        addSlot(port.device, port.name, port.device);
        setAdapter(int(slots_.size()) - 1, adapterInfo(port.device));
        if (!socket.isEmpty())
            slots_.last().name =
                port.name + QStringLiteral(" (") + socketShortName(socket) + QLatin1Char(')');
    }
    if (config_.ports.isEmpty()) {
        scanAdapters();
        scan_.start(config_.adapterScanMs);
    }
}

int Station::addSlot(const QString& socket, const QString& name, const QString& device) {
    const int index = int(slots_.size());
    StationSlot slot;
    slot.socket = socket;
    slot.name = name;
    slot.device = device;
    slots_.append(slot);
    {
        QMutexLocker lock(&mutex_);
        attempts_.append(std::nullopt);
        slotNames_.append(name);
        slotDevices_.append(device);
        slotAdapters_.append(std::nullopt);
    }
    auto worker = std::make_unique<SlotWorker>(
        device, config_.options, config_.timing, [this, index] { return beginAttempt(index); },
        [this, index](const RadioResult& result) { endAttempt(index, result); });
    SlotWorker* w = worker.get();
    connect(w, &SlotWorker::stateChanged, this, [this, index](SlotState state, const QString& detail) {
        slots_[index].state = state;
        slots_[index].detail = detail;
        emit slotChanged(index);
    });
    connect(w, &SlotWorker::updateStarted, this, [this, index] {
        StationSlot& slot = slots_[index];
        slot.step = UpdateStep::Identify;
        slot.row = slot.lastRow = 0;
        slot.elapsed.start();
        slot.last.reset();
        emit slotChanged(index);
    });
    connect(w, &SlotWorker::stepStarted, this, [this, index](UpdateStep step) {
        slots_[index].step = step;
        emit slotChanged(index);
    });
    connect(w, &SlotWorker::writeProgress, this, [this, index](int row, int lastRow) {
        slots_[index].row = row;
        slots_[index].lastRow = lastRow;
        emit slotChanged(index);
    });
    connect(w, &SlotWorker::updateFinished, this,
            [this, index](const RadioResult& result) { onUpdateFinished(index, result); });
    connect(w, &SlotWorker::finished, this, &Station::onWorkerFinished);
    w->setPaused(paused_);
    workers_.push_back(std::move(worker));
    emit slotAdded(index);
    if (finishing_)
        w->finish();
    w->start();
    return index;
}

void Station::scanAdapters() {
    const QList<PresentAdapter> present = presentAdapters(config_.byPathDir);
    QList<bool> seen(slots_.size(), false);
    for (const PresentAdapter& adapter : present) {
        int index = -1;
        for (int i = 0; i < slots_.size(); ++i)
            if (slots_[i].socket == adapter.socket)
                index = i;
        if (index < 0 && !finishing_) {
            index = addSlot(adapter.socket, adapter.name, adapter.device);
            seen.append(false);
        }
        if (index < 0)
            continue;
        seen[index] = true;
        setAdapter(index, adapter.info);
        if (slots_[index].device != adapter.device) {
            slots_[index].device = adapter.device;
            QMutexLocker lock(&mutex_);
            slotDevices_[index] = adapter.device;
        }
        workers_[std::size_t(index)]->setDevice(adapter.device);
    }
    for (int i = 0; i < seen.size(); ++i)
        if (!seen[i]) {
            // The adapter went away: the slot stays, unplugged, until an adapter
            // appears in the same socket.
            slots_[i].device.clear();
            workers_[std::size_t(i)]->setDevice({});
        }
}

void Station::setAdapter(int slot, const std::optional<AdapterInfo>& adapter) {
    slots_[slot].adapter = adapter;
    QMutexLocker lock(&mutex_);
    slotAdapters_[slot] = adapter;
}

void Station::finish() {
    finishing_ = true;
    scan_.stop();
    for (const auto& worker : workers_)
        worker->finish();
    checkFinished();
}

void Station::abandon(StopReason reason) {
    finishing_ = true;
    scan_.stop();
    for (const auto& worker : workers_)
        worker->abandon(reason);
    checkFinished();
}

void Station::setPaused(bool paused) {
    paused_ = paused;
    for (const auto& worker : workers_)
        worker->setPaused(paused);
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
    for (const auto& attempt : attempts_)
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

// On the slot's thread: the start record is on the disk before the update
// goes on, or the update does not begin. The image and the identity logged
// with it are taken together, under the lock setImage() takes.
std::shared_ptr<const MemoryImage> Station::beginAttempt(int slot) {
    QMutexLocker lock(&mutex_);
    if (!logError_.isEmpty())
        return nullptr;
    const RadioPort port{slotNames_[slot], 0, slotDevices_[slot]};
    const AttemptStart start =
        attemptStart(port, config_.options, config_.image, slotNames_[slot], slotAdapters_[slot]);
    const LogStatus status = log_.writeStart(start);
    if (!status.ok()) {
        logError_ = status.error;
        QMetaObject::invokeMethod(this, [this, error = status.error] { logWriteFailed(error); });
        return nullptr;
    }
    attempts_[slot] = start;
    QMetaObject::invokeMethod(this, [this, record = startRecord(start)] { announce(record); });
    return image_;
}

// On the slot's thread, before the slot goes back to probing.
void Station::endAttempt(int slot, const RadioResult& result) {
    QMutexLocker lock(&mutex_);
    if (!attempts_[slot])
        return;
    const AttemptEnd end = attemptEnd(*attempts_[slot], result);
    attempts_[slot].reset();
    const LogStatus status = log_.writeEnd(end);
    if (!status.ok() && logError_.isEmpty()) {
        logError_ = status.error;
        QMetaObject::invokeMethod(this, [this, error = status.error] { logWriteFailed(error); });
    }
    QMetaObject::invokeMethod(this, [this, record = endRecord(end)] { announce(record); });
}

void Station::announce(const QJsonObject& record) {
    emit recordWritten(record);
}

void Station::logWriteFailed(const QString& error) {
    emit logFailed(error);
    finish();
}

void Station::onUpdateFinished(int index, const RadioResult& result) {
    StationSlot& slot = slots_[index];
    slot.last = result;
    const bool passed = result.outcome.passed() && !result.interrupted;
    slot.passed += passed;
    slot.failed += !passed;
    totals_.passed += passed;
    totals_.failed += !passed;
    emit slotChanged(index);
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
    finishedSent_ = true;
    // Queued, so a front that asks to finish hears it after its own call returns.
    QMetaObject::invokeMethod(this, &Station::finished, Qt::QueuedConnection);
}

} // namespace rqv5
