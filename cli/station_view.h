#pragma once

#include "station/station.h"
#include "station_lines.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace rqv5::cli {

// What the station shows at its start, above its cables.
struct StationHeader {
    QString logPath;
    bool wrongAccessCode = false;
};

// What the user watches while the station runs: a live block on a terminal
// (a line per cable and the totals), plain lines otherwise (see LiveStation
// and PlainStation in the source). It only shows what the station decided.
class StationView : public QObject {
    Q_OBJECT
public:
    // `stream` is standard output, or standard error when standard output
    // carries JSON. Live lines when it is a terminal. Messages go to `errors`.
    static std::unique_ptr<StationView> create(const Station& station, std::FILE* stream,
                                               const StationHeader& header, std::FILE* errors = stderr);
    ~StationView() override = default;

    // A message for standard error, ending in a newline, printed where the user
    // can read it: above the live block, which is drawn again below it.
    virtual void message(const QString& text) = 0;
    // The station has stopped: its last state and the totals stay on screen,
    // and the radios an abandoned update left without firmware are named.
    virtual void close() = 0;

protected:
    // What the view last showed of a cable.
    struct Seen {
        std::optional<SlotState> state;
        QString detail;
        qint64 updateStarted = -1; // when the update shown began, on the slot's clock
        UpdateStep step = UpdateStep::Identify;
        int writeTenth = 0;
        bool restartedTooSoon = false; // said once
    };

    StationView(const Station& station, std::FILE* stream, StationHeader header, std::FILE* errors);
    virtual void slotAdded(int index) = 0;
    virtual void stateChanged(int index) = 0;
    virtual void updateStarted(int index) = 0;
    virtual void stepChanged(int index) = 0;
    virtual void writeProgressed(int index) = 0;
    virtual void outcome(int index) = 0;
    virtual void cableFlagged(int index) = 0;
    void print(const QString& text);
    void printError(const QString& text);
    CableFacts facts(int index) const { return cableFacts(station_, index); }
    QList<CableFacts> allFacts() const;
    // "rqv5flash 1.2.0 station, image CRC-32 1a2b3c4d, log /path/updates.jsonl".
    QString headerText() const;
    QString cableHeaderText(int index) const;

    const Station& station_;
    std::FILE* stream_;
    std::FILE* errors_;
    const StationHeader header_;

private:
    void onSlotChanged(int index);

    QList<Seen> seen_;
};

// Every state change of every cable as a JSON object on standard output, one
// a line, with the log's records as they are written in between, and a cable
// to check as it is found.
class StationJsonEvents : public QObject {
    Q_OBJECT
public:
    // The events go to `out`, standard output unless told.
    explicit StationJsonEvents(const Station& station, std::FILE* out = stdout);

private:
    void onSlotChanged(int index);
    void onCableFlagged(int index);
    void print(const QJsonObject& event);

    const Station& station_;
    std::FILE* out_;
    QList<std::pair<std::optional<SlotState>, QString>> seen_;
    QSet<int> tooSoonTold_; // cables whose slow restart has been told
};

// A state as the JSON events name it: "no_signal", "waiting", ...
QString stateKey(SlotState state);

} // namespace rqv5::cli
