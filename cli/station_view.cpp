#include "station_view.h"

#include "cli_output.h"
#include "live_lines.h"
#include "record/attempt_record.h"
#include "station/advice.h"
#include "station/cable_words.h"
#include "station/station_words.h"
#include "update_progress.h"
#include "words/translate.h"

#include <QDateTime>
#include <QJsonObject>
#include <algorithm>

namespace rqv5::cli {

namespace {

// A line per cable (its short name, state, the running update's step,
// progress and time, then what to do) and the totals below them, redrawn in
// place ten times a second and whenever a cable changes.
class LiveStation : public StationView {
public:
    LiveStation(const bus::StationFeed& feed, std::FILE* stream, const StationHeader& header,
                std::FILE* errors)
        : StationView(feed, stream, header, errors), lines_(stream, errors), colour_(colourWanted(stream)) {
        connect(&redrawTimer_, &QTimer::timeout, this, &LiveStation::redraw);
        connect(&feed, &bus::StationFeed::stationChanged, this, [this] {
            if (redrawTimer_.isActive())
                redraw();
        });
    }

    void message(const QString& text) override {
        lines_.message(text);
        if (redrawTimer_.isActive())
            redraw();
    }

    void lineTyped(const QString& line) override {
        lines_.echoed(int(displayColumns(line)));
        drawn_.clear(); // drawn again over the line
        if (redrawTimer_.isActive())
            redraw();
    }

private:
    void shown() override {
        QString above = headerText() + QLatin1Char('\n');
        for (int i = 0; i < feed_.cables().size(); ++i)
            above += cableHeaderText(i) + QLatin1Char('\n');
        lines_.above(above);
        redrawTimer_.start(MovingMs);
        redraw();
    }
    void ended() override {
        redrawTimer_.stop();
        redraw();
        lines_.release();
        if (const QString lost = withoutFirmwareText(allFacts()); !lost.isEmpty())
            printError(wrapText(QStringLiteral("rqv5flash: ") + lost, lines_.columns()) + QLatin1Char('\n'));
    }
    void slotAdded(int index) override {
        lines_.above(cableHeaderText(index) + QLatin1Char('\n'));
        redraw();
    }
    void stateChanged(int) override { redraw(); }
    void updateStarted(int) override {}
    void stepChanged(int) override {}
    void writeProgressed(int) override {}
    void outcome(int) override { redraw(); }
    void cableFlagged(int) override { redraw(); }

    // Ten times a second while an update's clock runs; once a second while
    // nothing moves (the rate in the totals), so that an idle view costs
    // next to nothing. A change is drawn as it comes.
    static constexpr int MovingMs = 100;
    static constexpr int IdleMs = 1000;

    void redraw() {
        const QList<CableFacts> cables = allFacts();
        const bool moving = std::any_of(cables.begin(), cables.end(), [](const CableFacts& cable) {
            return cable.view.look == CableLook::Updating;
        });
        if (const int interval = moving ? MovingMs : IdleMs;
            redrawTimer_.isActive() && redrawTimer_.interval() != interval)
            redrawTimer_.start(interval);
        const int columns = lines_.columns();
        const LineLayout layout = layoutFor(cables, columns, colour_);
        const QStringList totalsRows = packParts(totalsParts(totals()), columns);
        QList<QStringList> rows;
        qsizetype count = 0;
        for (const CableFacts& cable : cables) {
            rows << cableRows(cable, layout);
            count += rows.last().size();
        }
        // The block must fit the terminal to be drawn again in place: the
        // advice below the lines goes first, then the cables that do not fit.
        const int room = lines_.rows() > 0 ? lines_.rows() - 1 - int(totalsRows.size()) : 1 << 20;
        if (count > room)
            for (QStringList& cableRows : rows)
                cableRows = cableRows.mid(0, 1);
        QStringList text;
        for (const QStringList& cableRows : rows)
            text += cableRows;
        if (text.size() > room && room > 0) {
            text = text.mid(0, room);
            // (lupdate cannot read a cast among a message's arguments)
            const int more = int(rows.size()) - room + 1;
            text.last() = moreCablesText(more);
        }
        if (cables.isEmpty())
            text << noCableYetText();
        text += totalsRows;
        // What is on screen already is not sent again: an idle station costs
        // its terminal nothing.
        if (lines_.drawn() && text == drawn_ && columns == drawnColumns_)
            return;
        drawn_ = text;
        drawnColumns_ = columns;
        lines_.draw(text);
    }

