#include "radio_update.h"

#include "link.h"
#include "qt_serial_port.h"
#include "qt_wait_clock.h"
#include "radio_run.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

namespace rqv5 {

RadioUpdate::RadioUpdate(RadioPort port, const MemoryImage& image, UpdateOptions options, QObject* parent)
    : QObject(parent), port_(std::move(port)), image_(image), options_(std::move(options)),
      run_(std::make_unique<RadioRun>()) {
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

void RadioUpdate::stop(StopReason reason) {
    run_->stop(reason);
}

bool RadioUpdate::isRunning() const {
    return thread_ && thread_->isRunning();
}

void RadioUpdate::wait() {
    if (thread_)
        thread_->wait();
}

RadioResult runRadioUpdate(SerialPort& port, WaitClock& clock, const MemoryImage& image,
                           const UpdateOptions& options, ProgressSink* progress, const StepObserver& onStep) {
    QElapsedTimer elapsed;
    elapsed.start();
    FixedOptions fixed(options.baud, options.pinNumber);
    Link link(port, clock, image, fixed, progress);
    RadioResult result;
    if (clock.stopRequested())
        result.outcome = {UpdateStep::Identify, QStringLiteral("Error"),
                          QStringLiteral("stopped before it began"), DiagnosisCode::Interrupted};
    else
        result.outcome = updateRadio(link, onStep);
    result.packets = link.packetCounts;
    if (!result.outcome.passed())
        result.openFailure = port.lastOpenFailure();
    result.interrupted = clock.stopRequested().has_value() && !result.outcome.passed();
    result.seconds = double(elapsed.nsecsElapsed()) / 1e9;
    return result;
}

RadioOutcome radioOutcome(const RadioResult& result) {
    if (result.interrupted)
        return RadioOutcome::Interrupted;
    return radioOutcome(result.outcome);
}

RadioOutcome radioOutcome(const UpdateOutcome& outcome) {
    switch (outcome.step) {
    case UpdateStep::Identify:
        return outcome.diagnosisCode == DiagnosisCode::OtherRegion ? RadioOutcome::RegionError
                                                                   : RadioOutcome::IdentifyFailed;
    case UpdateStep::Connect:
        return RadioOutcome::ConnectFailed;
    case UpdateStep::Erase:
        return RadioOutcome::EraseFailed;
    case UpdateStep::Write:
        return RadioOutcome::WriteFailed;
    case UpdateStep::End:
        return RadioOutcome::EndFailed;
    case UpdateStep::Done:
        break;
    }
    return RadioOutcome::Completed;
}

QString outcomeName(RadioOutcome outcome) {
    switch (outcome) {
    case RadioOutcome::Completed:
        return QStringLiteral("completed");
    case RadioOutcome::RegionError:
        return QStringLiteral("region_error");
    case RadioOutcome::IdentifyFailed:
        return QStringLiteral("identify_failed");
    case RadioOutcome::ConnectFailed:
        return QStringLiteral("connect_failed");
    case RadioOutcome::EraseFailed:
        return QStringLiteral("erase_failed");
    case RadioOutcome::WriteFailed:
        return QStringLiteral("write_failed");
    case RadioOutcome::EndFailed:
        return QStringLiteral("end_failed");
    case RadioOutcome::Interrupted:
        return QStringLiteral("interrupted");
    }
    return {};
}

QString outcomeCode(const RadioResult& result) {
    return outcomeName(radioOutcome(result));
}

std::optional<RadioOutcome> outcomeNamed(const QString& code) {
    for (const RadioOutcome outcome :
         {RadioOutcome::Completed, RadioOutcome::RegionError, RadioOutcome::IdentifyFailed,
          RadioOutcome::ConnectFailed, RadioOutcome::EraseFailed, RadioOutcome::WriteFailed,
          RadioOutcome::EndFailed, RadioOutcome::Interrupted})
        if (outcomeName(outcome) == code)
            return outcome;
    return std::nullopt;
}

namespace {

Said outcomeSaid(const char* source) {
    return {"UpdateOutcome", source};
}

} // namespace

Said outcomeWords(RadioOutcome outcome) {
    switch (outcome) {
    case RadioOutcome::Completed:
        //: the update ended well
        return outcomeSaid(QT_TRANSLATE_NOOP("UpdateOutcome", "Completed."));
    case RadioOutcome::RegionError:
        //: the radio is for another region
        return outcomeSaid(QT_TRANSLATE_NOOP("UpdateOutcome", "Region error"));
    case RadioOutcome::IdentifyFailed:
        //: the radio did not answer the identify step as a radio should
        return outcomeSaid(QT_TRANSLATE_NOOP("UpdateOutcome", "Error"));
    case RadioOutcome::ConnectFailed:
        return outcomeSaid(QT_TRANSLATE_NOOP("UpdateOutcome", "Connect failed."));
    case RadioOutcome::EraseFailed:
        return outcomeSaid(QT_TRANSLATE_NOOP("UpdateOutcome", "Erase failed."));
    case RadioOutcome::WriteFailed:
        return outcomeSaid(QT_TRANSLATE_NOOP("UpdateOutcome", "Write failed."));
    case RadioOutcome::EndFailed:
        //: the step that ends flash loading failed
        return outcomeSaid(QT_TRANSLATE_NOOP("UpdateOutcome", "Disconnect failed."));
    case RadioOutcome::Interrupted:
        break;
    }
    //: stopped by the operator or the program before it ended
    return outcomeSaid(QT_TRANSLATE_NOOP("UpdateOutcome", "Interrupted."));
}

Said outcomeWords(const RadioResult& result) {
    if (result.withheld)
        //: the radio was not touched: its log record could not be written
        return outcomeSaid(QT_TRANSLATE_NOOP("UpdateOutcome", "Not updated."));
    return outcomeWords(radioOutcome(result));
}

void RadioUpdate::run() {
    QtSerialPort serial;
    serial.setDevice(port_.device);
    QTimer timer1;
    QtWaitClock clock(timer1);
    run_->attach(clock);
    const RadioResult result = RadioRun::update(
        serial, clock, image_, options_, [this](int row, int lastRow) { emit writeProgress(row, lastRow); },
        [this](UpdateStep step) { emit stepStarted(step); });
    run_->detach();
    emit finished(result);
}

} // namespace rqv5
