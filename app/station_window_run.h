#pragma once

#include "station/cable_access.h"
#include "station_window.h"

#include <functional>

class QDBusConnection;

namespace rqv5 {

class Station;

namespace cli {
struct CheckedStation;
}

// What the run takes from its surroundings, replaceable by tests: how the
// cables are reached, the window's dialogs, and a look at the window once the
// event loop runs. Left empty, the system's cables and the window's own dialogs.
struct StationWindowRun {
    CableAccess access;
    StationWindowEnvironment environment;
    std::function<void(StationWindow& window, Station& station)> started;
};

// The checked station in a window on the running QApplication: the station
// over its image with its config and open log, and its window, until the
// window is closed, then the run's last record. Returns 0, 1 when a log record
// could not be written, or the interrupted status when updates were abandoned.
int runStationWindow(cli::CheckedStation& checked, StationWindowRun run = {});

// The window over the station running on `connection` (the service, or one
// the user started in another process), until it is closed: closing it, or
// the window's end some other way, leaves the station and its updates as they
// are.
int runAttachedWindow(const QDBusConnection& connection, StationWindowEnvironment environment = {});

} // namespace rqv5
