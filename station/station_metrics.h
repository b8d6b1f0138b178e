#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace rqv5 {

class Station;

// The station's figures for Prometheus, in its text format, in a file that
// node_exporter's textfile collector reads: the radios updated at each cable
// and how each update ended (every cable's counters there at 0 from the
// start), how long the completed updates took, the radios not updated, the
// cables by state, the
// updates running, whether the station is paused, when the last radio
// completed, the records the log holds back, and the program's version. A
// fleet of stations is watched from one Prometheus, with no server of ours.
//
// The file is written whole to a temporary file beside it and renamed over
// it, so a scrape never reads half of it: when an update ends, when a radio
// is turned away, when the log fails or recovers, and every `intervalMs`.
// The counters count from the station's start, as Prometheus' counters do;
// a restart begins them again at 0, which rate() and increase() allow for.
// The file goes with the station: removed when it ends, so a station stopped
// on purpose leaves no figures behind to raise alerts, while one that died
// leaves its last figures, whose age (node_textfile_mtime_seconds) says so.
class StationMetrics : public QObject {
    Q_OBJECT
public:
    static constexpr int IntervalMs = 15000;

    // Follows `station` (which must outlive it) from now on; the file is
    // first written by write() or at the first tick.
    StationMetrics(Station& station, QString path, int intervalMs = IntervalMs, QObject* parent = nullptr);
    // Removes the file it wrote.
    ~StationMetrics() override;

    // The figures as the file holds them now.
    QByteArray text() const;
    // Writes the file now; false when it could not be written (failed() says
    // why, once until it is written again).
    bool write();

signals:
    void failed(const QString& error);

private:
    void count(const QJsonObject& record);
    void addCable(const QString& cable);
    void countDuration(double seconds);
    void durationHistogram(QString& text) const;

    Station& station_;
    QString path_;
    QTimer timer_;
    QDateTime started_;
    std::map<std::pair<QString, QString>, qint64> attempts_; // (cable, outcome code) -> updates ended
    std::map<std::pair<QString, QString>, qint64> refused_;  // (cable, reason) -> radios not updated
    std::vector<qint64> durations_; // completed updates at or under each bucket's bound
    qint64 durationCount_ = 0;
    double durationSum_ = 0;
    std::optional<QDateTime> lastCompleted_;
    bool failing_ = false;
    bool written_ = false;
};

} // namespace rqv5
