#include "update_front.h"

#include <algorithm>

namespace rqv5::cli {

namespace {

constexpr int BarWidth = 24;

int stepPercent(UpdateStep step) {
    switch (step) {
    case UpdateStep::Identify:
        return 0;
    case UpdateStep::Connect:
        return 1;
    case UpdateStep::Erase:
        return 2;
    case UpdateStep::Write:
        return 3;
    case UpdateStep::End:
        return 99;
    case UpdateStep::Done:
        break;
    }
    return 100;
}

QString clockText(qint64 ms) {
    const qint64 s = ms / 1000;
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString outcomeText(const RadioResult& result) {
    return result.interrupted ? QStringLiteral("Interrupted.") : result.outcome.text;
}

UpdateFront::UpdateFront(QList<Radio> radios, std::FILE* stream, bool live, QObject* parent)
    : QObject(parent), radios_(std::move(radios)), stream_(stream), live_(live) {
    for (Radio& radio : radios_) {
        radio.elapsed.start();
        nameWidth_ = std::max<int>(nameWidth_, int(radio.port.name.size()));
    }
    if (live_) {
        connect(&redrawTimer_, &QTimer::timeout, this, &UpdateFront::redraw);
        redrawTimer_.start(100);
        redraw();
    }
}

void UpdateFront::watch(int index, RadioUpdate& update) {
    connect(&update, &RadioUpdate::stepStarted, this,
            [this, index](UpdateStep step) { onStep(index, step); });
    connect(&update, &RadioUpdate::writeProgress, this,
            [this, index](int row, int lastRow) { onProgress(index, row, lastRow); });
    connect(&update, &RadioUpdate::finished, this,
            [this, index](const RadioResult& result) { onFinished(index, result); });
}

void UpdateFront::print(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream_);
    std::fflush(stream_);
}

void UpdateFront::onStep(int index, UpdateStep step) {
    Radio& radio = radios_[index];
    radio.step = step;
    radio.percent = std::max(radio.percent, stepPercent(step));
    if (!live_)
        print(QStringLiteral("%1: %2\n").arg(radio.port.name, updateStepName(step)));
}

void UpdateFront::onProgress(int index, int row, int lastRow) {
    // The write takes nearly all of an update's time: it spans 3..99 %.
    const int span = std::max(1, lastRow - MemoryImage::FirstRow);
    radios_[index].percent = 3 + 96 * std::clamp(row - MemoryImage::FirstRow, 0, span) / span;
}

void UpdateFront::onFinished(int index, const RadioResult& result) {
    Radio& radio = radios_[index];
    radio.finished = true;
    radio.result = result;
    if (result.outcome.passed())
        radio.percent = 100;
    if (!live_)
        print(QStringLiteral("%1: %2 (%3 s)\n")
                  .arg(radio.port.name, outcomeText(result))
                  .arg(result.seconds, 0, 'f', 1));
    else
        redraw();
}

QString UpdateFront::liveLine(const Radio& radio) const {
    const int filled = BarWidth * radio.percent / 100;
    const QString bar = QString(filled, QLatin1Char('#')) + QString(BarWidth - filled, QLatin1Char('-'));
    const QString state = radio.finished ? outcomeText(radio.result) : updateStepName(radio.step);
    const qint64 ms = radio.finished ? qint64(radio.result.seconds * 1000) : radio.elapsed.elapsed();
    return QStringLiteral("%1  %2  [%3] %4%  %5")
        .arg(radio.port.name, -nameWidth_)
        .arg(state, -18)
        .arg(bar)
        .arg(radio.percent, 3)
        .arg(clockText(ms));
}

void UpdateFront::redraw() {
    QString text;
    if (drawn_)
        text += QStringLiteral("\x1b[%1A").arg(radios_.size()); // back to the first radio's line
    for (const Radio& radio : radios_)
        text += QStringLiteral("\r\x1b[2K") + liveLine(radio) + QLatin1Char('\n');
    drawn_ = true;
    print(text);
}

void UpdateFront::printSummary(bool interrupted) {
    if (live_) {
        redrawTimer_.stop();
        redraw();
        print(QStringLiteral("\n"));
    }
    int deviceWidth = 6;
    for (const Radio& radio : radios_)
        deviceWidth = std::max<int>(deviceWidth, int(radio.device.size()));
    QString table = QStringLiteral("%1  %2  %3  %4  %5  %6\n")
                        .arg(QStringLiteral("PORT"), -nameWidth_)
                        .arg(QStringLiteral("DEVICE"), -deviceWidth)
                        .arg(QStringLiteral("OUTCOME"), -18)
                        .arg(QStringLiteral("TIME"), 8)
                        .arg(QStringLiteral("PACKETS"), 7)
                        .arg(QStringLiteral("REPEATS"), 7);
    int completed = 0;
    for (const Radio& radio : radios_) {
        completed += radio.result.outcome.passed();
        table += QStringLiteral("%1  %2  %3  %4  %5  %6\n")
                     .arg(radio.port.name, -nameWidth_)
                     .arg(radio.device, -deviceWidth)
                     .arg(outcomeText(radio.result), -18)
                     .arg(QStringLiteral("%1 s").arg(radio.result.seconds, 0, 'f', 1), 8)
                     .arg(radio.result.packets.sent, 7)
                     .arg(radio.result.packets.repeated, 7);
    }
    table += QStringLiteral("%1 of %2 radios completed%3.\n")
                 .arg(completed)
                 .arg(radios_.size())
                 .arg(interrupted ? QStringLiteral("; interrupted") : QString());
    print(table);
}

} // namespace rqv5::cli
