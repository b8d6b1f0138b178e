#pragma once

#include "station/station.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace rqv5::cli {

// What the user watches while the station runs: a live block on a terminal
// (a line per cable and the totals), plain lines otherwise (see LiveStation
// and PlainStation in the source). It only shows what the station decided.
class StationView : public QObject {
    Q_OBJECT
public:
    // `stream` is standard output, or standard error when standard output
    // carries JSON. Live lines when it is a terminal.
    static std::unique_ptr<StationView> create(const Station& station, std::FILE* stream);
    ~StationView() override = default;

    // A message for standard error, ending in a newline, printed where the user
    // can read it: above the live block, which is drawn again below it.
    virtual void message(const QString& text) = 0;
    // The station has stopped: its last state and the totals stay on screen.
    virtual void close() = 0;

protected:
    // What the view last showed of a cable.
    struct Seen {
        std::optional<SlotState> state;
        QString detail;
        qint64 updateStarted = -1; // when the update shown began, on the slot's clock
        UpdateStep step = UpdateStep::Identify;
        int writeTenth = 0;
        int updates = 0; // outcomes shown
    };

    StationView(const Station& station, std::FILE* stream);
    virtual void slotAdded(const StationSlot&) {}
    virtual void stateChanged(const StationSlot& slot) = 0;
    virtual void updateStarted(const StationSlot& slot) = 0;
    virtual void stepChanged(const StationSlot& slot) = 0;
    virtual void writeProgressed(const StationSlot& slot, int tenth) = 0;
    virtual void outcome(const StationSlot& slot) = 0;
    void print(const QString& text);

    const Station& station_;
    std::FILE* stream_;

private:
    void onSlotChanged(int index);

    QList<Seen> seen_;
};

// Every state change of every cable as a JSON object on standard output, one
// a line, with the log's records as they are written in between.
class StationJsonEvents : public QObject {
    Q_OBJECT
public:
    explicit StationJsonEvents(const Station& station);

private:
    void onSlotChanged(int index);

    const Station& station_;
    QList<std::pair<std::optional<SlotState>, QString>> seen_;
};

// The share of the write done: 0..100.
int writePercent(const StationSlot& slot);
// "passed 3  failed 1  yield 75 %  12.4 radios/h  image CRC-32 1a2b3c4d".
QString totalsLine(const Station& station);
// The outcome of a slot's last update, with its time and, when it failed, its diagnosis.
QString lastOutcomeText(const RadioResult& result);
// A state as the JSON events name it: "no_signal", "waiting", ...
QString stateKey(SlotState state);
// The cable's state with its detail, said once: "no signal: check the cable and the adapter".
QString stateWithDetail(const StationSlot& slot);

} // namespace rqv5::cli
