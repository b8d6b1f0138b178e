#pragma once

#include "adapters.h"
#include "attempt_log.h"
#include "cable_access.h"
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
    // Completed radios per hour since the station started.
    double perHour() const;
    // The same once it means something, after three radios and ten minutes;
    // nullopt before, when it would be the first seconds' rate extrapolated.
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

    // Looks at the adapters present now, when no port was given: a new one
    // gets a cable, one gone leaves its cable unplugged. Runs every
    // adapterScanMs on its own.
    void scanAdapters();
    int updatesRunning() const;
    // Every cable's status as its thread last told it.
    const QList<SlotStatus>& slotList() const { return slots_; }
    const StationTotals& totals() const { return totals_; }
    const StationConfig& config() const { return config_; }
    // Why the log could not be written, once it could not.
    QString logError() const;

signals:
    void slotAdded(rqv5::SlotIndex index);
    // The cable's whole status changed at once (slotList().at(index)).
    void slotChanged(rqv5::SlotIndex index);
    // A record just written to the log.
    void recordWritten(const QJsonObject& record);
    void logFailed(const QString& error);
    void finished();

private:
    SlotIndex addSlot(const QString& socket, const QString& name, const QString& device,
                      const std::optional<AdapterInfo>& adapter);
    // The cable's thread: the start record is on the disk before the update goes on.
    std::shared_ptr<const MemoryImage> beginAttempt(const SlotIdentity& cable);
    void endAttempt(const SlotIdentity& cable, const RadioResult& result);
    bool writeRecord(const std::function<LogStatus()>& write);
    void onStatus(const SlotStatus& status);
    void onWorkerFinished();
    void checkFinished();
    void announce(const QJsonObject& record);
    void logWriteFailed(const QString& error);

    StationConfig config_;
    AttemptLog& log_;
    CableAccess access_;
    QList<SlotStatus> slots_;
    std::vector<std::unique_ptr<SlotWorker>> workers_;
    StationTotals totals_;
    QTimer scan_;
    bool started_ = false;
    bool paused_ = false;
    bool finishing_ = false;
    int workersDone_ = 0;
    bool finishedSent_ = false;

    // Shared with the cables' threads; held only for moments, never while the
    // log is written.
    mutable QMutex mutex_;
    std::shared_ptr<const MemoryImage> image_; // what the next update writes; config_.image names it
    QHash<SlotIndex, std::optional<AttemptStart>> attempts_; // the attempt running at each cable
    QString logError_;
    // Taken by the cables' threads only, around each write to the log.
    QMutex logMutex_;
};

} // namespace rqv5
