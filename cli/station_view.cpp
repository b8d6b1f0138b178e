#include "station_view.h"

#include "cli_output.h"
#include "language.h"
#include "live_lines.h"
#include "record/attempt_record.h"
#include "station/advice.h"
#include "station/cable_words.h"
#include "update_progress.h"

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
    LiveStation(const Station& station, std::FILE* stream, const StationHeader& header, std::FILE* errors)
        : StationView(station, stream, header, errors), lines_(stream, errors),
          colour_(colourWanted(stream)) {
        lines_.above(headerText() + QLatin1Char('\n'));
        connect(&redrawTimer_, &QTimer::timeout, this, &LiveStation::redraw);
        redrawTimer_.start(100);
        redraw();
    }

    void message(const QString& text) override {
        lines_.message(text);
        redraw();
    }
    void close() override {
        redrawTimer_.stop();
        redraw();
        lines_.release();
        if (const QString lost = withoutFirmwareText(allFacts()); !lost.isEmpty())
            printError(wrapText(QStringLiteral("rqv5flash: ") + lost, lines_.columns()) + QLatin1Char('\n'));
    }

private:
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

    void redraw() {
        const QList<CableFacts> cables = allFacts();
        const int columns = lines_.columns();
        const LineLayout layout = layoutFor(cables, columns, colour_);
        const QStringList totals =
            packParts(totalsParts(totalsFacts(station_, header_.wrongAccessCode)), columns);
        QList<QStringList> rows;
        qsizetype count = 0;
        for (const CableFacts& cable : cables) {
            rows << cableRows(cable, layout);
            count += rows.last().size();
        }
        // The block must fit the terminal to be drawn again in place: the
        // advice below the lines goes first, then the cables that do not fit.
        const int room = lines_.rows() > 0 ? lines_.rows() - 1 - int(totals.size()) : 1 << 20;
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
        lines_.draw(text + totals);
    }

    LiveLines lines_;
    QTimer redrawTimer_;
    const bool colour_;
};

// One plain line per event, with no escape codes and no carriage returns, so
// that logs stay readable.
class PlainStation : public StationView {
public:
    PlainStation(const Station& station, std::FILE* stream, const StationHeader& header, std::FILE* errors)
        : StationView(station, stream, header, errors) {
        print(headerText() + QLatin1Char('\n'));
        if (station.config().ports.isEmpty())
            print(noCableYetLine());
    }

    void message(const QString& text) override { printError(text); }
    void close() override {
        print(packParts(totalsParts(totalsFacts(station_, header_.wrongAccessCode)), 0).join(QString()) +
              QLatin1Char('\n'));
        if (const QString lost = withoutFirmwareText(allFacts()); !lost.isEmpty())
            printError(QStringLiteral("rqv5flash: ") + lost + QLatin1Char('\n'));
    }

private:
    void slotAdded(int index) override { print(cableHeaderText(index) + QLatin1Char('\n')); }
    void stateChanged(int index) override {
        // The update's start and its outcome have lines of their own.
        if (const SlotState state = station_.slotList().at(index).state;
            state != SlotState::Updating && !updateEnded(state))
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
};

} // namespace

QString stateKey(SlotState state) {
    switch (state) {
    case SlotState::Unplugged:
        return QStringLiteral("unplugged");
    case SlotState::NoSignal:
        return QStringLiteral("no_signal");
    case SlotState::Waiting:
        return QStringLiteral("waiting");
    case SlotState::Updating:
        return QStringLiteral("updating");
    case SlotState::Completed:
    case SlotState::Failed:
    case SlotState::Interrupted:
        return QStringLiteral("updated");
    case SlotState::RegionError:
        return QStringLiteral("region_error");
    case SlotState::Refused:
        return QStringLiteral("refused");
    case SlotState::InUse:
        return QStringLiteral("in_use");
    }
    return {};
}

std::unique_ptr<StationView> StationView::create(const Station& station, std::FILE* stream,
                                                 const StationHeader& header, std::FILE* errors) {
    // Two lines at least: a cable and the totals.
    if (liveTerminal(stream, 2))
        return std::make_unique<LiveStation>(station, stream, header, errors);
    return std::make_unique<PlainStation>(station, stream, header, errors);
}

StationView::StationView(const Station& station, std::FILE* stream, StationHeader header, std::FILE* errors)
    : station_(station), stream_(stream), errors_(errors), header_(std::move(header)) {
    connect(&station, &Station::slotAdded, this, [this](int index) {
        seen_.resize(std::max<qsizetype>(seen_.size(), index + 1));
        slotAdded(index);
    });
    connect(&station, &Station::slotChanged, this, &StationView::onSlotChanged);
    connect(&station, &Station::updateEnded, this, [this](int index) { outcome(index); });
    connect(&station, &Station::cableFlagged, this, [this](int index) { cableFlagged(index); });
}

QList<CableFacts> StationView::allFacts() const {
    QList<CableFacts> cables;
    for (int i = 0; i < station_.slotList().size(); ++i)
        cables << facts(i);
    return cables;
}

QString StationView::headerText() const {
    return translate("station_view", "rqv5flash %1 station, image CRC-32 %2, log %3")
        .arg(QStringLiteral(RQV5_VERSION))
        .arg(crc32Text(station_.config().image.crc32))
        .arg(header_.logPath);
}

// The cable's short name and, once, where it is: its device as given or found.
QString StationView::cableHeaderText(int index) const {
    const SlotStatus& slot = station_.slotList().at(index);
    const QString where = slot.device.isEmpty() ? slot.socket : slot.device;
    return cableHeading(slot.shownName(), where);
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

void StationView::onSlotChanged(int index) {
    const SlotStatus& slot = station_.slotList().at(index);
    seen_.resize(std::max<qsizetype>(seen_.size(), index + 1));
    Seen& seen = seen_[index];
    if (seen.state != slot.state || seen.detail != slot.detail) {
        seen.state = slot.state;
        seen.detail = slot.detail;
        stateChanged(index);
    }
    if (slot.restartedTooSoon && !seen.restartedTooSoon) {
        seen.restartedTooSoon = true;
        message(QStringLiteral("rqv5flash: %1: %2\n").arg(slot.name, slowRestartText(station_.view(index))));
    }
    // The slot's clock is started again when an update begins.
    const qint64 started = slot.elapsed.isValid() ? slot.elapsed.msecsSinceReference() : -1;
    if (slot.state != SlotState::Updating)
        return;
    if (started != seen.updateStarted) {
        seen.updateStarted = started;
        seen.step = UpdateStep::Identify;
        seen.writeTenth = 0;
        updateStarted(index);
    }
    if (slot.step != seen.step) {
        seen.step = slot.step;
        stepChanged(index);
    }
    if (slot.step == UpdateStep::Write && slot.lastRow > 0) {
        // Piped, the write would otherwise be silent for most of a minute.
        const int tenth = writePercent(slot) / 10;
        if (tenth > seen.writeTenth) {
            seen.writeTenth = tenth;
            writeProgressed(index);
        }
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