    LiveLines lines_;
    QStringList drawn_; // the block drawn last, at drawnColumns_
    int drawnColumns_ = 0;
    QTimer redrawTimer_;
    const bool colour_;
};

// One plain line per event, with no escape codes and no carriage returns, so
// that logs stay readable.
class PlainStation : public StationView {
public:
    PlainStation(const bus::StationFeed& feed, std::FILE* stream, const StationHeader& header,
                 std::FILE* errors)
        : StationView(feed, stream, header, errors) {}

    void message(const QString& text) override { printError(text); }

private:
    void shown() override {
        print(headerText() + QLatin1Char('\n'));
        if (feed_.cables().isEmpty() && !header_.cablesComing)
            print(noCableYetLine());
        for (int i = 0; i < feed_.cables().size(); ++i)
            print(cableHeaderText(i) + QLatin1Char('\n') + plainLine(facts(i)) + QLatin1Char('\n'));
    }
    void ended() override {
        print(packParts(totalsParts(totals()), 0).join(QString()) + QLatin1Char('\n'));
        if (const QString lost = withoutFirmwareText(allFacts()); !lost.isEmpty())
            printError(QStringLiteral("rqv5flash: ") + lost + QLatin1Char('\n'));
    }
    void slotAdded(int index) override { print(cableHeaderText(index) + QLatin1Char('\n')); }
    void stateChanged(int index) override {
        // The update's start and its outcome have lines of their own.
        if (!endsOrRuns(feed_.cables().at(index).state))
            print(plainLine(facts(index)) + QLatin1Char('\n'));
    }
    void updateStarted(int index) override { print(plainLine(facts(index)) + QLatin1Char('\n')); }
    void stepChanged(int index) override { print(plainLine(facts(index)) + QLatin1Char('\n')); }
    void writeProgressed(int index) override { print(plainLine(facts(index)) + QLatin1Char('\n')); }
    void outcome(int index) override { print(plainLine(facts(index)) + QLatin1Char('\n')); }
    void cableFlagged(int index) override {
        const CableFacts cable = facts(index);
        print(cable.name + QStringLiteral(": ") + cableStatus(cable).advice + QLatin1Char('\n'));
    }

