#pragma once

#include "radio_update.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <memory>
#include <vector>

namespace rqv5 {

// Many radios updated at once, each on a thread of its own (a RadioUpdate per
// radio), so a slow, silent or unplugged radio holds up no other. Every signal
// names the radio by its index in the list of ports and arrives on the
// runner's own thread.
class UpdateRunner : public QObject {
    Q_OBJECT
public:
    // One radio of the run: where it hangs, when its update began and ended
    // (UTC), and its result once it has finished.
    struct Radio {
        RadioPort port;
        QDateTime started;
        QDateTime ended;
        bool finished = false;
        RadioResult result;
    };

    // The image is only read and must outlive the run; the options hold for
    // every radio.
    UpdateRunner(const MemoryImage& image, UpdateOptions options, const QList<RadioPort>& ports,
                 QObject* parent = nullptr);
    // Stops what still runs and waits for every thread: no port stays open.
    ~UpdateRunner() override;

    // Keeps the radio at `index` from being started: start() reports it
    // finished at once with `result`, and its port is never opened. Call
    // before start().
    void withhold(int index, const RadioResult& result);
    // Starts every radio's update but those withheld. allFinished() follows
    // once each has ended (at once when there are none to start).
    void start();
    // Abandons every radio at its next wait, as closing the window does; each
    // closes its port on the way out and is reported as interrupted unless it
    // had already completed.
    void stop();
    bool stopRequested() const { return stopRequested_; }
    bool isFinished() const { return remaining_ == 0 && started_; }

    int count() const { return int(radios_.size()); }
    const Radio& radio(int index) const { return radios_.at(index); }
    const QList<Radio>& radios() const { return radios_; }
    QList<RadioResult> results() const;
    // True when every radio has completed.
    bool allPassed() const;

signals:
    void stepStarted(int radio, rqv5::UpdateStep step);
    // The radio's write has reached the chunk at `row`; `lastRow` is the first
    // row of the last chunk it will write.
    void writeProgress(int radio, int row, int lastRow);
    void radioFinished(int radio, const rqv5::RadioResult& result);
    void allFinished();

private:
    void onRadioFinished(int index, const RadioResult& result);

    QList<Radio> radios_;
    QList<bool> withheld_;
    std::vector<std::unique_ptr<RadioUpdate>> updates_;
    int remaining_ = 0;
    bool started_ = false;
    bool stopRequested_ = false;
};

} // namespace rqv5
