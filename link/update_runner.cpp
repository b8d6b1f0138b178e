#include "update_runner.h"

#include <algorithm>

namespace rqv5 {

UpdateRunner::UpdateRunner(const MemoryImage& image, UpdateOptions options, const QList<RadioPort>& ports,
                           QObject* parent)
    : QObject(parent) {
    for (int i = 0; i < ports.size(); ++i) {
        radios_.append(Radio{ports[i], {}, {}, false, {}});
        withheld_.append(false);
        updates_.push_back(std::make_unique<RadioUpdate>(ports[i], image, options));
        RadioUpdate* update = updates_.back().get();
        // The updates emit on their own threads; with `this` as the context the
        // signals are queued to the runner's thread.
        connect(update, &RadioUpdate::stepStarted, this,
                [this, i](UpdateStep step) { emit stepStarted(i, step); });
        connect(update, &RadioUpdate::writeProgress, this,
                [this, i](int row, int lastRow) { emit writeProgress(i, row, lastRow); });
        connect(update, &RadioUpdate::finished, this,
                [this, i](const RadioResult& result) { onRadioFinished(i, result); });
    }
}

UpdateRunner::~UpdateRunner() {
    for (const auto& update : updates_)
        update->stop();
    for (const auto& update : updates_)
        update->wait();
}

void UpdateRunner::withhold(int index, const RadioResult& result) {
    if (started_)
        return;
    withheld_[index] = true;
    radios_[index].result = result;
}

void UpdateRunner::start() {
    if (started_)
        return;
    started_ = true;
    remaining_ = count();
    for (int i = 0; i < count(); ++i) {
        radios_[i].started = QDateTime::currentDateTimeUtc();
        if (withheld_[i])
            onRadioFinished(i, radios_[i].result);
        else
            updates_[std::size_t(i)]->start();
    }
    if (count() == 0)
        emit allFinished();
}

void UpdateRunner::stop() {
    stopRequested_ = true;
    for (const auto& update : updates_)
        update->stop();
}

QList<RadioResult> UpdateRunner::results() const {
    QList<RadioResult> list;
    for (const Radio& radio : radios_)
        list.append(radio.result);
    return list;
}

bool UpdateRunner::allPassed() const {
    return std::all_of(radios_.cbegin(), radios_.cend(),
                       [](const Radio& radio) { return radio.finished && radio.result.outcome.passed(); });
}

void UpdateRunner::onRadioFinished(int index, const RadioResult& result) {
    Radio& radio = radios_[index];
    radio.ended = QDateTime::currentDateTimeUtc();
    radio.finished = true;
    radio.result = result;
    // The result is sent as the thread's last act, after the port has closed:
    // let the thread end too before anyone hears that the radio is done.
    updates_[std::size_t(index)]->wait();
    emit radioFinished(index, result);
    if (--remaining_ == 0)
        emit allFinished();
}

} // namespace rqv5
