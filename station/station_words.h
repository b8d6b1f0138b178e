#pragma once

#include "cable_view.h"

#include <QString>

namespace rqv5 {

// The station as a whole in the viewer's language, as its window says it: why
// no new radio starts, what the log says of itself, and why another image or
// a pause was not taken. Each is a sentence; the window adds none of its own.

// The banner while no new radio starts: "Paused: no new radio starts; press
// Resume (Alt+P)", "Stopping: no new radio starts", the log's wait with the
// records it holds; empty for none.
QString holdBannerText(StationHold hold, int heldRecords);
// The banner while the station a window shows has gone away.
QString stationGoneBanner();

// The log could not be written (`error` in the system's words), and what the
// station does meanwhile; then that it takes records again.
QString logFailedNotice(const QString& error);
QString logRecoveredNotice();

// Another image the station did not take: its file `fileName` and why (a
// line of it, the system's words), or that a radio began updating meanwhile.
QString fileRefusedText(const QString& fileName, const QString& why);
QString imageBusyText();
// The titles of those messages: the file was not an image it takes, or it
// was one, but the station could not change it now or was not let to.
QString firmwareRefusedTitle();
QString firmwareNotChangedTitle();

// What the bus's policy does not let this user ask of a station run by
// another (the service): who may, and how `user` is let in.
enum class GuardedCall { Pause, SwapImage };
QString notPermittedText(GuardedCall call, const QString& user);
QString notPausedTitle();

} // namespace rqv5
