#include "station_view.h"

#include "cli_output.h"
#include "live_lines.h"
#include "record/attempt_record.h"
#include "update_progress.h"

#include <QDateTime>
#include <QJsonObject>
#include <algorithm>

namespace rqv5::cli {

namespace {

constexpr int BarWidth = 20;

QString crcText(std::uint32_t crc) {
    return QString::number(crc, 16).rightJustified(8, QLatin1Char('0'));
}

// A live line per cable (name, device, state, the running update's step,
// progress bar and time, the last outcome) and the totals below them, redrawn
// in place ten times a second and whenever a cable changes.
class LiveStation : public StationView {
public:
    LiveStation(const Station& station, std::FILE* stream) : StationView(station, stream), lines_(stream) {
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
    }

private:
    void slotAdded(const StationSlot&) override { redraw(); }
    void stateChanged(const StationSlot&) override { redraw(); }
    void updateStarted(const StationSlot&) override {}
    void stepChanged(const StationSlot&) override {}
    void writeProgressed(const StationSlot&, int) override {}
    void outcome(const StationSlot&) override { redraw(); }

    QString line(const StationSlot& slot, int nameWidth, int deviceWidth) const {
        QString state;
        if (slot.state == SlotState::Updating) {
            const int percent = slot.step == UpdateStep::Write ? writePercent(slot) : 0;
            state = QStringLiteral("updating: %1 [%2] %3%  %4")
                        .arg(updateStepName(slot.step), -8)
                        .arg(progressBar(percent, BarWidth))
                        .arg(percent, 3)
                        .arg(clockText(slot.elapsed.elapsed()));
        } else {
            state = updateEnded(slot.state) ? slotStateText(slot.state) : stateWithDetail(slot);
        }
        QString text = QStringLiteral("%1  %2  %3")
                           .arg(slot.name, -nameWidth)
                           .arg(slot.device.isEmpty() ? QStringLiteral("-") : slot.device, -deviceWidth)
                           .arg(state, -24);
        if (slot.last)
            text += QStringLiteral("  last: ") + lastOutcomeText(*slot.last);
        return text;
    }

    void redraw() {
        const QList<StationSlot>& slotList = station_.slotList();
        int nameWidth = 4;
        int deviceWidth = 6;
        for (const StationSlot& slot : slotList) {
            nameWidth = std::max<int>(nameWidth, int(slot.name.size()));
            deviceWidth = std::max<int>(deviceWidth, int(slot.device.size()));
        }
        // The block must fit the terminal to be drawn again in place.
        const int rows = lines_.rows();
        const qsizetype shown = rows > 2 ? std::min<qsizetype>(slotList.size(), rows - 2) : slotList.size();
        QStringList text;
        for (qsizetype i = 0; i < shown; ++i)
            text << line(slotList[i], nameWidth, deviceWidth);
        if (shown < slotList.size())
            text.last() = QStringLiteral("... and %1 more cables").arg(slotList.size() - shown + 1);
        if (slotList.isEmpty())
            text << QStringLiteral("waiting for a USB or ACM serial adapter");
        text << totalsLine(station_);
        lines_.draw(text);
    }

    LiveLines lines_;
    QTimer redrawTimer_;
};

// One plain line per event, with no escape codes and no carriage returns, so
// that logs stay readable.
class PlainStation : public StationView {
public:
    PlainStation(const Station& station, std::FILE* stream) : StationView(station, stream) {}

    void message(const QString& text) override { printErr(text); }
    void close() override { print(totalsLine(station_) + QLatin1Char('\n')); }

private:
    void stateChanged(const StationSlot& slot) override {
        // The update's start and its outcome have lines of their own.
        if (slot.state != SlotState::Updating && !updateEnded(slot.state))
            print(QStringLiteral("%1: %2\n").arg(slot.name, stateWithDetail(slot)));
    }
    void updateStarted(const StationSlot& slot) override {
        print(QStringLiteral("%1: updating the radio on %2\n%1: %3\n")
                  .arg(slot.name, slot.device, updateStepName(UpdateStep::Identify)));
    }
    void stepChanged(const StationSlot& slot) override {
        print(QStringLiteral("%1: %2\n").arg(slot.name, updateStepName(slot.step)));
    }
    void writeProgressed(const StationSlot& slot, int tenth) override {
        print(QStringLiteral("%1: write %2 % (%3)\n")
                  .arg(slot.name)
                  .arg(tenth * 10)
                  .arg(clockText(slot.elapsed.elapsed())));
    }
    void outcome(const StationSlot& slot) override {
        print(QStringLiteral("%1: %2\n").arg(slot.name, lastOutcomeText(*slot.last)));
    }
};

} // namespace

int writePercent(const StationSlot& slot) {
    const int span = std::max(1, slot.lastRow - MemoryImage::FirstRow);
    return 100 * std::clamp(slot.row - MemoryImage::FirstRow, 0, span) / span;
}

QString totalsLine(const Station& station) {
    const StationTotals& totals = station.totals();
    const QString yield = totals.passed + totals.failed == 0
                              ? QStringLiteral("-")
                              : QStringLiteral("%1 %").arg(qRound(100 * totals.yield()));
    return QStringLiteral("passed %1  failed %2  yield %3  %4 radios/h  image CRC-32 %5")
        .arg(totals.passed)
        .arg(totals.failed)
        .arg(yield)
        .arg(totals.perHour(), 0, 'f', 1)
        .arg(crcText(station.config().image.crc32));
}

QString lastOutcomeText(const RadioResult& result) {
    QString text = QStringLiteral("%1 (%2 s)").arg(outcomeText(result)).arg(result.seconds, 0, 'f', 1);
    if (const QString diagnosis = result.diagnosis(); !diagnosis.isEmpty())
        text += QStringLiteral(": ") + diagnosis;
    return text;
}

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
    }
    return {};
}

