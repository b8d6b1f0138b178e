#pragma once

#include "image/memory_image.h"
#include "station/station.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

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
std::optional<ImageSource> loadImageSource(const QString& path, QString& refusal);

// Each command takes its arguments with its own name first and returns the exit status.
int infoCommand(const QStringList& arguments);
int portsCommand(const QStringList& arguments);
int updateCommand(const QStringList& arguments);
int stationCommand(const QStringList& arguments);
int logCommand(const QStringList& arguments);

// The station window, which the program hands to the station command when it
// has a display: it runs the station over the checked image with the open log
// and returns the exit status.
using StationWindow = std::function<int(const MemoryImage&, ImageIdentity, StationConfig, AttemptLog&)>;
void setStationWindow(StationWindow window);

} // namespace rqv5::cli
