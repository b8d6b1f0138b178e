#pragma once

#include "cable_access.h"
#include "link/radio_run.h"
#include "probe.h"
#include "seating.h"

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

// A cable as the fronts show it: who it is and everything its thread knows of
// it now, sent whole at each change so no front sees half of one.
struct SlotStatus : SlotIdentity {
    SlotState state = SlotState::Waiting;
    QString detail; // why: no signal, what a radio answered, the outcome
    // While in use: the other programs seen holding the port (none when they
    // could not be seen).
    QList<PortHolder> holders;
    // While unplugged: why the port would not open, when it is there at all.
    std::optional<PortOpenFailure> portFailure;
    // The update running now.
    UpdateStep step = UpdateStep::Identify;
    int row = 0, lastRow = 0; // how far the write is
    QElapsedTimer elapsed;    // started as the update began
    // The latest update's result, kept until the next one starts here.
    std::optional<RadioResult> last;
    int passed = 0;
    int failed = 0;
    // A radio here was seen again soon after the rearm time that followed its
    // completed update: radios here may restart slower than the rearm time.
    // Stays set once seen.
    bool restartedTooSoon = false;
    // A radio answers on this waiting cable but is not started: the station is
    // paused or stopping, or the log took no start record. It starts once the
    // pause ends or the log takes records again.
    bool radioOn = false;
    // The latest radio here that was not updated (another region, not a radio)
    // and what it answered, kept until the next update starts here.
    std::optional<SlotState> notUpdated;
    QString notUpdatedDetail;

    // Kept by the station from every cable's outcomes: this cable's last ones,
    // oldest first (completed or not), its failures since the last completed
    // one, and whether those point at the cable (cable_history.h).
    QList<bool> outcomes;
    int failuresInARow = 0;
    bool checkCable = false;
};

// A seating worth a record though no update begins with it: a radio the
// station does not update (another region, an answer no RQ-V5 gives), or a
// radio seen again soon after its update.
struct SeatingNote {
    enum class Kind { NotUpdated, SeenTooSoon };
    Kind kind = Kind::NotUpdated;
    ProbeResult probe; // what the radio answered
};

// One cable of the station on a thread of its own: it probes the cable for a
// radio and carries out what the seating rule (seating.h) decides, updating
// each radio put on it once per seating.
//
// Threads: the constructor, start(), setAdapter(), finish(), abandon(),
// wait() and the destructor run on the station's thread; setPaused(),
// identity(), isUpdating() and isFinished() on any thread; the rest
// (run() and what it calls, the BeginAttempt, EndAttempt and NoteSeating calls, and every
// signal) on the cable's own thread.
class SlotWorker : public QObject {
    Q_OBJECT
public:
    // Called just before an update begins: the image this update writes, held
    // until it ends; none keeps the update from beginning (the log could not be
    // written).
    using BeginAttempt = std::function<std::shared_ptr<const MemoryImage>(const SlotIdentity&)>;
    // Called when an update has ended, before the cable goes back to probing.
    using EndAttempt = std::function<void(const SlotIdentity&, const RadioResult&)>;
    // Called as the seating rule sees a seating worth a record (SeatingNote).
    using NoteSeating = std::function<void(const SlotIdentity&, const SeatingNote&)>;

    SlotWorker(SlotIdentity identity, UpdateOptions options, SlotTiming timing, CableAccess access,
               BeginAttempt begin, EndAttempt end, QObject* parent = nullptr);
    // Abandons what runs and waits for the thread.
    ~SlotWorker() override;

    // Before start(): where seatings worth a record are told.
    void setSeatingNotes(NoteSeating note) { note_ = std::move(note); }
    void start();
    // The adapter's device now (empty while it is unplugged) and what is known of it.
    void setAdapter(const QString& device, const std::optional<AdapterInfo>& adapter);
    SlotIdentity identity() const;
    // The name the station shows the cable by, made again as cables are added.
    void setShortName(const QString& name);
    // While paused no new radio is started; probing goes on.
    void setPaused(bool paused) { paused_ = paused; }
    // Starts no new radio and ends the thread once no update runs.
    void finish();
    // Abandons the running update at its next wait, then ends the thread.
    void abandon(StopReason reason);
    bool isUpdating() const { return updating_; }
    // The thread's work is over; true already for the slots finished() reaches.
    bool isFinished() const { return done_; }
    void wait();

signals:
    // The cable's whole status after each change.
    void changed(const rqv5::SlotStatus& status);
    void finished();

private:
    // The cable's thread.
    void run();
    void probeLoop(SlotClock& clock);
    // Takes in one probe's result; returns when to probe next, in ms from the probe's start.
    int observe(const ProbeResult& probe, SerialPort& port, SlotClock& clock);
    // The state to show for what the seating rule decided: a port another
    // program holds shows as such rather than as unplugged or silent.
    void showState(SlotState state, const ProbeResult& probe, SlotClock& clock);
    const QList<PortHolder>& holders(SlotClock& clock);
    bool runUpdate(SerialPort& port, SlotClock& clock);
    void showUpdateEnd(const RadioResult& result);
    // `portFailure` is kept only for Unplugged: why the port would not open.
    void setState(SlotState state, const QString& detail = {},
                  const std::optional<PortOpenFailure>& portFailure = std::nullopt);
    void publish() { emit changed(status_); }

    const UpdateOptions options_;
    const SlotTiming timing_;
    const CableAccess access_;
    BeginAttempt begin_;
    EndAttempt end_;
    NoteSeating note_;
    QThread* thread_ = nullptr;
    RadioRun run_; // the stop, passed on to the cable's clock

    mutable QMutex mutex_; // guards identity_, finishing_ and updating_ together
    SlotIdentity identity_;
    bool finishing_ = false;

    std::atomic<bool> paused_{false};
    std::atomic<bool> updating_{false};
    std::atomic<bool> done_{false}; // the thread has left its loop

    // The cable's thread only.
    SlotStatus status_;
    Seating seating_;
    bool shown_ = false; // a state has gone out
    std::unique_ptr<SerialPort> port_;
    std::optional<QString> portDevice_; // the device port_ was made for
    // Who else had the port open when last looked (on the cable's clock).
    std::optional<std::int64_t> holdersSeenMs_;
    QList<PortHolder> holders_;
};

} // namespace rqv5

Q_DECLARE_METATYPE(rqv5::SlotState)
Q_DECLARE_METATYPE(rqv5::SlotStatus)
