#pragma once

#include "bus/station_feed.h"
#include "station/station.h"
#include "station_lines.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace rqv5::cli {

// What the view knows of the station beside what its feed tells.
struct StationHeader {
    bool wrongAccessCode = false;
    // The station was given its ports: their cables are about to be added,
    // so no line says it waits for an adapter.
    bool cablesComing = false;
};

// What the user watches of a station: a live block on a terminal (a line per
// cable and the totals), plain lines otherwise (see LiveStation and
// PlainStation in the source). It only shows what the station decided, read
// from its feed: the same for the station in this process and for one
// running elsewhere on a bus, whose going away and coming back it shows too.
class StationView : public QObject {
    Q_OBJECT
public:
    // `stream` is standard output, or standard error when standard output
    // carries JSON. Live lines when it is a terminal. Messages go to `errors`.
    static std::unique_ptr<StationView> create(const bus::StationFeed& feed, std::FILE* stream,
                                               const StationHeader& header = {}, std::FILE* errors = stderr);
    ~StationView() override = default;

    // A message for standard error, ending in a newline, printed where the user
    // can read it: above the live block, which is drawn again below it.
    virtual void message(const QString& text) = 0;
    // The view ends: the station's last state and the totals stay on screen,
    // and the radios an abandoned update left without firmware are named.
    void close();
    // The terminal echoed `line`, typed while the view is shown.
    virtual void lineTyped(const QString&) {}

protected:
    // What the view last showed of a cable, from which the events a plain
    // stream prints are told apart.
    struct Seen {
        // The state and what names its cause: a port's problem, the program
        // holding it.
        struct StateKey {
            bool shown = false; // not shown yet: every state differs
            std::optional<SlotState> state;
            PortProblem portProblem = PortProblem::None;
            QString portDetail;
            QString holder;
            qint64 holderPid = 0;
            friend bool operator==(const StateKey&, const StateKey&) = default;
        };
        StateKey stateKey;
        int ends = 0; // the updates ended here, passed and failed
        bool updating = false;
        int updateEnds = -1; // the ends counted when the update shown began
        UpdateStep step = UpdateStep::Identify;
        int writeTenth = 0;
        bool restartedTooSoon = false; // said once
        bool flagged = false;
    };

    StationView(const bus::StationFeed& feed, std::FILE* stream, StationHeader header, std::FILE* errors);
    // The station is there: everything shown anew.
    virtual void shown() = 0;
    // The station is no longer shown (it stopped, or the view ends).
    virtual void ended() = 0;
    virtual void slotAdded(int index) = 0;
    virtual void stateChanged(int index) = 0;
    virtual void updateStarted(int index) = 0;
    virtual void stepChanged(int index) = 0;
    virtual void writeProgressed(int index) = 0;
    virtual void outcome(int index) = 0;
    virtual void cableFlagged(int index) = 0;
    void print(const QString& text);
    void printError(const QString& text);
    CableFacts facts(int index) const { return cableFacts(feed_, index); }
    QList<CableFacts> allFacts() const;
    TotalsFacts totals() const { return totalsFacts(feed_, header_.wrongAccessCode); }
    // "rqv5flash 1.2.0 station, image CRC-32 1a2b3c4d, log /path/updates.jsonl".
    QString headerText() const;
    QString cableHeaderText(int index) const;

    const bus::StationFeed& feed_;
    std::FILE* stream_;
    std::FILE* errors_;
    const StationHeader header_;

private:
    void onAttached();
    void onDetached();
    void onCableAdded(int index);
    void onCableChanged(int index);
    void tellRestartedTooSoon(int index);
    Seen seenNow(int index) const;

    QList<Seen> seen_;
    bool showing_ = false;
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
