#include "station_metrics.h"

#include "link/radio_update.h"
#include "record/attempt_record.h"
#include "station.h"

#include <QFile>
#include <QSaveFile>
#include <array>

namespace rqv5 {

namespace {

// A label's value as the text format has it: a backslash, a quote and a
// line break escaped.
QString labelValue(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        else if (c == QLatin1Char('"'))
            escaped += QStringLiteral("\\\"");
        else if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else
            escaped += c;
    }
    return escaped;
}

void family(QString& text, const char* name, const char* type, const char* help) {
    text += QStringLiteral("# HELP %1 %2\n# TYPE %1 %3\n")
                .arg(QLatin1String(name), QLatin1String(help), QLatin1String(type));
}

QString seconds(const QDateTime& time) {
    return QString::number(double(time.toMSecsSinceEpoch()) / 1000.0, 'f', 3);
}

// A counter's samples, one per cable and `label` value.
void countsByCable(QString& text, const char* name, const char* label,
                   const std::map<std::pair<QString, QString>, qint64>& counts) {
    for (const auto& [key, n] : counts)
        text +=
            QStringLiteral("%1{cable=\"%2\",%3=\"%4\"} %5\n")
                .arg(QLatin1String(name), labelValue(key.first), QLatin1String(label), labelValue(key.second))
                .arg(n);
}

// How an update may end, as its end record's outcome_code says. A radio of
// another region is turned away, not updated: it counts as refused.
constexpr std::array<RadioOutcome, 7> EndOutcomes{RadioOutcome::Completed,     RadioOutcome::IdentifyFailed,
                                                  RadioOutcome::ConnectFailed, RadioOutcome::EraseFailed,
                                                  RadioOutcome::WriteFailed,   RadioOutcome::EndFailed,
                                                  RadioOutcome::Interrupted};
// Why a radio is turned away, as its refused record's diagnosis_code says.
constexpr std::array<const char*, 2> RefusedReasons{"other_region", "answered"};

// The upper bounds of the duration histogram's buckets, in seconds: a whole
// update takes some 46 s at 57600 baud and less at higher rates; a minute and
// more points at a line repeating packets.
constexpr std::array<double, 9> DurationBuckets{15, 30, 45, 60, 90, 120, 180, 300, 600};

} // namespace

StationMetrics::StationMetrics(Station& station, QString path, int intervalMs, QObject* parent)
    : QObject(parent), station_(station), path_(std::move(path)), started_(QDateTime::currentDateTimeUtc()) {
    connect(&station_, &Station::recordWritten, this, [this](const QJsonObject& record) {
        count(record);
        const QString event = record.value(QStringLiteral("event")).toString();
        if (event == QLatin1String("end") || event == QLatin1String("refused"))
            write();
    });
    // A cable that changes state changes only a gauge: the next tick shows
    // it. The log's trouble is shown as it comes and goes.
    connect(&station_, &Station::logFailed, this, [this] { write(); });
    connect(&station_, &Station::logRecovered, this, [this] { write(); });
    connect(&station_, &Station::finished, this, [this] { write(); });
    connect(&timer_, &QTimer::timeout, this, [this] { write(); });
    // Each counter is there at 0 from the start, for every cable and every
    // outcome: increase() then sees the first failure at a cable, where a
    // series that begins at 1 has nothing to increase from.
    for (const SlotStatus& slot : station_.slotList())
        addCable(slot.name);
    connect(&station_, &Station::slotAdded, this,
            [this](SlotIndex index) { addCable(station_.slotList().at(index).name); });
    durations_.assign(DurationBuckets.size(), 0);
    timer_.start(intervalMs);
}

void StationMetrics::addCable(const QString& cable) {
    for (const RadioOutcome outcome : EndOutcomes)
        attempts_.try_emplace({cable, outcomeName(outcome)}, 0);
    for (const char* reason : RefusedReasons)
        refused_.try_emplace({cable, QLatin1String(reason)}, 0);
}

StationMetrics::~StationMetrics() {
    if (written_)
        QFile::remove(path_);
}

void StationMetrics::count(const QJsonObject& record) {
    const QString event = record.value(QStringLiteral("event")).toString();
    const QString cable = record.value(QStringLiteral("slot")).toString();
    if (event == QLatin1String("end")) {
        ++attempts_[{cable, record.value(QStringLiteral("outcome_code")).toString()}];
        if (record.value(QStringLiteral("passed")).toBool()) {
            countDuration(record.value(QStringLiteral("seconds")).toDouble());
            const QDateTime ended = recordTimeFrom(record.value(QStringLiteral("time")).toString());
            if (ended.isValid() && (!lastCompleted_ || ended > *lastCompleted_))
                lastCompleted_ = ended;
        }
    } else if (event == QLatin1String("refused")) {
        QString reason = record.value(QStringLiteral("diagnosis_code")).toString();
        if (reason.isEmpty())
            reason = record.value(QStringLiteral("outcome_code")).toString();
        ++refused_[{cable, reason}];
    }
}

