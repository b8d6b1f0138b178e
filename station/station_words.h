#pragma once

#include "cable_view.h"
#include "station.h"

#include <QString>
#include <QStringList>

namespace rqv5 {

// The station's words about itself rather than about one cable (those are in
// cable_words.h): why no new radio starts, how it stops, what its log does to
// it, its totals, its cables as a whole, and the radios a report counts as not
// updated. Whoever decides passes codes and figures; the words are made here,
// in the viewer's language, each line ending in a newline. Every sentence is in
// the translation context "station_words".

// Which signal asked the station to stop.
enum class StopSignal { Interrupt, HangUp, Terminate };

// Ctrl-C: "rqv5flash: stopping: 1 update still running; Ctrl-C again abandons it".
QString stoppingText(int running);
// SIGHUP, or SIGTERM with nothing to wait for but the updates under way: no
// new radio, and what still runs to its end.
QString signalStoppingText(StopSignal signal, int running);
// SIGTERM with updates running or records the log holds: how long the grace
// (`graceMs`) gives them.
QString graceBegunText(int running, int held, int graceMs);
// A second Ctrl-C with updates running: they are abandoned at their next wait.
QString abandoningText(int running);
// SIGTERM's grace is over: the updates abandoned, or the records left unwritten.
QString graceOverText(int running, int held, int graceMs);
// The same as a service manager's status note, in English as systemd shows it
// to whoever asks: "the stop's grace time (75 s) ran out: 2 updates abandoned".
QString graceRanOutStatus(int running, int held, int graceMs);

// The log stopped taking records (a full disk): what the station does now.
QString logFailedText(const QString& logPath, const QString& error, int running);
QString logRecoveredText(const QString& logPath);

// A PORT named on the command line whose device is not there yet: its cable
// is shown unplugged until it appears.
QString portNotThereYetText(const QString& port);
// The radios (by their port's names) a stop cut short during the erase or the
// write, which are left without working firmware; empty for none.
QString stoppedWithoutFirmwareText(const QStringList& names);

// Why no view can attach to the station: the bus it was asked for cannot be
// reached, or the station could not publish itself on it; `error` is the
// bus's own words.
QString busUnreachableText(const QString& error);
QString notOnBusText(const QString& error);

// A run's records in `log --follow`, after the time: the log went on in a new
// file, a run began (`command` on `station` by `operatorName`), a run ended
// (`how`, as the log records it).
QString followRotatedText();
QString followRunStartedText(const QString& command, const QString& station, const QString& operatorName);
QString followRunEndedText(const QString& how);

// The radios a report counts as not updated, by their cause: a radio of
// another region, or an answer no RQ-V5 gives. The clause of a summary line
// ("; 3 radios not updated: 2 of another region, 1 not an RQ-V5"; empty for
// none) and the page's sentence ("Radios not updated: ...").
QString refusedClause(int otherRegion, int notARadio);
QString refusedPageText(int otherRegion, int notARadio);

// Why no new radio starts: "paused", "stopping", "waiting for the log"; empty
// for none.
QString holdWord(StationHold hold);

// The station waits for the log: "waiting for the log", with the records it
// holds said when there are any.
QString logWaitText(int heldRecords);
// The hold as a part of a line: "paused: no new radio", the log's wait with
// its held records; empty for none.
QString holdText(StationHold hold, int heldRecords);
// The station holds as a cable's state word and a line's part says it:
// "paused: no new radio", "waiting for the log: no new radio".
QString noNewRadioText(StationHold hold);

// The cables an abandoned update left without working firmware, named, and
// what to do: "left without working firmware: A3 — put it back on to update
// it"; empty for none.
QString withoutFirmwareText(const QStringList& cables);

// What the terminal shows for no cable yet, in the live block and as the
// plain stream's first line.
QString noCableYetText();
QString noCableYetLine();
// The last line of a block too tall for the terminal: "... and 3 more cables".
QString moreCablesText(int more);

// Why closing the window now is asked first, naming the cables being updated.
QString closeWhileUpdatingText(const QStringList& cables);
// An update the log holds as begun and never ended, found as the program
// starts: on `cable` (`device`) at `time`, still running in another run of the
// program or left unfinished; then that its end is now logged.
QString unfinishedFoundText(const QString& cable, const QString& device, const QString& time,
                            bool stillRunning);
QString unfinishedLoggedText();

// The station's totals, as each front lays them out: the window's line
// ("Passed 12   Failed 1   Yield 92 %   40.0 radios/hour"), the terminal's
// parts ("passed 12", "failed 1", "yield 92 %"; the rate on its own, "40.0
// radios/h") and the service's status ("2 updating, 12 completed, 1 failed,
// 4 cables", in English as systemd shows it to whoever asks).
QString windowTotalsText(const StationTotals& totals);
// Radios passed and failed, as a cable's tile and a bench on the site count
// them: "passed 3 · failed 1".
QString countsText(int passed, int failed);
// The window's line for totals counted over `elapsedMs`, as a view over the
// bus has them (the station's clock is not its own).
QString windowTotalsText(const StationTotals& totals, qint64 elapsedMs);
QStringList totalsLineParts(const StationTotals& totals);
QString perHourPart(const StationTotals& totals);
QString serviceTotalsText(const StationTotals& totals, int updating, int cables);

// The rate part for totals counted over `elapsedMs`, as a view over the bus
// has them (the station's clock is not its own).
QString perHourPart(const StationTotals& totals, qint64 elapsedMs);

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

// A terminal showing a station that runs elsewhere: what it shows and that
// "p" and Enter pause or resume it; that the station went away and the view
// waits for it; and a pause the station's bus refused, with who may pause it
// (root and the group rqv5flash) and how `user` is let in.
QString attachedStationText(const QString& version, const QString& imageLabel, const QString& logPath);
QString stationGoneText();
QString pauseRefusedText(const QString& user);

// What the bus's policy does not let this user ask of a station run by
// another (the service): who may, and how `user` is let in.
enum class GuardedCall { Pause, SwapImage };
QString notPermittedText(GuardedCall call, const QString& user);
QString notPausedTitle();

// The `update` command's own run over its ports: a write's progress line
// ("/dev/ttyUSB0: write 40 % (0:12)"), the interruption, and what the run came
// to ("3 of 4 radios completed.").
QString writeProgressLine(const QString& port, int percent, const QString& clock);
QString updateInterruptedText();
QString radiosCompletedText(int completed, int count, bool interrupted);

// An update of an earlier run whose end the log lacks (its program died), said
// as the station starts: the log, the cable and its device, when the update
// began, how it ended and what it saw (both as the log records them).
QString lackedEndText(const QString& logPath, const QString& cable, const QString& device,
                      const QString& began, const QString& ended, const QString& diagnosis);

} // namespace rqv5
