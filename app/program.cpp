#include "program.h"

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/language.h"
#include "cli/station_request.h"
#include "desktop_identity.h"
#include "frm_main.h"
#include "station_window_run.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <ctime>

namespace rqv5 {

namespace {

// A display to open a window on: X11, Wayland, or a platform chosen by hand.
bool hasDisplay() {
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

// `rqv5flash station --window ...`: the command checks the arguments, the
// image and the log as in the terminal and hands back what it checked; the
// station then runs in its window.
int stationWindow(int argc, char* argv[], const QStringList& arguments) {
    QApplication app(argc, argv);
    installTranslations();
    applyDesktopIdentity();
    QApplication::setApplicationName(QStringLiteral("rqv5flash"));
    QApplication::setApplicationVersion(QStringLiteral(RQV5_VERSION));
    cli::StationCheck checked = cli::checkStation(arguments, true);
    if (checked.running)
        return runAttachedWindow(*checked.running);
    if (!checked.station)
        return checked.exitStatus;
    return runStationWindow(*checked.station);
}

int mainWindow(int argc, char* argv[]) {
    QApplication app(argc, argv);
    installTranslations();
    applyDesktopIdentity();
    QApplication::setApplicationName(QStringLiteral("rqv5flash"));
    frmMain window;
    window.show();

    // For the start-up benchmark: report when the window is up, then leave.
    if (qEnvironmentVariableIsSet("RQV5_STARTUP_PROBE")) {
        QTimer::singleShot(0, &window, [&window] {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("shown_at_ns=%lld\n",
                        static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stdout);
            window.close();
        });
    }
    return QApplication::exec();
}

} // namespace

int runProgram(int argc, char* argv[]) {
    if (argc <= 1)
        return mainWindow(argc, argv);
    // With arguments the program is a command-line tool and needs no display,
    // but for the station's window.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (cli::asksForStationWindow(arguments) && hasDisplay())
        return stationWindow(argc, argv, arguments);
    return cli::runCommandLine(argc, argv);
}

} // namespace rqv5
