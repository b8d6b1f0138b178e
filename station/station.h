#pragma once

#include "adapters.h"
#include "attempt_log.h"
#include "slot_worker.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

namespace rqv5 {

// One cable of the station as the fronts show it.
struct StationSlot {
    QString socket; // what identifies the cable: its by-path socket, or the port as given
    QString name;   // the socket shown short, or the port as given
    QString device; // empty while its adapter is unplugged
    std::optional<AdapterInfo> adapter;
    SlotState state = SlotState::Waiting;
    QString detail; // why: no signal, what a radio answered, the outcome
    // The update running now.
    UpdateStep step = UpdateStep::Identify;
    int row = 0, lastRow = 0; // how far the write is
    QElapsedTimer elapsed;
    // The latest update's result, kept until the next one starts here.
    std::optional<RadioResult> last;
    int passed = 0;
    int failed = 0;
};

struct StationTotals {
    int passed = 0;
    int failed = 0;
    QElapsedTimer since;

    // Completed radios as a share of those updated; 0 before the first.
    double yield() const { return passed + failed == 0 ? 0 : double(passed) / (passed + failed); }
    // Completed radios per hour since the station started.
    double perHour() const;
    // The same once the figure means something: at least three radios updated
    // over ten minutes or more; none before. Every front shows this one.
    std::optional<double> radiosPerHour() const {
        return radiosPerHour(passed + failed, passed, since.isValid() ? since.elapsed() : 0);
    }
    static std::optional<double> radiosPerHour(int updated, int completed, qint64 elapsedMs) {
        if (updated < 3 || elapsedMs < 10 * 60 * 1000)
            return std::nullopt;
        return completed * 3600000.0 / double(elapsedMs);
    }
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
class Station : public QObject {
    Q_OBJECT
public:
    // The image is only read and must outlive the station (or its replacement
    // by setImage()); so must the log, which is open.
    Station(const MemoryImage& image, StationConfig config, AttemptLog& log, QObject* parent = nullptr);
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

    int updatesRunning() const;
    const QList<StationSlot>& slotList() const { return slots_; }
    const StationTotals& totals() const { return totals_; }
    const StationConfig& config() const { return config_; }
    // Why the log could not be written, once it could not.
    QString logError() const;

signals:
    void slotAdded(int slot);
    void slotChanged(int slot);
    // A record just written to the log.
    void recordWritten(const QJsonObject& record);
    void logFailed(const QString& error);
    void finished();

private:
    int addSlot(const QString& socket, const QString& name, const QString& device);
    void scanAdapters();
    std::shared_ptr<const MemoryImage> beginAttempt(int slot);
    void endAttempt(int slot, const RadioResult& result);
    void onUpdateFinished(int slot, const RadioResult& result);
    void onWorkerFinished();
    void checkFinished();
    // The slot's adapter, for the fronts and for the slot's thread.
    void setAdapter(int slot, const std::optional<AdapterInfo>& adapter);
    void announce(const QJsonObject& record);
    void logWriteFailed(const QString& error);

    StationConfig config_;
    AttemptLog& log_;
    QList<StationSlot> slots_;
    std::vector<std::unique_ptr<SlotWorker>> workers_;
    StationTotals totals_;
    QTimer scan_;
    bool started_ = false;
    bool paused_ = false;
    bool finishing_ = false;
    int workersDone_ = 0;
    bool finishedSent_ = false;

    // Shared with the slots' threads.
    mutable QMutex mutex_;
    std::shared_ptr<const MemoryImage> image_;    // what the next update writes; config_.image names it
    QList<std::optional<AttemptStart>> attempts_; // the attempt running at each slot
    QList<QString> slotNames_;
    QList<QString> slotDevices_;
    QList<std::optional<AdapterInfo>> slotAdapters_;
    QString logError_;
};

} // namespace rqv5
