#include "slot_worker.h"

#include "link/link.h"
#include "link/qt_serial_port.h"
#include "link/qt_wait_clock.h"

#include <QMutexLocker>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace rqv5 {

QString slotStateText(SlotState state) {
    switch (state) {
    case SlotState::Unplugged:
        return QStringLiteral("unplugged");
    case SlotState::NoSignal:
        return QStringLiteral("no signal");
    case SlotState::Waiting:
        return QStringLiteral("waiting for a radio");
    case SlotState::Updating:
        return QStringLiteral("updating");
    case SlotState::Updated:
        return QStringLiteral("updated");
    case SlotState::RegionError:
        return QStringLiteral("Region error");
    case SlotState::Refused:
        return QStringLiteral("not updated");
    }
    return {};
}

class SlotWorker::Progress : public ProgressSink {
public:
    explicit Progress(SlotWorker& worker) : worker_(worker) {}
    void chunkReached(int row, int lastRow) override { emit worker_.writeProgress(row, lastRow); }

private:
    SlotWorker& worker_;
};

SlotWorker::SlotWorker(QString device, UpdateOptions options, SlotTiming timing, BeginAttempt begin,
                       EndAttempt end, QObject* parent)
    : QObject(parent), options_(std::move(options)), timing_(timing), begin_(std::move(begin)),
      end_(std::move(end)), device_(std::move(device)) {
    qRegisterMetaType<SlotState>();
    qRegisterMetaType<RadioResult>();
    qRegisterMetaType<UpdateStep>();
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
    thread_->setObjectName(QStringLiteral("slot %1").arg(device()));
    thread_->start();
}

void SlotWorker::setDevice(const QString& device) {
    QMutexLocker lock(&mutex_);
    device_ = device;
}

QString SlotWorker::device() const {
    QMutexLocker lock(&mutex_);
    return device_;
}

void SlotWorker::finish() {
    QMutexLocker lock(&mutex_);
    if (!stop_)
        stop_ = StopReason::StationStopping;
    // An update in progress runs to its end; the thread stops after it.
    if (probeClock_ && !updating_)
        probeClock_->requestStop(*stop_);
}

void SlotWorker::abandon(StopReason reason) {
    QMutexLocker lock(&mutex_);
    if (!stop_)
        stop_ = reason;
    abandon_ = true;
    if (updateClock_)
        updateClock_->requestStop(reason);
    if (probeClock_)
        probeClock_->requestStop(reason);
}

bool SlotWorker::isFinished() const {
    return done_;
}

void SlotWorker::wait() {
    if (thread_)
        thread_->wait();
}

void SlotWorker::run() {
    QtSerialPort port;
    QTimer probeTimer;
    QtWaitClock probeClock(probeTimer, timing_.probeDeadlineMs);
    {
        QMutexLocker lock(&mutex_);
        probeClock_ = &probeClock;
        if (stop_)
            probeClock.requestStop(*stop_);
    }
    try {
        probeLoop(port, probeClock);
    } catch (const Abandoned&) {
        // the station is stopping
    }
    if (port.isOpen())
        port.close();
    {
        QMutexLocker lock(&mutex_);
        probeClock_ = nullptr;
    }
    // Set before finished() goes out: the station, told in its own thread,
    // may ask before this thread has quite ended.
    done_ = true;
    emit finished();
}

void SlotWorker::probeLoop(SerialPort& port, WaitClock& probeClock) {
    auto& serial = static_cast<QtSerialPort&>(port);
    QTimer pace;
    pace.setSingleShot(true);
    pace.setTimerType(Qt::PreciseTimer);
    QString opened;
    for (;;) {
        const QString device = this->device();
        if (device != opened) {
            // The adapter came back, maybe as another device: begin afresh.
            if (port.isOpen())
                port.close();
            serial.setDevice(device);
            opened = device;
            seated_ = false;
            streak_ = 0;
        }
        // The period counts from the probe's start, so that an empty cable, whose
        // probe waits out its whole deadline, is still probed twice a second.
        QElapsedTimer probing;
        probing.start();
        int nextMs = timing_.unpluggedRetryMs;
        if (device.isEmpty())
            setState(SlotState::Unplugged);
        else
            nextMs = observe(probeOnce(port, probeClock), port);
        pace.start(std::max<int>(0, nextMs - int(probing.elapsed())));
        while (pace.isActive())
            probeClock.yieldToEvents(); // raises Abandoned once the station stops
    }
}

