/*
 * Shows a station running in another process through D-Bus: a RemoteStation on the given
 * connection feeds the StationView that draws it, and the attached signal puts the station's
 * version, image and log path above the view. Standard input is watched: a typed line is echoed
 * into the view when the terminal echoes, and "p" asks the station to pause or resume. A refused
 * request is reported as a view message worded by refusalText. The event loop runs until an
 * interrupt, then the view is closed and the station is left running.
 */
#include "station_attach.h"

#include "bus/bus_names.h"
#include "bus/remote_station.h"
#include "cli_output.h"
#include "command_line.h"
#include "interrupt.h"
#include "station/cable_words.h"
#include "station/station_words.h"
#include "station_view.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <termios.h>
#include <unistd.h>

namespace rqv5::cli {

namespace {

// A pause the station refused, worded: the bus's policy names who may.
QString refusalText(const bus::CallError& error) {
    // Only AccessDenied gets its own wording, naming the user from $USER (the literal USER when
    // unset); every other error falls through to the bus's own message.
    switch (error.error) {
    case bus::BusError::AccessDenied:
        return pauseRefusedText(qEnvironmentVariable("USER", QStringLiteral("USER")));
    case bus::BusError::InvalidArgs:
    case bus::BusError::UnknownMethod:
    case bus::BusError::UnknownProperty:
    case bus::BusError::UnknownObject:
    case bus::BusError::PropertyReadOnly:
    case bus::BusError::NotAFile:
    case bus::BusError::TooLarge:
    case bus::BusError::TimedOut:
    case bus::BusError::NotAnImage:
    case bus::BusError::Busy:
    case bus::BusError::Other:
        break;
    }
    return QStringLiteral("rqv5flash: %1\n").arg(error.message);
}

// A line typed on the terminal the view is drawn on shows there too.
bool typedOnTerminal() {
    // Echo on standard input means the terminal already shows what was typed, so the view repeats
    // it inside its drawing.
    termios modes{};
    return ::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &modes) == 0 &&
           (modes.c_lflag & ECHO) != 0;
}

// Asks for the opposite of the last known paused state. The callback reports only a failure; a
// success shows through the feed.
void togglePause(bus::StationFeed& feed, StationView& view) {
    feed.setPaused(!feed.station().paused, [&view](const std::optional<bus::CallError>& error) {
        if (error)
            view.message(refusalText(*error));
    });
}

} // namespace

int showAttachedStation(const QDBusConnection& connection) {
    bus::RemoteStation remote(connection);
    const auto view = StationView::create(remote, stdout);
    QObject::connect(&remote, &bus::StationFeed::attached, view.get(), [&remote, view = view.get()] {
        const bus::StationSnapshot& station = remote.station();
        view->message(attachedStationText(station.version, station.imageLabel, station.logPath));
    });
    // Ctrl-C, a closed terminal or SIGTERM end the view only.
    InterruptNotifier interrupt;
    QObject::connect(&interrupt, &InterruptNotifier::interrupt, QCoreApplication::instance(),
                     &QCoreApplication::quit);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, view.get(), [&remote, &view, &input] {
        char buffer[256];
        // Reads at most 256 bytes per wake-up. End of input or an error disables the notifier, so
        // it stops firing on a closed stdin.
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false); // no more input: the view goes on until Ctrl-C
            return;
        }
        const QByteArray typed(buffer, int(got));
        if (typedOnTerminal())
            view->lineTyped(QString::fromLocal8Bit(typed).trimmed());
        // The whole chunk read must be "p" once trimmed, so several lines arriving in one read do
        // not match.
        if (typed.trimmed() == "p")
            togglePause(remote, *view);
    });
    QCoreApplication::exec();
    view->close();
    return ExitSuccess;
}

} // namespace rqv5::cli
