#pragma once

// A station over simulated cables: each cable the simulator program on a
// pseudo-terminal with no radio on it yet (put one on with putOn()), the log in
// a scratch folder, in real time. The station benchmark builds its station on
// it; tests use the in-process cables of virtual_station.h.

#include "pty_simulator.h"
#include "station/station.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

namespace rqv5::test {

// Short probe times keep a test quick; the rules are the same.
inline SlotTiming quickTiming() {
    SlotTiming t;
    t.probePeriodMs = 100;
    t.confirmAfterMs = 50;
    t.rearmAfterMs = 600;
    t.unpluggedRetryMs = 200;
    return t;
}

struct SimulatedStation {
    QTemporaryDir dir;
    AttemptLog log;
    std::vector<std::unique_ptr<PtySimulator>> cables;
    std::unique_ptr<Station> station;

    // Starts `count` cables (the simulator with `cableOptions`), adds them to
    // `config` as cable1, cable2, ... and opens the log; false when one failed.
    bool startCables(int count, StationConfig& config, const QStringList& cableOptions = {}) {
        for (int i = 0; i < count; ++i) {
            cables.push_back(
                std::make_unique<PtySimulator>(cableOptions + QStringList{QStringLiteral("--cable-only")}));
            if (!cables.back()->started())
                return false;
            config.ports.append({QStringLiteral("cable%1").arg(i + 1), 0, cables.back()->device()});
        }
        return log.open(dir.filePath(QStringLiteral("updates.jsonl"))).ok();
    }

    const SlotStatus& slot(int i) const { return station->slotList().at(i); }
    int updates(int i) const { return slot(i).passed + slot(i).failed; }

    // Lets events run until `condition` holds or `ms` pass.
    static bool waitFor(const std::function<bool()>& condition, int ms) {
        QDeadlineTimer deadline(ms);
        while (!condition() && !deadline.hasExpired())
            QTest::qWait(20);
        return condition();
    }
};

} // namespace rqv5::test
