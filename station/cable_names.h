#pragma once

#include <QString>
#include <QStringList>

namespace rqv5 {

// The names a station shows its cables by, one for each of `names` (as the
// station names its cables: a device or link as given, "PORT (USB 1.4.2)", or
// an adapter's socket), made from all of them together so that the names
// differ where the cables differ:
//   - a cable on a USB socket is its socket, "USB 1.4.2", also when it was
//     given by its /dev/serial/by-path link;
//   - a cable given by its /dev/serial/by-id link is its adapter's serial
//     number; among several such, what they all share at the head and at the
//     tail is dropped, never the part that tells two apart;
//   - anything else is the last part of its path ("pts/4" for a number alone).
QStringList cableShortNames(const QStringList& names);

// A cable as the station names it: its name, and its socket shown short
// ("USB 1.4.2") where the system told it.
struct CableNaming {
    QString name;
    QString socketName;
};
// The same, for cables whose socket is known as a fact rather than read out
// of their names: a cable with a socket is its socket.
QStringList cableShortNames(const QList<CableNaming>& cables);

} // namespace rqv5
