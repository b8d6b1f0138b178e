#pragma once

#include "image/memory_image.h"
#include "station/station.h"
#include "station/station_metrics.h"
#include "station_request.h"
#include "station_stop.h"
#include "words/said.h"

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace rqv5::bus {
class StationBus;
}

namespace rqv5::cli {

// The image a command works on: the built-in firmware, or a file that passed
// every check of the file loader.
struct ImageSource {
    MemoryImage image;
    QString source;      // "built-in", or the file's path
    QString description; // "built-in firmware (8023 S-record lines)"
};

// Loads `path`, or the built-in firmware when it is empty. A refused file is
// reported on standard error with its line; nullopt then.
std::optional<ImageSource> loadImageSource(const QString& path);
// The same without printing: why the file was refused goes to `refusal`.
std::optional<ImageSource> loadImageSource(const QString& path, Said& refusal);

// Each command takes its arguments with its own name first and returns the exit status.
int infoCommand(const QStringList& arguments);
int portsCommand(const QStringList& arguments);
int updateCommand(const QStringList& arguments);
int stationCommand(const QStringList& arguments);
int logCommand(const QStringList& arguments);
int shipCommand(const QStringList& arguments);
int siteCommand(const QStringList& arguments);

// `station` with its arguments, the image and the log checked before any cable
// is opened: what the station runs on, in the terminal or in its window.
struct CheckedStation {
    MemoryImage image;
    StationConfig config;            // config.image identifies `image`
    std::unique_ptr<AttemptLog> log; // open
    QString logPath;
    QString metricsPath; // --metrics: where the figures for Prometheus go; empty: none
    // --access-code was given, but not the access code: the boot block is left alone.
    bool wrongAccessCode = false;
    bool json = false;
    bool window = false;
    int stopGraceMs =
        StationStop::DefaultGraceMs; // after SIGTERM, how long updates under way may take to end
    // Updates this station began in an earlier run and never ended: their
    // radios may have been left without working firmware.
    QList<UnfinishedAttempt> unfinished;
    // Said once the station is shown: a PORT not there yet, ...
    QStringList warnings;
    StationBusChoice bus = StationBusChoice::Auto; // where its views find it
};

// What checking `station`'s arguments came to: the station to run, or the exit
// status where there is none (the help was printed, or why it was refused).
struct StationCheck {
    std::optional<CheckedStation> station;
    int exitStatus = 0;
    // Asked with no PORT and no --bus while a station runs on a bus: the bus
    // it runs on, to be shown rather than a second station started.
    std::optional<QDBusConnection> running;
};

// `arguments` begin with "station". A window asked for while `windowAvailable`
// is false is refused before anything is opened. Refusals, the help and the
// unfinished updates are printed as the command prints them.
StationCheck checkStation(const QStringList& arguments, bool windowAvailable);
// The checked station in the terminal until it is stopped; returns the exit status.
int runStationInTerminal(CheckedStation& station);
// The figures of `station` for Prometheus in the file --metrics gave, from
// now on (null without --metrics): written at once, then as radios end and at
// each tick. Each time the file could not be written is told to `say` once.
std::unique_ptr<StationMetrics> keepMetrics(Station& station, const CheckedStation& checked,
                                            const std::function<void(const QString&)>& say);
// `station` on the bus `checked` chose, from now on, for views to attach to
// (null on none). A bus that cannot be reached or a name another station
// holds is told to `say`; the station runs on without views from afar.
std::unique_ptr<bus::StationBus> publishStation(Station& station, const CheckedStation& checked,
                                                const std::function<void(const QString&)>& say);
// The run's last record (`how` it ended: "stopped", "interrupted", ...) and the
// ends the log could not take, said on the standard error.
void endStationRun(CheckedStation& station, RunEnd how);

} // namespace rqv5::cli
