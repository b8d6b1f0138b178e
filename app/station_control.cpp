/*
 * Hands the window's questions and its close straight to the station it holds by reference, and
 * passes on the station's end and its log's failure and recovery as its own signals.
 */
#include "station_control.h"

#include "station/station.h"

namespace rqv5 {

StationControl::StationControl(Station& station, QObject* parent) : QObject(parent), station_(station) {
    // Each is a signal-to-signal connection, so logFailed's error string reaches listeners
    // unchanged.
    connect(&station_, &Station::finished, this, &StationControl::finished);
    connect(&station_, &Station::logFailed, this, &StationControl::logFailed);
    connect(&station_, &Station::logRecovered, this, &StationControl::logRecovered);
}

int StationControl::updatesRunning() const {
    return station_.updatesRunning();
}

bool StationControl::hasFinished() const {
    return station_.hasFinished();
}

QString StationControl::logError() const {
    return station_.logError();
}

void StationControl::finish() {
    // With the log failing, the station is abandoned rather than finished.
    if (station_.logError().isEmpty())
        station_.finish();
    else
        station_.abandon(StopReason::WindowClosing);
}

void StationControl::abandon() {
    station_.abandon(StopReason::WindowClosing);
}

} // namespace rqv5