QString stateWithDetail(const StationSlot& slot) {
    const QString state = slotStateText(slot.state);
    if (slot.detail.isEmpty())
        return state;
    // "no signal: check the cable..." already says its state.
    if (slot.detail.startsWith(state))
        return slot.detail;
    return state + QStringLiteral(": ") + slot.detail;
}

std::unique_ptr<StationView> StationView::create(const Station& station, std::FILE* stream) {
    // Two lines at least: a cable and the totals.
    if (liveTerminal(stream, 2))
        return std::make_unique<LiveStation>(station, stream);
    return std::make_unique<PlainStation>(station, stream);
}

StationView::StationView(const Station& station, std::FILE* stream) : station_(station), stream_(stream) {
    connect(&station, &Station::slotAdded, this, [this](int index) {
        seen_.resize(std::max<qsizetype>(seen_.size(), index + 1));
        slotAdded(station_.slotList().at(index));
    });
    connect(&station, &Station::slotChanged, this, &StationView::onSlotChanged);
}

void StationView::print(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream_);
    std::fflush(stream_);
}

void StationView::onSlotChanged(int index) {
    const StationSlot& slot = station_.slotList().at(index);
    seen_.resize(std::max<qsizetype>(seen_.size(), index + 1));
    Seen& seen = seen_[index];
    if (seen.state != slot.state || seen.detail != slot.detail) {
        seen.state = slot.state;
        seen.detail = slot.detail;
        stateChanged(slot);
    }
    // The slot's clock is started again when an update begins.
    const qint64 started = slot.elapsed.isValid() ? slot.elapsed.msecsSinceReference() : -1;
    if (slot.state == SlotState::Updating && started != seen.updateStarted) {
        seen.updateStarted = started;
        seen.step = UpdateStep::Identify;
        seen.writeTenth = 0;
        updateStarted(slot);
    }
    if (slot.state == SlotState::Updating && slot.step != seen.step) {
        seen.step = slot.step;
        stepChanged(slot);
    }
    if (slot.state == SlotState::Updating && slot.step == UpdateStep::Write && slot.lastRow > 0) {
        // Piped, the write would otherwise be silent for most of a minute.
        const int tenth = writePercent(slot) / 10;
        if (tenth > seen.writeTenth) {
            seen.writeTenth = tenth;
            writeProgressed(slot, tenth);
        }
    }
    if (slot.passed + slot.failed != seen.updates && slot.last) {
        seen.updates = slot.passed + slot.failed;
        outcome(slot);
    }
}

StationJsonEvents::StationJsonEvents(const Station& station) : station_(station) {
    connect(&station, &Station::slotChanged, this, &StationJsonEvents::onSlotChanged);
    connect(&station, &Station::recordWritten, this,
            [](const QJsonObject& record) { printOut(QString::fromUtf8(recordLine(record))); });
}

void StationJsonEvents::onSlotChanged(int index) {
    const StationSlot& slot = station_.slotList().at(index);
    seen_.resize(std::max<qsizetype>(seen_.size(), index + 1));
    if (seen_[index].first == slot.state && seen_[index].second == slot.detail)
        return;
    seen_[index] = {slot.state, slot.detail};
    QJsonObject event{
        {QStringLiteral("schema"), 1},
        {QStringLiteral("event"), QStringLiteral("state")},
        {QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("slot"), slot.name},
        {QStringLiteral("device"), slot.device.isEmpty() ? QJsonValue() : QJsonValue(slot.device)},
        {QStringLiteral("state"), stateKey(slot.state)},
        {QStringLiteral("detail"), slot.detail},
    };
    printOut(QString::fromUtf8(recordLine(event)));
}

} // namespace rqv5::cli
