#pragma once

#include <QDBusConnection>

namespace rqv5::cli {

// A station already running on `connection` shown in the terminal, through
// the same view as a station in this process (a live block on a terminal,
// plain lines otherwise) in this terminal's language, with the station's
// going and coming back. A line "p" on standard input pauses or resumes it.
// Ctrl-C ends the view; the station is left as it is. Returns the exit status.
int showAttachedStation(const QDBusConnection& connection);

} // namespace rqv5::cli
