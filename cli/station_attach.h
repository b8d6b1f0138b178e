#pragma once

#include <QDBusConnection>

namespace rqv5::cli {

// A station already running on `connection` shown in the terminal: a line
// per cable as it changes, in this terminal's language, the totals, and the
// station's going and coming back. A line "p" on standard input pauses or
// resumes it. Ctrl-C (or the end of standard input) ends the view; the
// station is left as it is. Returns the exit status.
int showAttachedStation(const QDBusConnection& connection);

} // namespace rqv5::cli
