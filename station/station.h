#pragma once

#include "adapters.h"
#include "cable_access.h"
#include "cable_history.h"
#include "cable_view.h"
#include "record/attempt_log.h"
#include "slot_worker.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

namespace rqv5 {

struct StationTotals {
    int passed = 0;
    int failed = 0;
    QElapsedTimer since;

    // Completed radios as a share of those updated; 0 before the first.
    double yield() const { return passed + failed == 0 ? 0 : double(passed) / (passed + failed); }
    // Completed radios per hour since the station started, once it means
    // something, after three radios and ten minutes; nullopt before, when it
    // would be the first seconds' rate extrapolated.
    std::optional<double> perHourShown() const;
    std::optional<double> perHourShown(qint64 elapsedMs) const;
};

struct StationConfig {
    UpdateOptions options;
    SlotTiming timing;
    // The cables as given (device paths); empty: every USB and ACM adapter,
    // also those plugged in while the station runs.
    QList<RadioPort> ports;
    ImageIdentity image;
    QString byPathDir = QStringLiteral("/dev/serial/by-path");
    int adapterScanMs = 1000;
    // While the log takes no record (a full disk), how often it is tried again.
    int logRetryMs = 5000;
};

// The station: every cable watched for a radio, each radio put on updated once
// per seating, every attempt logged before its update goes on. It decides;
// its fronts (the terminal, the window) only show it.
//
// Threads: every member runs on the station's thread (the one that made it),
// and every signal arrives there, but for beginAttempt() and endAttempt(),
// which run on a cable's thread, and logError(), which any thread may call.
class Station : public QObject {
    Q_OBJECT
public:
    // The image is only read and must outlive the station (or its replacement
    // by setImage()); so must the log, which is open. The cables are reached
    // through `access`; what it leaves empty is the system's (systemCables()).
    Station(const MemoryImage& image, StationConfig config, AttemptLog& log, CableAccess access = {},
            QObject* parent = nullptr);
    ~Station() override;

    void start();
    // No new radio is started; updates in progress run to their end, then
    // finished() follows.
    void finish();
    // Abandons the updates in progress at their next wait.
    void abandon(StopReason reason);
    void setPaused(bool paused);
    // Writes a copy of `image` to the radios from the next update on, and logs
    // `identity` with it. Refused (false, nothing changed) while any update
    // runs: each update takes the image once, as its attempt begins, and keeps
    // it to its end, so no radio is written with two images.
    bool setImage(const MemoryImage& image, ImageIdentity identity);
    bool paused() const { return paused_; }
    bool finishing() const { return finishing_; }
    // Why no new radio starts now, if any: stopping, the log, a pause.
    StationHold hold() const;
    // What cable `index` shows now, the same on every front.
    CableView view(SlotIndex index) const;
    // Every cable's thread has ended and finished() has gone out (or is on its way).
    bool hasFinished() const { return finishedSent_; }

    // Looks at the adapters present now, when no port was given: a new one
    // gets a cable, one gone leaves its cable unplugged. Runs every
    // adapterScanMs on its own.
    void scanAdapters();
    int updatesRunning() const;
    // The cables whose last status says updating: counted with the totals from
    // the same statuses, so a status line never shows an update both running
    // and ended. updatesRunning() is what a stop decides on.
    int updatesShown() const;
    // Every cable's status as its thread last told it.
    const QList<SlotStatus>& slotList() const { return slots_; }
    const StationTotals& totals() const { return totals_; }
    const StationConfig& config() const { return config_; }
    // Why the log could not be written, while it cannot: no new radio is
    // started until it takes records again. Empty while the log is well.
    QString logError() const;
    // Records the log could not take yet (the ends of updates), kept to be
    // written as soon as it takes them again. The station does not finish
    // while any is held, unless it abandons its updates.
    int heldRecords() const;
    // "waiting for the log: 2 records held" while the log takes no record;
    // empty while it does.
    QString logWaitText() const;
    // Tries the log again now, as the station does every logRetryMs while it
    // fails: the held records are written, and radios start again once it
    // takes them.
    void retryLog();
    // How often the log is being tried again (logRetryMs while it takes no
    // record); 0 while it takes records.
    int logRetryPeriodMs() const { return logRetry_.isActive() ? logRetry_.interval() : 0; }

signals:
    void slotAdded(rqv5::SlotIndex index);
    // The cable's whole status changed at once (slotList().at(index)).
    void slotChanged(rqv5::SlotIndex index);
    // An update ended on the cable: its status holds the result, counted in
    // its history and the totals (after slotChanged()).
    void updateEnded(rqv5::SlotIndex index);
    // The cable's failures in a row, while other cables complete, point at
    // the cable: it is to be checked (after slotChanged()). Once a time.
    void cableFlagged(rqv5::SlotIndex index);
    // A record just written to the log.
    void recordWritten(const QJsonObject& record);
    // The log stopped taking records: no new radio starts. Said once a time.
    void logFailed(const QString& error);
    // The log takes records again: the held ones are written, radios start again.
    void logRecovered();
    // What hold() says may have changed: a pause, a stop, the log.
    void holdChanged();
    void finished();

private:
    SlotIndex addSlot(const QString& socket, const QString& name, const QString& socketName,
                      const QString& device, const std::optional<AdapterInfo>& adapter);
    // The cable's thread: the start record is on the disk before the update goes on.
    std::shared_ptr<const MemoryImage> beginAttempt(const SlotIdentity& cable);
    void endAttempt(const SlotIdentity& cable, const RadioResult& result);
    void noteSeating(const SlotIdentity& cable, const SeatingNote& note);
    bool writeRecord(const std::function<LogStatus()>& write);
    void onStatus(const SlotStatus& status);
    // Every cable's short name, made again from all of them as one is added;
    // a cable whose name changes is told as changed.
    void nameCables();
    void onWorkerFinished();
    void checkFinished();
    void announce(const QJsonObject& record);
    void logWriteFailed(const QString& error);

    StationConfig config_;
    AttemptLog& log_;
    CableAccess access_;
    QList<SlotStatus> slots_;
    QStringList shortNames_; // by cable, as nameCables() made them
    CableHistories histories_;
    std::vector<std::unique_ptr<SlotWorker>> workers_;
    StationTotals totals_;
    QTimer scan_;
    QTimer logRetry_;
    bool started_ = false;
    bool abandoned_ = false;
    bool paused_ = false;
    bool finishing_ = false;
    int workersDone_ = 0;
    bool finishedSent_ = false;

    // Shared with the cables' threads; held only for moments, never while the
    // log is written.
    mutable QMutex mutex_;
    std::shared_ptr<const MemoryImage> image_; // what the next update writes; config_.image names it
    QHash<SlotIndex, std::optional<AttemptStart>> attempts_; // the attempt running at each cable
    // The last update ended at each cable: its attempt and when it ended.
    QHash<SlotIndex, std::pair<QString, QDateTime>> lastEnded_;
    QString logError_;
};

} // namespace rqv5