void StationMetrics::countDuration(double seconds) {
    for (std::size_t i = 0; i < DurationBuckets.size(); ++i)
        durations_[i] += seconds <= DurationBuckets[i];
    ++durationCount_;
    durationSum_ += seconds;
}

void StationMetrics::durationHistogram(QString& text) const {
    const char* name = "rqv5flash_station_update_duration_seconds";
    family(text, name, "histogram",
           "How long the completed updates took, from the radio's identification to its restart.");
    for (std::size_t i = 0; i < DurationBuckets.size(); ++i)
        text += QStringLiteral("%1_bucket{le=\"%2\"} %3\n")
                    .arg(QLatin1String(name), QString::number(DurationBuckets[i]))
                    .arg(durations_[i]);
    text += QStringLiteral("%1_bucket{le=\"+Inf\"} %2\n").arg(QLatin1String(name)).arg(durationCount_);
    text += QStringLiteral("%1_sum %2\n").arg(QLatin1String(name), QString::number(durationSum_, 'g', 12));
    text += QStringLiteral("%1_count %2\n").arg(QLatin1String(name)).arg(durationCount_);
}

QByteArray StationMetrics::text() const {
    QString text;
    family(text, "rqv5flash_station_attempts_total", "counter",
           "Radio updates ended at this station since it started, by cable and outcome (the log's "
           "outcome_code: completed, write_failed, interrupted, ...).");
    countsByCable(text, "rqv5flash_station_attempts_total", "outcome", attempts_);
    family(text, "rqv5flash_station_radios_refused_total", "counter",
           "Radios put on a cable and not updated since the station started, by cable and reason (the "
           "log's diagnosis_code: other_region, answered).");
    countsByCable(text, "rqv5flash_station_radios_refused_total", "reason", refused_);
    durationHistogram(text);
    family(text, "rqv5flash_station_cables", "gauge", "The station's cables by state.");
    // Every state a cable may be in, by its name (seating.h), in the enum's order.
    for (int i = 0; const char* name = codeName(SlotState(i)); ++i) {
        const SlotState state = SlotState(i);
        int n = 0;
        for (const SlotStatus& slot : station_.slotList())
            n += slot.state == state;
        text += QStringLiteral("rqv5flash_station_cables{state=\"%1\"} %2\n").arg(QLatin1String(name)).arg(n);
    }
    family(text, "rqv5flash_station_updates_running", "gauge", "Radios being updated now.");
    text += QStringLiteral("rqv5flash_station_updates_running %1\n").arg(station_.updatesShown());
    family(text, "rqv5flash_station_paused", "gauge",
           "1 while the station starts no new radio because it is paused.");
    text += QStringLiteral("rqv5flash_station_paused %1\n").arg(station_.paused() ? 1 : 0);
    family(text, "rqv5flash_station_start_time_seconds", "gauge",
           "When the station started, in seconds since 1970.");
    text += QStringLiteral("rqv5flash_station_start_time_seconds %1\n").arg(seconds(started_));
    family(text, "rqv5flash_station_last_completed_timestamp_seconds", "gauge",
           "When the last radio's update completed, in seconds since 1970; absent before the first.");
    if (lastCompleted_)
        text += QStringLiteral("rqv5flash_station_last_completed_timestamp_seconds %1\n")
                    .arg(seconds(*lastCompleted_));
    family(text, "rqv5flash_station_log_held_records", "gauge",
           "Records the attempt log could not take (a full disk), held to be written; no new radio "
           "starts while the log fails.");
    text += QStringLiteral("rqv5flash_station_log_held_records %1\n").arg(station_.heldRecords());
    family(text, "rqv5flash_station_log_failing", "gauge",
           "1 while the attempt log takes no record: no new radio starts, whether or not records are held.");
    text += QStringLiteral("rqv5flash_station_log_failing %1\n").arg(station_.logError().isEmpty() ? 0 : 1);
    family(text, "rqv5flash_station_info", "gauge",
           "The program's version and the station's name; always 1.");
    text += QStringLiteral("rqv5flash_station_info{version=\"%1\",station=\"%2\"} 1\n")
                .arg(labelValue(QStringLiteral(RQV5_VERSION)), labelValue(stationName()));
    return text.toUtf8();
}

bool StationMetrics::write() {
    const QByteArray figures = text();
    QSaveFile file(path_);
    // Read by node_exporter, which runs as another user.
    const bool written =
        file.open(QIODevice::WriteOnly) &&
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther) &&
        file.write(figures) == figures.size() && file.commit();
    if (written) {
        failing_ = false;
        written_ = true;
        return true;
    }
    if (!failing_) {
        failing_ = true;
        emit failed(QStringLiteral("cannot write the figures to %1: %2").arg(path_, file.errorString()));
    }
    return false;
}

} // namespace rqv5
