#pragma once

#include "link/radio_update.h"
#include "probe.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace rqv5 {

// Where a cable stands, as the station shows it.
enum class SlotState {
    Unplugged,   // its adapter is not there
    NoSignal,    // not even the echo comes back
    Waiting,     // the cable echoes: waiting for a radio
    Updating,    // a radio is being updated
    Updated,     // the radio's update has ended (its outcome is kept) and it is still on
    RegionError, // a radio for another region is on: not updated
    Refused,     // a radio answered what no RQ-V5 answers: not updated
};

// "unplugged", "no signal", "waiting for a radio", "updating", "updated",
// "Region error", "not updated".
QString slotStateText(SlotState state);

// How often and how patiently a slot looks for a radio.
struct SlotTiming {
    int probePeriodMs = 500;   // an identify about twice a second
    int probeDeadlineMs = 300; // the radio answers in milliseconds
    int confirmAfterMs = 150;  // the second probe after a first answer
    int rearmAfterMs = 3000;   // silent this long: the radio has been taken off
    int unpluggedRetryMs = 1000;
};

// One cable of the station on a thread of its own: it probes the cable for a
// radio and updates each radio put on it once per seating. Answers must come
// twice in a row before they count, since a jack still being pushed in
// bounces. A radio counts as taken off only once it has been silent for the
// rearm time, so a radio restarting after its update is not updated again.
class SlotWorker : public QObject {
    Q_OBJECT
public:
    // Called on the slot's thread just before an update begins: the image this
    // update writes, held until it ends; none keeps the update from beginning
    // (the log could not be written).
    using BeginAttempt = std::function<std::shared_ptr<const MemoryImage>()>;
    // Called on the slot's thread when an update has ended, before the slot
    // goes back to probing.
    using EndAttempt = std::function<void(const RadioResult&)>;

    SlotWorker(QString device, UpdateOptions options, SlotTiming timing, BeginAttempt begin, EndAttempt end,
               QObject* parent = nullptr);
    // Abandons what runs and waits for the thread.
    ~SlotWorker() override;

    void start();
    // The adapter's device now; empty while it is unplugged. Safe from any thread.
    void setDevice(const QString& device);
    // While paused no new radio is started; probing goes on.
    void setPaused(bool paused) { paused_ = paused; }
    // Starts no new radio and ends the thread once no update runs.
    void finish();
    // Abandons the running update at its next wait, then ends the thread.
    void abandon(StopReason reason);
    bool isUpdating() const { return updating_; }
    // The thread's work is over; true already for the slots finished() reaches.
    bool isFinished() const;
    void wait();

signals:
    void stateChanged(rqv5::SlotState state, const QString& detail);
    void updateStarted();
    void stepStarted(rqv5::UpdateStep step);
    void writeProgress(int row, int lastRow);
    void updateFinished(const rqv5::RadioResult& result);
    void finished();

private:
    class Progress;
    void run();
    void probeLoop(SerialPort& port, WaitClock& probeClock);
    // Takes in one probe's result; returns when to probe next, in ms.
    int observe(const ProbeResult& probe, SerialPort& port);
    int observeSeated(const ProbeResult& probe);
    void runUpdate(SerialPort& port);
    void setState(SlotState state, const QString& detail = {});
    QString device() const;

    const UpdateOptions options_;
    const SlotTiming timing_;
    BeginAttempt begin_;
    EndAttempt end_;
    QThread* thread_ = nullptr;

    mutable QMutex mutex_; // guards device_, the clocks and the stop
    QString device_;
    WaitClock* probeClock_ = nullptr;
    WaitClock* updateClock_ = nullptr;
    std::optional<StopReason> stop_;
    bool abandon_ = false;

    std::atomic<bool> paused_{false};
    std::atomic<bool> updating_{false};
    std::atomic<bool> done_{false}; // the thread has left its loop

    // The slot's thread only.
    std::optional<SlotState> state_;
    QString detail_;
    bool seated_ = false; // a radio answered and has not been taken off since
    ProbeResult::Kind streakKind_ = ProbeResult::Kind::NoSignal;
    int streak_ = 0;
    QElapsedTimer lastAnswer_;
};

} // namespace rqv5

Q_DECLARE_METATYPE(rqv5::SlotState)
