#pragma once

#include "image/memory_image.h"
#include "port_open_failure.h"
#include "update_sequence.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QThread;

namespace rqv5 {

class RadioRun;

// Where one radio hangs.
struct RadioPort {
    QString name;   // as the user gave it: "COM3" or "/dev/ttyUSB0"
    int com = 0;    // 1..16 when given as a COM number, else 0
    QString device; // the device to open; when empty, COM<com> is resolved at each open as the window does
};

// How every radio of a run is updated: the line rate (9600, 38400 or 57600)
// and the text the window's pin-number box would hold, which gives boot-block
// mode when it is the access code.
struct UpdateOptions {
    int baud = 57600;
    QString pinNumber;
};

struct RadioResult {
    UpdateOutcome outcome;
    // Stopped (Ctrl-C, a station stopping) before the update could end.
    bool interrupted = false;
    // Never started: the radio was not touched (its start could not be logged).
    bool withheld = false;
    double seconds = 0;
    Link::PacketCounts packets;
    // Why the port could not be opened, when that is what ended the update.
    std::optional<PortOpenFailure> openFailure;

    // The one rule for a radio's update having passed: it completed, and was
    // not stopped on the way.
    bool passed() const { return outcome.passed() && !interrupted; }

    // The outcome as the window words it: "Completed.", the failed step's text,
    // or "Interrupted." when it was stopped before it could end.
    QString outcomeText() const { return interrupted ? QStringLiteral("Interrupted.") : outcome.text; }

    // What the failed update saw, in a line; a port that could not be opened is
    // only named, since its reason and fix are told on their own. Empty when the
    // update completed.
    QString diagnosis() const {
        if (outcome.passed())
            return {};
        return openFailure ? QStringLiteral("the port could not be opened") : outcome.diagnosis;
    }
    // The kind of failure diagnosis() words; None when the update completed.
    DiagnosisCode diagnosisCode() const {
        if (outcome.passed())
            return DiagnosisCode::None;
        return openFailure ? DiagnosisCode::PortNotOpened : outcome.diagnosisCode;
    }
};

// How a radio's update ended.
enum class RadioOutcome {
    Completed,
    RegionError, // a radio for another region: it answered RE
    IdentifyFailed,
    ConnectFailed,
    EraseFailed,
    WriteFailed,
    EndFailed,
    Interrupted, // a stop cut it short
};

RadioOutcome radioOutcome(const RadioResult& result);
// How the steps alone ended, as the window's buttons run them.
RadioOutcome radioOutcome(const UpdateOutcome& outcome);
// The outcome as the program words it: "Completed.", "Region error",
// "Error", "Connect failed.", "Erase failed.", "Write failed.", "Disconnect
// failed.", "Interrupted.".
Said outcomeWords(RadioOutcome outcome);
// The same for a radio's update, which may also end "Not updated.".
Said outcomeWords(const RadioResult& result);
// The outcome's code in the log: "completed", "region_error",
// "identify_failed", "connect_failed", "erase_failed", "write_failed",
// "end_failed", "interrupted".
QString outcomeName(RadioOutcome outcome);
// outcomeName(radioOutcome(result)).
QString outcomeCode(const RadioResult& result);
// The outcome a log's code names; nothing for a code no update ends with
// ("unfinished").
std::optional<RadioOutcome> outcomeNamed(const QString& code);

// One radio's whole update on the calling thread, over a port that knows its
// device and a clock whose stop abandons it: the steps of the Start button with
// fixed options. Reports each step and the write's progress as it goes.
RadioResult runRadioUpdate(SerialPort& port, WaitClock& clock, const MemoryImage& image,
                           const UpdateOptions& options, ProgressSink* progress, const StepObserver& onStep);

// One radio's update on a thread of its own, with its own port, Timer1, event
// loop and Link, so that radios never wait for each other and a fault on one
// port touches no other. The image is only read and must outlive the update.
// Progress and the result reach the object's own thread as queued signals.
class RadioUpdate : public QObject {
    Q_OBJECT
public:
    RadioUpdate(RadioPort port, const MemoryImage& image, UpdateOptions options, QObject* parent = nullptr);
    ~RadioUpdate() override;

    const RadioPort& port() const { return port_; }
    void start();
    // Abandons the update at its next wait, as closing the window does; the
    // port is closed on the way out. Safe from any thread, also from a signal
    // handler's notifier.
    void stop(StopReason reason = StopReason::Interrupted);
    bool isRunning() const;
    // Waits for the thread to end.
    void wait();

signals:
    void stepStarted(rqv5::UpdateStep step);
    // The write has reached the chunk at `row` (0xC000..); `lastRow` is the
    // first row of the last chunk it will reach.
    void writeProgress(int row, int lastRow);
    void finished(const rqv5::RadioResult& result);

private:
    // The update's own thread.
    void run();

    RadioPort port_;
    const MemoryImage& image_;
    UpdateOptions options_;
    QThread* thread_ = nullptr;
    // Any thread: passes a stop on to the running update's clock.
    std::unique_ptr<RadioRun> run_;
};

} // namespace rqv5

Q_DECLARE_METATYPE(rqv5::RadioResult)
