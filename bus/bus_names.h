#pragma once

#include <QString>

// The station's names on D-Bus. The interfaces carry their version in their
// name: a change a client would notice gets a new interface (Station2), the
// old one is kept beside it while clients move.
namespace rqv5::bus {

inline const QString ServiceName = QStringLiteral("io.github.rqv5flash.Station");
inline const QString StationPath = QStringLiteral("/io/github/rqv5flash/Station");
inline const QString StationInterface = QStringLiteral("io.github.rqv5flash.Station1");
inline const QString CableInterface = QStringLiteral("io.github.rqv5flash.Cable1");
inline const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
inline const QString ObjectManagerInterface = QStringLiteral("org.freedesktop.DBus.ObjectManager");

// The errors a call to the station is answered with: those the station
// refuses a bad call with (a call refused changed nothing) and AccessDenied,
// the bus's own when its policy keeps the caller out. Each has one name on
// the bus; busErrorName() and busErrorFromName() are the one table between
// the two. A view decides what to show by a switch over these without a
// default, so that an error added here is decided wherever it is shown.
enum class BusError {
    InvalidArgs,
    UnknownMethod,
    UnknownProperty,
    UnknownObject,
    PropertyReadOnly,
    AccessDenied,
    NotAFile,
    TooLarge,
    TimedOut,
    NotAnImage,
    Busy,
    // A name not among the above: the bus's own (no reply, the station gone,
    // ...) or a newer station's. Last: it has no name of its own.
    Other,
};

// The error's name on the bus; empty for Other.
QString busErrorName(BusError error);
// The error a name stands for; Other for any name not in the table.
BusError busErrorFromName(const QString& name);

// Where cable `index` is published: /io/github/rqv5flash/Station/cable0, ...
QString cablePath(int index);
// The cable's index in a path cablePath() made; -1 for any other path.
int cableIndexOf(const QString& path);

} // namespace rqv5::bus