int SlotWorker::observe(const ProbeResult& probe, SerialPort& port) {
    using Kind = ProbeResult::Kind;
    const bool answered = probe.kind == Kind::Ok || probe.kind == Kind::Region || probe.kind == Kind::Other;
    streak_ = probe.kind == streakKind_ ? streak_ + 1 : 1;
    streakKind_ = probe.kind;
    if (answered)
        lastAnswer_.restart();
    if (probe.kind == Kind::PortLost) {
        seated_ = false;
        setState(SlotState::Unplugged, probe.diagnosis());
        return timing_.unpluggedRetryMs;
    }
    if (seated_)
        return observeSeated(probe);
    if (!answered) {
        setState(probe.kind == Kind::NoSignal ? SlotState::NoSignal : SlotState::Waiting,
                 probe.kind == Kind::NoSignal ? probe.diagnosis() : QString());
        return timing_.probePeriodMs;
    }
    if (streak_ < 2)
        return timing_.confirmAfterMs; // once is not yet a radio: a jack may bounce
    if (probe.kind == Kind::Region || probe.kind == Kind::Other) {
        seated_ = true;
        setState(probe.kind == Kind::Region ? SlotState::RegionError : SlotState::Refused, probe.diagnosis());
        return timing_.probePeriodMs;
    }
    if (!paused_)
        runUpdate(port);
    return timing_.probePeriodMs;
}

int SlotWorker::observeSeated(const ProbeResult& probe) {
    // A radio restarting after its update is silent for a while: only a silence
    // longer than the rearm time means it was taken off.
    if (lastAnswer_.isValid() && lastAnswer_.elapsed() < timing_.rearmAfterMs)
        return timing_.probePeriodMs;
    if (probe.kind == ProbeResult::Kind::Ok || probe.kind == ProbeResult::Kind::Region ||
        probe.kind == ProbeResult::Kind::Other)
        return timing_.probePeriodMs;
    seated_ = false;
    streak_ = 0;
    setState(probe.kind == ProbeResult::Kind::NoSignal ? SlotState::NoSignal : SlotState::Waiting,
             probe.kind == ProbeResult::Kind::NoSignal ? probe.diagnosis() : QString());
    return timing_.probePeriodMs;
}

void SlotWorker::runUpdate(SerialPort& port) {
    QTimer timer1;
    QtWaitClock clock(timer1);
    {
        QMutexLocker lock(&mutex_);
        if (stop_)
            return; // the station is stopping: no new radio
        updating_ = true;
        updateClock_ = &clock;
    }
    if (const std::shared_ptr<const MemoryImage> image = begin_()) {
        seated_ = true;
        setState(SlotState::Updating);
        emit updateStarted();
        Progress progress(*this);
        const RadioResult result = runRadioUpdate(port, clock, *image, options_, &progress,
                                                  [this](UpdateStep step) { emit stepStarted(step); });
        lastAnswer_.restart();
        if (end_)
            end_(result);
        setState(SlotState::Updated,
                 result.interrupted ? QStringLiteral("Interrupted.") : result.outcome.text);
        emit updateFinished(result);
    }
    QMutexLocker lock(&mutex_);
    updating_ = false;
    updateClock_ = nullptr;
    // Asked to finish while it updated: the thread ends now.
    if (stop_ && probeClock_)
        probeClock_->requestStop(*stop_);
}

void SlotWorker::setState(SlotState state, const QString& detail) {
    if (state_ == state && detail_ == detail)
        return;
    state_ = state;
    detail_ = detail;
    emit stateChanged(state, detail);
}

} // namespace rqv5
