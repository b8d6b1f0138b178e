#include "radio_update.h"

#include "link.h"
#include "qt_serial_port.h"
#include "qt_wait_clock.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

namespace rqv5 {

// The window's part for a radio without a window: the options are fixed for the
// run, the write's progress goes out as a signal, and a stop is honoured at the
// next yield like a closing window.
class RadioUpdate::Host : public LinkHost {
public:
    Host(RadioUpdate& update, WaitClock& clock) : update_(update), clock_(clock) {}

    std::int16_t GetCOM() override {
        return static_cast<std::int16_t>(update_.port_.com > 0 ? update_.port_.com : 1);
    }
    int selectedBaudOption() override { return update_.options_.baudOption; }
    int selectedPortOption() override { return 3; }
    QString pinNumberText() override { return update_.options_.pinNumber; }
    void setBarValue(int row) override {
        const int last = pinNumberText() == Link::AccessCode ? Link::LastChunkRowBoot - Link::RowsPerChunk + 1
                                                             : Link::LastChunkRow - Link::RowsPerChunk + 1;
        emit update_.writeProgress(row, last);
    }
    void setText1(const QString&) override {}

    void armTimer1() override { clock_.armTimer1(); }
    void disarmTimer1() override { clock_.disarmTimer1(); }
    bool timer1Running() const override { return clock_.timer1Running(); }
    void yieldToEvents() override {
        if (update_.stopping_)
            throw Abandoned();
        clock_.yieldToEvents();
        if (update_.stopping_)
            throw Abandoned();
    }

private:
    RadioUpdate& update_;
    WaitClock& clock_;
};

RadioUpdate::RadioUpdate(RadioPort port, const MemoryImage& image, UpdateOptions options, QObject* parent)
    : QObject(parent), port_(std::move(port)), image_(image), options_(std::move(options)) {
    qRegisterMetaType<RadioResult>();
    qRegisterMetaType<UpdateStep>();
}

RadioUpdate::~RadioUpdate() {
    if (thread_) {
        stop();
        thread_->wait();
        delete thread_;
    }
}

void RadioUpdate::start() {
    if (thread_)
        return;
    thread_ = QThread::create([this] { run(); });
    thread_->setObjectName(QStringLiteral("radio %1").arg(port_.name));
    thread_->start();
}

void RadioUpdate::stop() {
    stopping_ = true;
    // The thread may be asleep in its event loop until the radio's next byte or
    // its deadline: wake it, so the stop takes effect at once.
    if (thread_)
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread_))
            dispatcher->wakeUp();
}

bool RadioUpdate::isRunning() const {
    return thread_ && thread_->isRunning();
}

void RadioUpdate::wait() {
    if (thread_)
        thread_->wait();
}

void RadioUpdate::run() {
    QElapsedTimer elapsed;
    elapsed.start();
    RadioResult result;
    {
        QtSerialPort serial;
        serial.setDevice(port_.device);
        QTimer timer1;
        timer1.setSingleShot(true);
        timer1.setTimerType(Qt::PreciseTimer);
        timer1.setInterval(WaitClock::Timer1IntervalMs);
        QtWaitClock clock(timer1);
        Host host(*this, clock);
        Link link(serial, host, image_);
        if (stopping_)
            result.outcome = {UpdateStep::Identify, QStringLiteral("Error")};
        else
            result.outcome = updateRadio(link, [this](UpdateStep step) { emit stepStarted(step); });
        result.packets = link.packetCounts;
        if (!result.outcome.passed())
            result.openFailure = serial.lastOpenFailure();
    }
    result.interrupted = stopping_ && !result.outcome.passed();
    result.seconds = double(elapsed.nsecsElapsed()) / 1e9;
    emit finished(result);
}

} // namespace rqv5