    static bool endsOrRuns(const std::optional<SlotState>& state) {
        if (!state)
            return false;
        switch (*state) {
        case SlotState::Updating:
        case SlotState::Completed:
        case SlotState::Failed:
        case SlotState::Interrupted:
            return true;
        case SlotState::Unplugged:
        case SlotState::NoSignal:
        case SlotState::Waiting:
        case SlotState::RegionError:
        case SlotState::Refused:
        case SlotState::InUse:
            break;
        }
        return false;
    }
};

} // namespace

QString stateKey(SlotState state) {
    switch (state) {
    case SlotState::Completed:
    case SlotState::Failed:
    case SlotState::Interrupted:
        // Whichever way it ended: the end record tells how.
        return QStringLiteral("updated");
    case SlotState::Unplugged:
    case SlotState::NoSignal:
    case SlotState::Waiting:
    case SlotState::Updating:
    case SlotState::RegionError:
    case SlotState::Refused:
    case SlotState::InUse:
        break;
    }
    return codeText(state);
}

std::unique_ptr<StationView> StationView::create(const bus::StationFeed& feed, std::FILE* stream,
                                                 const StationHeader& header, std::FILE* errors) {
    std::unique_ptr<StationView> view;
    // Two lines at least: a cable and the totals.
    if (liveTerminal(stream, 2))
        view = std::make_unique<LiveStation>(feed, stream, header, errors);
    else
        view = std::make_unique<PlainStation>(feed, stream, header, errors);
    // A station on a bus is shown once its properties are read.
    if (feed.isAttached())
        view->onAttached();
    return view;
}

StationView::StationView(const bus::StationFeed& feed, std::FILE* stream, StationHeader header,
                         std::FILE* errors)
    : feed_(feed), stream_(stream), errors_(errors), header_(header) {
    connect(&feed, &bus::StationFeed::attached, this, &StationView::onAttached);
    connect(&feed, &bus::StationFeed::detached, this, &StationView::onDetached);
    connect(&feed, &bus::StationFeed::cableAdded, this, &StationView::onCableAdded);
    connect(&feed, &bus::StationFeed::cableChanged, this, &StationView::onCableChanged);
}

void StationView::close() {
    if (!showing_)
        return;
    showing_ = false;
    ended();
}

QList<CableFacts> StationView::allFacts() const {
    QList<CableFacts> cables;
    for (int i = 0; i < feed_.cables().size(); ++i)
        cables << facts(i);
    return cables;
}

QString StationView::headerText() const {
    const bus::StationSnapshot& station = feed_.station();
    return translate("station_view", "rqv5flash %1 station, image CRC-32 %2, log %3")
        .arg(station.version)
        .arg(station.imageCrc32)
        .arg(station.logPath);
}

// The cable's short name and, once, where it is: its device as given or found.
QString StationView::cableHeaderText(int index) const {
    const bus::CableSnapshot& cable = feed_.cables().at(index);
    return cableHeading(cable.shortName, cable.device.isEmpty() ? cable.socket : cable.device);
}

namespace {

void writeTo(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

void StationView::print(const QString& text) {
    writeTo(stream_, text);
}

void StationView::printError(const QString& text) {
    writeTo(errors_, text);
}

// What a cable shows now, as far as the view tells its events apart: its
// state with what names the state's cause (a port's problem, the program
// holding it), the updates ended there, the running update's step and tenth
// of the write.
StationView::Seen StationView::seenNow(int index) const {
    const bus::CableSnapshot& cable = feed_.cables().at(index);
    Seen now;
    now.stateKey = {true, cable.state, cable.portProblem, cable.portDetail, cable.holder, cable.holderPid};
    now.ends = cable.passed + cable.failed;
    now.updating = cable.look == CableLook::Updating;
    now.updateEnds = now.updating ? now.ends : -1;
    now.step = cable.step;
    now.writeTenth = cable.step == UpdateStep::Write ? std::max(0, cable.percent) / 10 : 0;
    now.restartedTooSoon = cable.restartedTooSoon;
    now.flagged = cable.checkCable;
    return now;
}

// Everything drawn anew: what each cable shows now is taken as seen, and only
// what changes from here on is an event.
void StationView::onAttached() {
    seen_.clear();
    for (int i = 0; i < feed_.cables().size(); ++i) {
        seen_ << seenNow(i);
        seen_.last().restartedTooSoon = false;
    }
    showing_ = true;
    shown();
    for (int i = 0; i < feed_.cables().size(); ++i)
        tellRestartedTooSoon(i);
}

void StationView::onDetached() {
    close();
    message(stationGoneText());
}

void StationView::onCableAdded(int index) {
    if (!showing_)
        return;
    while (seen_.size() <= index) {
        Seen fresh;
        fresh.ends = seenNow(int(seen_.size())).ends;
        seen_ << fresh;
    }
    slotAdded(index);
}

void StationView::tellRestartedTooSoon(int index) {
    const bus::CableSnapshot& cable = feed_.cables().at(index);
    Seen& seen = seen_[index];
    if (!cable.restartedTooSoon || seen.restartedTooSoon)
        return;
    seen.restartedTooSoon = true;
    message(QStringLiteral("rqv5flash: %1: %2\n").arg(cable.name, slowRestartText(feed_.cableView(index))));
}

// The events of a plain stream told apart from what the cable showed before
// and shows now: the feed tells only that it changed.
void StationView::onCableChanged(int index) {
    if (!showing_ || index >= seen_.size())
        return;
    const Seen now = seenNow(index);
    Seen& seen = seen_[index];
    if (now.stateKey != seen.stateKey) {
        seen.stateKey = now.stateKey;
        stateChanged(index);
    }
    tellRestartedTooSoon(index);
    const bool endedNow = now.ends > seen.ends;
    seen.ends = now.ends;
    if (endedNow)
        outcome(index);
    const bool flagged = now.flagged && !seen.flagged;
    seen.flagged = now.flagged;
    if (flagged)
        cableFlagged(index);
    if (!now.updating) {
        seen.updating = false;
        return;
    }
    // An update begun: the cable was not updating, or an update ended since.
    if (!seen.updating || seen.updateEnds != now.ends) {
        seen.updating = true;
        seen.updateEnds = now.ends;
        seen.step = UpdateStep::Identify;
        seen.writeTenth = 0;
        updateStarted(index);
    }
    if (now.step != seen.step) {
        seen.step = now.step;
        stepChanged(index);
    }
    // Piped, the write would otherwise be silent for most of a minute.
    if (now.writeTenth > seen.writeTenth) {
        seen.writeTenth = now.writeTenth;
        writeProgressed(index);
    }
}

StationJsonEvents::StationJsonEvents(const Station& station, std::FILE* out) : station_(station), out_(out) {
    connect(&station, &Station::slotChanged, this, &StationJsonEvents::onSlotChanged);
    connect(&station, &Station::cableFlagged, this, &StationJsonEvents::onCableFlagged);
    connect(&station, &Station::recordWritten, this, &StationJsonEvents::print);
}

void StationJsonEvents::print(const QJsonObject& event) {
    writeTo(out_, QString::fromUtf8(recordLine(event)));
}

void StationJsonEvents::onCableFlagged(int index) {
    const SlotStatus& flagged = station_.slotList().at(index);
    print({
        {QStringLiteral("schema"), 1},
        {QStringLiteral("event"), QStringLiteral("cable_flagged")},
        {QStringLiteral("time"), recordTimeText(QDateTime::currentDateTimeUtc())},
        {QStringLiteral("slot"), flagged.name},
        {QStringLiteral("slot_short"), flagged.shownName()},
        {QStringLiteral("device"), flagged.device.isEmpty() ? QJsonValue() : QJsonValue(flagged.device)},
        {QStringLiteral("failures_in_a_row"), flagged.failuresInARow},
    });
}

void StationJsonEvents::onSlotChanged(int index) {
    const SlotStatus& slot = station_.slotList().at(index);
    seen_.resize(std::max<qsizetype>(seen_.size(), index + 1));
    const QString now = recordTimeText(QDateTime::currentDateTimeUtc());
    if (slot.restartedTooSoon && !tooSoonTold_.contains(index)) {
        tooSoonTold_.insert(index);
        const int rearmMs = station_.config().timing.rearmAfterMs;
        print({
            {QStringLiteral("schema"), 1},
            {QStringLiteral("event"), QStringLiteral("restarted_too_soon")},
            {QStringLiteral("time"), now},
            {QStringLiteral("slot"), slot.name},
            {QStringLiteral("slot_short"), slot.shownName()},
            {QStringLiteral("device"), slot.device.isEmpty() ? QJsonValue() : QJsonValue(slot.device)},
            {QStringLiteral("rearm_after"), rearmMs / 1000.0},
            {QStringLiteral("suggested_rearm_after"), suggestedRearmSeconds(rearmMs)},
        });
    }
    if (seen_[index].first == slot.state && seen_[index].second == slot.detail)
        return;
    seen_[index] = {slot.state, slot.detail};
    print({
        {QStringLiteral("schema"), 1},
        {QStringLiteral("event"), QStringLiteral("state")},
        {QStringLiteral("time"), now},
        {QStringLiteral("slot"), slot.name},
        {QStringLiteral("slot_short"), slot.shownName()},
        {QStringLiteral("device"), slot.device.isEmpty() ? QJsonValue() : QJsonValue(slot.device)},
        {QStringLiteral("state"), stateKey(slot.state)},
        {QStringLiteral("detail"), slot.detail},
    });
}

} // namespace rqv5::cli
