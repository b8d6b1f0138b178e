#pragma once

namespace rqv5 {

namespace cli {
struct CheckedStation;
}

// The checked station in a window on the running QApplication: the station
// over its image with its config and open log, and its window, until the
// window is closed. Returns 0, or 1 when a log record could not be written.
int runStationWindow(cli::CheckedStation& checked);

} // namespace rqv5
