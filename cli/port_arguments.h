#pragma once

#include "link/radio_update.h"
#include "words/said.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace rqv5::cli {

// The PORT arguments of the commands that open radios' ports.

// The ports named (device paths, or COM1..COM16 resolved to their devices
// now), then with `all` every USB and ACM adapter's; each device once. Nothing,
// or why an argument names no port or names one twice.
// `missingAllowed`: a device path that does not exist yet is taken as it is.
std::optional<Said> collectPorts(const QStringList& named, bool all, QList<RadioPort>& ports,
                                 bool missingAllowed = false);

// The PORT argument's help: "A device path or COM1..COM16.".
QString portArgumentHelp();

// Every port must be a serial device before any of them is opened: a
// directory or /dev/null would only end as "Error" after the others started.
// Nothing, or which port is none.
std::optional<Said> checkSerialDevices(const QList<RadioPort>& ports);

} // namespace rqv5::cli
