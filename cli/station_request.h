#pragma once

#include "link/radio_update.h"
#include "station_stop.h"
#include "words/said.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace rqv5::cli {

// Which bus the station is on, where its views find it.
enum class StationBusChoice {
    Auto,    // not said: show a station already running, else run here on the session bus if any
    System,  // the service's: the system bus
    Session, // the user's own: the session bus
    None,    // on no bus
};

// What `rqv5flash station` was asked to do, every argument checked. The
// window's station reads the same arguments (with --window), so nothing here
// needs more than QtCore.
struct StationRequest {
    // The cables given (COM numbers already resolved to their devices); empty:
    // every USB and ACM adapter, also those plugged in while the station runs.
    QList<RadioPort> ports;
    QString imagePath; // empty: the built-in firmware
    QString logPath;   // empty: defaultAttemptLogPath()
    // Where the station's figures for Prometheus go (node_exporter's textfile
    // collector reads them); empty: none are written.
    QString metricsPath;
    UpdateOptions options;
    // --access-code was given, but not the access code: the boot block is left alone.
    bool wrongAccessCode = false;
    QString operatorName; // who updates the radios: --operator, else the login name
    QString imageLabel;   // --image-label; empty: the file's name or the built-in's
    // How long a radio must stay silent before it counts as taken off; a radio
    // restarting after its update must come back within it.
    int rearmAfterMs = 3000;
    // After SIGTERM, how long the updates under way may take to end before
    // they are abandoned.
    int stopGraceMs = StationStop::DefaultGraceMs;
    bool json = false;
    bool window = false; // the station in a window rather than in the terminal
    StationBusChoice bus = StationBusChoice::Auto;
    // Warnings for standard error, each a line: a PORT not there yet.
    QStringList warnings;
};

// The outcome of reading station's arguments. Nothing is printed while reading.
struct StationArguments {
    enum class Kind {
        Run,     // `request` is ready to run
        Help,    // --help: `text` is the help
        Refused, // `refusal` says why; nothing may be opened
    };
    Kind kind = Kind::Refused;
    StationRequest request; // after a refusal only `json` and `window` are known
    QString text;
    // Why the arguments are refused: shown to the user, in English in the JSON line.
    Said refusal;
};

// `arguments` begin with the command's name, "station".
StationArguments readStationArguments(const QStringList& arguments);

// Whether `arguments` (the program's, without its name) ask for the station
// window: the program then needs a QApplication before the command runs.
bool asksForStationWindow(const QStringList& arguments);

} // namespace rqv5::cli
