#include "slot_worker.h"

#include "cable_words.h"
#include "link/link.h"

#include <QMutexLocker>
#include <QThread>
#include <algorithm>

namespace rqv5 {

SlotWorker::SlotWorker(SlotIdentity identity, UpdateOptions options, SlotTiming timing, CableAccess access,
                       BeginAttempt begin, EndAttempt end, QObject* parent)
    : QObject(parent), options_(std::move(options)), timing_(timing), access_(std::move(access)),
      begin_(std::move(begin)), end_(std::move(end)), identity_(std::move(identity)) {
    qRegisterMetaType<SlotState>();
    qRegisterMetaType<SlotStatus>();
    qRegisterMetaType<RadioResult>();
    qRegisterMetaType<UpdateStep>();
    static_cast<SlotIdentity&>(status_) = identity_;
}

SlotWorker::~SlotWorker() {
    if (thread_) {
        abandon(StopReason::StationStopping);
        thread_->wait();
        delete thread_;
    }
}

void SlotWorker::start() {
    if (thread_)
        return;
    thread_ = QThread::create([this] { run(); });
    thread_->setObjectName(QStringLiteral("slot %1").arg(status_.name));
    thread_->start();
}

void SlotWorker::setAdapter(const QString& device, const std::optional<AdapterInfo>& adapter) {
    QMutexLocker lock(&mutex_);
    identity_.device = device;
    identity_.adapter = adapter;
}

void SlotWorker::setShortName(const QString& name) {
    QMutexLocker lock(&mutex_);
    identity_.shortName = name;
}

SlotIdentity SlotWorker::identity() const {
    QMutexLocker lock(&mutex_);
    return identity_;
}

void SlotWorker::finish() {
    QMutexLocker lock(&mutex_);
    finishing_ = true;
    // An update in progress runs to its end; the thread stops after it.
    if (!updating_)
        run_.stop(StopReason::StationStopping);
}

void SlotWorker::abandon(StopReason reason) {
    run_.stop(reason);
}

void SlotWorker::wait() {
    if (thread_)
        thread_->wait();
}

void SlotWorker::run() {
    const std::unique_ptr<SlotClock> clock = access_.clock(identity());
    run_.attach(*clock);
    try {
        probeLoop(*clock);
    } catch (const Abandoned&) {
        // the station is stopping
    }
    if (port_ && port_->isOpen())
        port_->close();
    port_.reset();
    run_.detach();
    // Set before finished() goes out: the station, told in its own thread,
    // may ask before this thread has quite ended.
    done_ = true;
    emit finished();
}

void SlotWorker::probeLoop(SlotClock& clock) {
    for (;;) {
        const SlotIdentity now = identity();
        status_.adapter = now.adapter;
        status_.shortName = now.shortName;
        if (!portDevice_ || now.device != *portDevice_) {
            // The adapter came back, maybe as another device: begin afresh.
            if (port_ && port_->isOpen())
                port_->close();
            status_.device = now.device;
            port_ = now.device.isEmpty() ? nullptr : access_.port(status_);
            portDevice_ = now.device;
            seating_ = seatingReplugged(seating_);
        }
        // The period counts from the probe's start, so that an empty cable, whose
        // probe waits out its whole deadline, is still probed twice a second.
        const std::int64_t started = clock.nowMs();
        int nextMs = timing_.unpluggedRetryMs;
        if (!port_)
            setState(SlotState::Unplugged);
        else
            nextMs = observe(probeOnce(*port_, clock, timing_.probeDeadlineMs), *port_, clock);
        clock.pause(int(std::max<std::int64_t>(0, nextMs - (clock.nowMs() - started))));
    }
}

int SlotWorker::observe(const ProbeResult& probe, SerialPort& port, SlotClock& clock) {
    SeatingInput input{probe.kind, clock.nowMs(), paused_, false};
    {
        QMutexLocker lock(&mutex_);
        input.finishing = finishing_;
    }
    const SeatingStep step = seatingStep(seating_, input, timing_);
    seating_ = step.seating;
    if (step.restartedTooSoon && !status_.restartedTooSoon) {
        status_.restartedTooSoon = true;
        publish();
    }
    if (step.state)
        showState(*step.state, probe, clock);
    if (note_ && step.state && (*step.state == SlotState::RegionError || *step.state == SlotState::Refused))
        note_(status_, {SeatingNote::Kind::NotUpdated, probe});
    if (note_ && step.seenTooSoon)
        note_(status_, {SeatingNote::Kind::SeenTooSoon, probe});
    // A radio on the cable but not started: paused, finishing, or the log
    // took no start record. It is tried again at the next probe.
    bool radioOn = step.held;
    if (step.startUpdate && !runUpdate(port, clock)) {
        seating_.seated = false;
        radioOn = true;
    }
    if (radioOn != status_.radioOn) {
        status_.radioOn = radioOn;
        publish();
    }
    return step.nextProbeMs;
}

void SlotWorker::showState(SlotState state, const ProbeResult& probe, SlotClock& clock) {
    const bool busy = probe.openFailure && probe.openFailure->reason == PortOpenFailure::Reason::Busy;
    // Root opens a port another program holds all the same; that program then
    // takes bytes meant for the station, which looks like a silent cable or
    // one that answers nonsense.
    const bool shared = state == SlotState::NoSignal || state == SlotState::Refused;
    if ((state == SlotState::Unplugged && busy) || (shared && !holders(clock).isEmpty())) {
        status_.holders = holders(clock);
        setState(SlotState::InUse, heldText(status_.holders));
        return;
    }
    if (state == SlotState::RegionError || state == SlotState::Refused) {
        status_.notUpdated = state;
        status_.notUpdatedDetail = probe.diagnosis();
    }
    setState(state, state == SlotState::Waiting ? QString() : probe.diagnosis(), probe.openFailure);
}

// Looked for at most every NotRadioProbeMs: a walk through /proc is not free.
const QList<PortHolder>& SlotWorker::holders(SlotClock& clock) {
    const std::int64_t now = clock.nowMs();
    if (access_.holdersOf && (!holdersSeenMs_ || now - *holdersSeenMs_ >= NotRadioProbeMs)) {
        holdersSeenMs_ = now;
        holders_ = access_.holdersOf(status_.device);
    }
    return holders_;
}

// Returns whether the update began.
bool SlotWorker::runUpdate(SerialPort& port, SlotClock& clock) {
    {
        QMutexLocker lock(&mutex_);
        if (finishing_)
            return false; // the station is stopping: no new radio
        updating_ = true;
    }
    const std::shared_ptr<const MemoryImage> image = begin_(status_);
    if (image) {
        status_.state = SlotState::Updating;
        status_.detail.clear();
        status_.portFailure.reset();
        status_.step = UpdateStep::Identify;
        status_.row = status_.lastRow = 0;
        status_.elapsed.start();
        status_.last.reset();
        status_.notUpdated.reset();
        status_.notUpdatedDetail.clear();
        status_.radioOn = false;
        publish();
        const RadioResult result = RadioRun::update(
            port, clock, *image, options_,
            [this](int row, int lastRow) {
                status_.row = row;
                status_.lastRow = lastRow;
                publish();
            },
            [this](UpdateStep step) {
                status_.step = step;
                publish();
            });
        seating_ = seatingAfterUpdate(seating_, clock.nowMs(), result.passed());
        if (end_)
            end_(status_, result);
        showUpdateEnd(result);
    }
    QMutexLocker lock(&mutex_);
    updating_ = false;
    // Asked to finish while it updated: the thread ends now.
    if (finishing_)
        run_.stop(StopReason::StationStopping);
    return image != nullptr;
}

void SlotWorker::showUpdateEnd(const RadioResult& result) {
    status_.last = result;
    status_.passed += result.passed();
    status_.failed += !result.passed();
    status_.state = result.passed()      ? SlotState::Completed
                    : result.interrupted ? SlotState::Interrupted
                                         : SlotState::Failed;
    status_.detail = result.outcomeText();
    publish();
}

void SlotWorker::setState(SlotState state, const QString& detail,
                          const std::optional<PortOpenFailure>& portFailure) {
    const std::optional<PortOpenFailure> failure = state == SlotState::Unplugged ? portFailure : std::nullopt;
    if (shown_ && status_.state == state && status_.detail == detail && status_.portFailure == failure)
        return;
    shown_ = true;
    status_.state = state;
    status_.detail = detail;
    status_.portFailure = failure;
    publish();
}

} // namespace rqv5
