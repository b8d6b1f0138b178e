#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/station_request.h"
#include "desktop_identity.h"
#include "frm_main.h"
#include "station_window.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <ctime>

namespace {

// A display to open a window on: X11, Wayland, or a platform chosen by hand.
bool hasDisplay() {
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

// `rqv5flash station --window ...`: the command checks its arguments, the image
// and the log as in the terminal, then hands the station to its window.
int stationWindow(int argc, char* argv[]) {
    QApplication app(argc, argv);
    rqv5::applyDesktopIdentity();
    rqv5::cli::setStationWindow(&rqv5::runStationWindow);
    return rqv5::cli::runCommandLine(argc, argv);
}

} // namespace

int main(int argc, char* argv[]) {
    // With arguments the program is a command-line tool and needs no display,
    // but for the station's window.
    if (argc > 1) {
        QStringList arguments;
        for (int i = 1; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        if (rqv5::cli::asksForStationWindow(arguments) && hasDisplay())
            return stationWindow(argc, argv);
        return rqv5::cli::runCommandLine(argc, argv);
    }

    QApplication app(argc, argv);
    rqv5::applyDesktopIdentity();
    QApplication::setApplicationName(QStringLiteral("rqv5flash"));
    rqv5::frmMain window;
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
