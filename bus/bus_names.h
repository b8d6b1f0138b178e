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

// The errors the station answers a bad call with; a call that gets one
// changed nothing.
namespace error {
inline const QString InvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
inline const QString UnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
inline const QString UnknownProperty = QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty");
inline const QString UnknownObject = QStringLiteral("org.freedesktop.DBus.Error.UnknownObject");
inline const QString PropertyReadOnly = QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly");
inline const QString AccessDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
inline const QString NotAFile = QStringLiteral("io.github.rqv5flash.Error.NotAFile");
inline const QString TooLarge = QStringLiteral("io.github.rqv5flash.Error.TooLarge");
inline const QString TimedOut = QStringLiteral("io.github.rqv5flash.Error.TimedOut");
inline const QString NotAnImage = QStringLiteral("io.github.rqv5flash.Error.NotAnImage");
inline const QString Busy = QStringLiteral("io.github.rqv5flash.Error.Busy");
} // namespace error

// Where cable `index` is published: /io/github/rqv5flash/Station/cable0, ...
QString cablePath(int index);
// The cable's index in a path cablePath() made; -1 for any other path.
int cableIndexOf(const QString& path);

} // namespace rqv5::bus
