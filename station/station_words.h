#pragma once

#include <QString>
#include <QStringList>

namespace rqv5 {

// The station's words about itself rather than about one cable: how it stops,
// what its log does to it, and the radios a report counts as not updated.
// Whoever decides passes codes and figures; the words are made here, in the
// viewer's language, each line ending in a newline.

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

} // namespace rqv5
