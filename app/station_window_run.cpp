#include "station_window_run.h"

#include "bus/local_feed.h"
#include "bus/remote_station.h"
#include "bus/station_bus.h"
#include "cli/cli_output.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/station_stop.h"
#include "station_control.h"
#include "station_window.h"

#include <QApplication>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>

namespace rqv5 {

namespace {

// The station's own desktop entry, beside the program's: docks match its
// window to the "RQ-V5 Station" launcher.
QString stationApplicationId() {
    return QStringLiteral(RQV5_STATION_APP_ID);
}

} // namespace

int runStationWindow(cli::CheckedStation& checked, StationWindowRun run) {
    QGuiApplication::setDesktopFileName(stationApplicationId());
    Station station(checked.image, checked.config, *checked.log, std::move(run.access));
    bus::LocalFeed feed(station, checked.logPath);
    StationControl control(station);
    StationWindow window(feed, &control, std::move(run.environment));
    window.setWrongAccessCode(checked.wrongAccessCode);
    window.showUnfinished(checked.unfinished);
    window.followLogNotices(*checked.log);
    for (const QString& warning : std::as_const(checked.warnings))
        cli::printErr(warning);
    // The whole screen, also where no window manager maximises it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    // A logout (SIGHUP) or a service manager (SIGTERM) leaves no one to answer
    // the close question: no new radio starts, the updates under way run to
    // their end (after SIGTERM within its grace time), and the program leaves.
    cli::StationStop stop(station, checked.stopGraceMs);
    QObject::connect(&stop, &cli::StationStop::said, &station,
                     [](const QString& text) { cli::printErr(text); });
    // "Close and stop" in the window is the terminal's second Ctrl-C.
    QObject::connect(&window, &StationWindow::updatesAbandoned, &stop, &cli::StationStop::noteAbandoned);
    // Closed, the window waits for the station to finish and then goes; the
    // program leaves with it.
    QObject::connect(
        &station, &Station::finished, qApp,
        [&stop, &window] {
            if (stop.signalNumber() != 0 || !window.isVisible())
                QApplication::quit();
        },
        Qt::QueuedConnection);
    station.start();
    const auto metrics = cli::keepMetrics(station, checked, [](const QString& error) {
        cli::printErr(QStringLiteral("rqv5flash: %1\n").arg(error));
    });
    const auto onBus = cli::publishStation(station, checked, [](const QString& error) {
        cli::printErr(QStringLiteral("rqv5flash: %1\n").arg(error));
    });
    if (run.started)
        QTimer::singleShot(0, &window, [&] { run.started(window, station); });
    QApplication::exec();
    // Left some other way than by the window (the session ending), the cables'
    // threads may still be probing: a radio seated now would begin after the
    // run's last record. The station finishes first (no new radio; one begun
    // in that moment runs to its end), then the run ends.
    if (!station.hasFinished()) {
        QEventLoop finishing;
        QObject::connect(&station, &Station::finished, &finishing, &QEventLoop::quit);
        if (station.logError().isEmpty())
            station.finish();
        else
            station.abandon(StopReason::WindowClosing);
        finishing.exec();
    }
    const bool logFailed = !station.logError().isEmpty();
    cli::endStationRun(checked, stop.runEnd(logFailed));
    if (stop.abandoned())
        return cli::ExitInterrupted;
    return logFailed ? 1 : 0;
}

// Maximised, as the station's own: one or the other is on the bench's screen.
int runAttachedWindow(const QDBusConnection& connection, StationWindowEnvironment environment) {
    QGuiApplication::setDesktopFileName(stationApplicationId());
    bus::RemoteStation remote(connection);
    StationWindow window(remote, nullptr, std::move(environment));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    return QApplication::exec();
}

} // namespace rqv5
