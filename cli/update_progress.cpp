#include "update_progress.h"

#include "cli_output.h"
#include "live_lines.h"
#include "station/station_words.h"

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

// One live line per radio (port, step, a progress bar with percent, elapsed
// time), redrawn in place ten times a second.
class LiveProgress : public UpdateProgress {
public:
    LiveProgress(const QList<RadioPort>& ports, std::FILE* stream)
        : UpdateProgress(ports, stream, true), lines_(stream) {
        connect(&redrawTimer_, &QTimer::timeout, this, &LiveProgress::redraw);
        redrawTimer_.start(100);
        redraw();
    }

    // The lines are taken away, the message printed where they began, and the
    // lines drawn again below it: the message stays, the lines stay whole.
    void message(const QString& text) override {
        lines_.message(text);
        redraw();
    }
    void close() override {
        redrawTimer_.stop();
        redraw();
        print(QStringLiteral("\n"));
    }

private:
    void stepChanged(const Radio&) override {}
    void progressed(const Radio&, int) override {}
    void finished(const Radio&) override { redraw(); }

    QString line(const Radio& radio) const {
        const QString state =
            radio.finished ? outcomeWords(radio.result).shown() : updateStepShown(radio.step);
        return QStringLiteral("%1  %2  [%3] %4%  %5")
            .arg(radio.port.name, -nameWidth())
            .arg(padColumns(state, 18))
            .arg(progressBar(radio.percent, BarWidth))
            .arg(radio.percent, 3)
            .arg(clockText(elapsedMs(radio)));
    }

    void redraw() {
        QStringList text;
        for (const Radio& radio : radios_)
            text << line(radio);
        lines_.draw(text);
    }

    LiveLines lines_;
    QTimer redrawTimer_;
};

// One plain line per step change and per outcome, with no escape codes and no
// carriage returns, so that logs stay readable.
class PlainProgress : public UpdateProgress {
public:
    PlainProgress(const QList<RadioPort>& ports, std::FILE* stream) : UpdateProgress(ports, stream, false) {}

    void message(const QString& text) override { printErr(text); }

private:
    void stepChanged(const Radio& radio) override {
        print(QStringLiteral("%1: %2\n").arg(radio.port.name, updateStepShown(radio.step)));
    }
    // Piped, the write would otherwise be silent for most of a minute.
    void progressed(const Radio& radio, int writePercentBefore) override {
        const int tenth = radio.writePercent / 10;
        if (tenth > writePercentBefore / 10)
            print(writeProgressLine(radio.port.name, tenth * 10, clockText(elapsedMs(radio))));
    }
    void finished(const Radio& radio) override {
        print(QStringLiteral("%1: %2 (%3 s)\n")
                  .arg(radio.port.name, outcomeWords(radio.result).shown())
                  .arg(radio.result.seconds, 0, 'f', 1));
    }
};

} // namespace

QString clockText(qint64 ms) {
    const qint64 s = ms / 1000;
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

std::unique_ptr<UpdateProgress> UpdateProgress::create(const QList<RadioPort>& ports, std::FILE* stream) {
    if (liveTerminal(stream, int(ports.size())))
        return std::make_unique<LiveProgress>(ports, stream);
    return std::make_unique<PlainProgress>(ports, stream);
}

UpdateProgress::UpdateProgress(const QList<RadioPort>& ports, std::FILE* stream, bool live)
    : stream_(stream), live_(live) {
    for (const RadioPort& port : ports) {
        Radio radio;
        radio.port = port;
        radio.elapsed.start();
        radios_.append(radio);
        nameWidth_ = std::max<int>(nameWidth_, int(port.name.size()));
    }
}

void UpdateProgress::watch(const UpdateRunner& runner) {
    connect(&runner, &UpdateRunner::stepStarted, this, &UpdateProgress::onStep);
    connect(&runner, &UpdateRunner::writeProgress, this, &UpdateProgress::onProgress);
    connect(&runner, &UpdateRunner::radioFinished, this, &UpdateProgress::onFinished);
}

void UpdateProgress::print(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream_);
    std::fflush(stream_);
}

qint64 UpdateProgress::elapsedMs(const Radio& radio) const {
    return radio.finished ? qint64(radio.result.seconds * 1000) : radio.elapsed.elapsed();
}

void UpdateProgress::onStep(int index, UpdateStep step) {
    Radio& radio = radios_[index];
    radio.step = step;
    radio.percent = std::max(radio.percent, stepPercent(step));
    stepChanged(radio);
}

void UpdateProgress::onProgress(int index, int row, int lastRow) {
    // The write takes nearly all of an update's time: it spans 3..99 %.
    Radio& radio = radios_[index];
    const int span = std::max(1, lastRow - MemoryImage::FirstRow);
    const int done = std::clamp(row - MemoryImage::FirstRow, 0, span);
    const int before = radio.writePercent;
    radio.writePercent = 100 * done / span;
    radio.percent = 3 + 96 * done / span;
    progressed(radio, before);
}

void UpdateProgress::onFinished(int index, const RadioResult& result) {
    Radio& radio = radios_[index];
    radio.finished = true;
    radio.result = result;
    if (result.outcome.passed())
        radio.percent = 100;
    finished(radio);
}

} // namespace rqv5::cli
