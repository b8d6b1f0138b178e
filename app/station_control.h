#pragma once

#include <QObject>
#include <QString>

namespace rqv5 {

class Station;

// What only the station running in this process lets its window do, beyond
// showing it and pausing it (bus::StationFeed): closing the window ends the
// station, so the window asks first while radios are written, and it hears
// how the run ends and how the log fares. A window over a station elsewhere
// has none of this: closing it only closes the view.
class StationControl : public QObject {
    Q_OBJECT
public:
    explicit StationControl(Station& station, QObject* parent = nullptr);

    // The cables' threads' own count: an update may have begun on its thread
    // before its cable told it.
    int updatesRunning() const;
    bool hasFinished() const;
    // Empty while the log takes records.
    QString logError() const;
    // The window closes with no radio being written: no new radio starts (one
    // begun in that moment runs to its end). With the log failing there is no
    // one left to wait for it: what it holds is printed at the end, as after a
    // second Ctrl-C.
    void finish();
    // "Close and stop": the updates stop at their next wait.
    void abandon();

signals:
    // Every cable's thread has ended.
    void finished();
    void logFailed(const QString& error);
    void logRecovered();

private:
    Station& station_;
};

} // namespace rqv5
