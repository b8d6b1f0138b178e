/*
 * Builds every text the station shows: terminal lines that end in a line break, window banners,
 * notices, titles, and totals lines. Nearly every text goes through translate() under the context
 * "station_words". A count picks the wording, either by branches written out for 1 and for more,
 * or by the %n form for translate() to pluralise. A few texts skip translate() and pick their
 * plural words by hand. The hold texts are layered: holdBannerText(), holdText() and
 * noNewRadioText() build on holdWord() and logWaitText(), so one hold reads alike on each front.
 */
#include "station_words.h"

#include "cable_words.h"
#include "words/translate.h"

#include <QStringList>

namespace rqv5 {

namespace {

// Whole seconds print with no decimals and others with one: 30000 gives "30", 2500 gives "2.5".
QString secondsText(int ms) {
    return ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(ms / 1000.0, 'f', 1);
}

} // namespace

// No update left means there is nothing to abandon, so only the running forms offer Ctrl-C again.
QString stoppingText(int running) {
    if (running == 0)
        return translate("station_words", "rqv5flash: stopping\n");
    if (running == 1)
        return translate("station_words",
                         "rqv5flash: stopping: 1 update still running; Ctrl-C again abandons it\n");
    return translate("station_words",
                     "rqv5flash: stopping: %1 updates still running; Ctrl-C again abandons them\n")
        .arg(running);
}

// Ctrl-C uses the same wording as stoppingText(). SIGHUP and SIGTERM never offer a second signal;
// their running updates are only said to run to the end.
QString signalStoppingText(StopSignal signal, int running) {
    if (signal == StopSignal::Interrupt)
        return stoppingText(running);
    // Every signal that is neither Interrupt nor HangUp takes the SIGTERM wording.
    const bool hangUp = signal == StopSignal::HangUp;
    if (running == 0)
        return hangUp ? translate("station_words", "rqv5flash: the terminal closed (SIGHUP): stopping\n")
                      : translate("station_words", "rqv5flash: SIGTERM: stopping\n");
    if (running == 1)
        return hangUp ? translate("station_words",
                                  "rqv5flash: the terminal closed (SIGHUP): no new radio starts; "
                                  "1 update still running runs to the end\n")
                      : translate("station_words",
                                  "rqv5flash: SIGTERM: no new radio starts; 1 update still running "
                                  "runs to the end\n");
    return (hangUp
                ? translate("station_words", "rqv5flash: the terminal closed (SIGHUP): no new radio starts; "
                                             "%1 updates still running run to the end\n")
                : translate("station_words",
                            "rqv5flash: SIGTERM: no new radio starts; %1 updates still running "
                            "run to the end\n"))
        .arg(running);
}

// Running updates come first: held records are named only when no update runs. For example,
// running 2 and graceMs 30000 give "2 updates still running may take up to 30 s more to end, then
// they are abandoned".
QString graceBegunText(int running, int held, int graceMs) {
    const QString grace = secondsText(graceMs);
    if (running == 1)
        return translate("station_words",
                         "rqv5flash: SIGTERM: no new radio starts; 1 update still running may "
                         "take up to %1 s more to end, then it is abandoned\n")
            .arg(grace);
    if (running > 1)
        return translate("station_words",
                         "rqv5flash: SIGTERM: no new radio starts; %1 updates still running may "
                         "take up to %2 s more to end, then they are abandoned\n")
            .arg(running)
            .arg(grace);
    // With nothing running, exactly one held record takes the singular; any other count takes the
    // plural form, which names the count.
    if (held == 1)
        return translate("station_words",
                         "rqv5flash: SIGTERM: no new radio starts; the log is given up to %1 s "
                         "more to take the record it could not write\n")
            .arg(grace);
    return translate("station_words", "rqv5flash: SIGTERM: no new radio starts; the log is given up to %1 s "
                                      "more to take the %2 records it could not write\n")
        .arg(grace)
        .arg(held);
}

// Only exactly one update takes the singular; any other count names the number.
QString abandoningText(int running) {
    return running == 1 ? translate("station_words",
                                    "rqv5flash: interrupted; abandoning the update at the next wait\n")
                        : translate("station_words",
                                    "rqv5flash: interrupted; abandoning %1 updates at the next wait\n")
                              .arg(running);
}

// With no update running, the grace time was spent waiting for the log, so the text names the held
// records. Otherwise it names the updates to abandon, and `held` goes unused.
QString graceOverText(int running, int held, int graceMs) {
    const QString grace = secondsText(graceMs);
    if (running == 0)
        return held == 1 ? translate("station_words",
                                     "rqv5flash: SIGTERM's grace time (%1 s) is over; the log still "
                                     "takes no record: leaving without the record it could not "
                                     "write\n")
                               .arg(grace)
                         : translate("station_words",
                                     "rqv5flash: SIGTERM's grace time (%1 s) is over; the log still "
                                     "takes no record: leaving without the %2 records it could not "
                                     "write\n")
                               .arg(grace)
                               .arg(held);
    return running == 1
               ? translate("station_words", "rqv5flash: SIGTERM's grace time (%1 s) is over; abandoning the "
                                            "update at the next wait\n")
                     .arg(grace)
               : translate("station_words", "rqv5flash: SIGTERM's grace time (%1 s) is over; abandoning %2 "
                                            "updates at the next wait\n")
                     .arg(grace)
                     .arg(running);
}

// A status line kept untranslated, with plurals picked by hand. For example, running 0, held 3 and
// graceMs 10000 give "the stop's grace time (10 s) ran out: 3 records the log could not take given
// up".
QString graceRanOutStatus(int running, int held, int graceMs) {
    const QString given = running > 0
                              ? QStringLiteral("%1 %2 abandoned")
                                    .arg(running)
                                    .arg(running == 1 ? QStringLiteral("update") : QStringLiteral("updates"))
                              : QStringLiteral("%1 %2 the log could not take given up")
                                    .arg(held)
                                    .arg(held == 1 ? QStringLiteral("record") : QStringLiteral("records"));
    return QStringLiteral("the stop's grace time (%1 s) ran out: %2").arg(secondsText(graceMs), given);
}

// While updates run, the text adds that they go on to their end; no new radio starts either way.
QString logFailedText(const QString& logPath, const QString& error, int running) {
    if (running > 0)
        return translate(
                   "station_words",
                   "rqv5flash: the log %1 could not be written (%2); no new radio is started until it "
                   "takes records again, the updates in progress run to their end; the station keeps what "
                   "it could not write and tries every few seconds\n")
            .arg(logPath, error);
    return translate("station_words",
                     "rqv5flash: the log %1 could not be written (%2); no new radio is started until it "
                     "takes records again; the station keeps what it could not write and tries every few "
                     "seconds\n")
        .arg(logPath, error);
}

QString logRecoveredText(const QString& logPath) {
    return translate("station_words",
                     "rqv5flash: the log %1 takes records again; what was held is written, and radios "
                     "start again\n")
        .arg(logPath);
}

QString portNotThereYetText(const QString& port) {
    return translate("station_words",
                     "rqv5flash: %1: not there yet; its cable is shown unplugged until it appears\n")
        .arg(port);
}

// No names give an empty string. One name takes the singular wording; several are joined with ", "
// and take the plural.
QString stoppedWithoutFirmwareText(const QStringList& names) {
    if (names.isEmpty())
        return {};
    if (names.size() == 1)
        return translate("station_words",
                         "rqv5flash: %1 was stopped during the erase or the write and has no working "
                         "firmware; update it again.\n")
            .arg(names.first());
    return translate("station_words",
                     "rqv5flash: %1 were stopped during the erase or the write and have no working "
                     "firmware; update them again.\n")
        .arg(names.join(QStringLiteral(", ")));
}

QString busUnreachableText(const QString& error) {
    return translate("station_words", "the bus cannot be reached, so no view can attach: %1").arg(error);
}

QString notOnBusText(const QString& error) {
    return translate("station_words", "the station is not on the bus, so no view can attach: %1").arg(error);
}

QString followRotatedText() {
    return translate("station_words", "the log goes on in a new file (rotated)");
}

QString followRunStartedText(const QString& command, const QString& station, const QString& operatorName) {
    //: %1 is the command (update, station), %2 the station's name
    return translate("station_words", "%1 started on %2 (operator %3)").arg(command, station, operatorName);
}

QString followRunEndedText(const QString& how) {
    //: %1 is how the run ended, as the log records it
    return translate("station_words", "stopped (%1)").arg(how);
}

namespace {

// "2 of another region, 1 not an RQ-V5", as the summary line or the page
// (`onPage`) names the causes.
QString refusedCauses(int otherRegion, int notARadio, bool onPage) {
    // Each cause with a count of 0 is left out, and the rest are joined with a translated
    // separator. For example, (2, 1, false) gives "2 of another region, 1 not an RQ-V5". `onPage`
    // picks the longer wording for a radio that answered as no RQ-V5 does.
    QStringList causes;
    if (otherRegion > 0)
        causes.append((onPage ? translate("station_words", "%1 of another region")
                              : translate("station_words", "%1 of another region"))
                          .arg(otherRegion));
    if (notARadio > 0)
        causes.append((onPage ? translate("station_words", "%1 that answered as no RQ-V5 does")
                              : translate("station_words", "%1 not an RQ-V5"))
                          .arg(notARadio));
    return causes.join(translate("station_words", ", "));
}

} // namespace

// Begins with "; " so it can be appended to a summary line, and is empty when nothing was refused.
// For example, (2, 1) gives "; 3 radios not updated: 2 of another region, 1 not an RQ-V5".
QString refusedClause(int otherRegion, int notARadio) {
    const int refused = otherRegion + notARadio;
    if (refused == 0)
        return {};
    const QString causes = refusedCauses(otherRegion, notARadio, false);
    if (refused == 1)
        return translate("station_words", "; %1 radio not updated: %2").arg(refused).arg(causes);
    return translate("station_words", "; %1 radios not updated: %2").arg(refused).arg(causes);
}

// The page's form of refusedClause(): a sentence of its own that ends in a full stop, empty when
// nothing was refused.
QString refusedPageText(int otherRegion, int notARadio) {
    if (otherRegion + notARadio == 0)
        return {};
    return translate("station_words", "Radios not updated: %1.")
        .arg(refusedCauses(otherRegion, notARadio, true));
}

// None gives an empty banner. Stopping breaks out of the switch to the final return, which any
// value the switch does not list also reaches.
QString holdBannerText(StationHold hold, int heldRecords) {
    switch (hold) {
    case StationHold::None:
        return {};
    case StationHold::Paused:
        return translate("station_words", "Paused: no new radio starts; press Resume (Alt+P)");
    case StationHold::WaitingForLog: {
        QString wait = logWaitText(heldRecords);
        // Raises the first letter for a banner's start: "waiting for the log: 2 records held"
        // becomes "Waiting for the log: 2 records held; no new radio starts". The check keeps
        // wait[0] from indexing an empty string.
        if (!wait.isEmpty())
            wait[0] = wait[0].toUpper();
        return translate("station_words", "%1; no new radio starts").arg(wait);
    }
    case StationHold::Stopping:
        break;
    }
    return translate("station_words", "Stopping: no new radio starts");
}

QString stationGoneBanner() {
    return translate("station_words", "The station has stopped; waiting for it to start again");
}

QString logFailedNotice(const QString& error) {
    return translate("station_words", "The log could not be written (%1): no new radio is started until it "
                                      "takes records again; what it could not take is kept.")
        .arg(error);
}

QString logRecoveredNotice() {
    return translate("station_words", "The log takes records again: what was kept is written, and radios "
                                      "start again.");
}

QString fileRefusedText(const QString& fileName, const QString& why) {
    return translate("station_words", "%1 was refused: %2").arg(fileName, why);
}

QString imageBusyText() {
    return translate("station_words",
                     "A radio began updating: choose the file again once no radio is updating.");
}

QString firmwareRefusedTitle() {
    return translate("station_words", "Firmware refused");
}

QString firmwareNotChangedTitle() {
    return translate("station_words", "Firmware not changed");
}

QString attachedStationText(const QString& version, const QString& imageLabel, const QString& logPath) {
    return translate("station_words", "rqv5flash: showing the station running on the bus (version %1, image "
                                      "%2, log %3); 'p' and Enter pause or resume it\n")
        .arg(version, imageLabel, logPath);
}

QString stationGoneText() {
    return translate("station_words", "rqv5flash: the station has stopped; waiting for it to start again\n");
}

QString pauseRefusedText(const QString& user) {
    return translate(
               "station_words",
               "rqv5flash: only root and the members of the group rqv5flash may pause the station; ask an "
               "administrator to add you (sudo adduser %1 rqv5flash), then log in again\n")
        .arg(user);
}

// Pause gets the pause wording; every other guarded call gets the firmware wording.
QString notPermittedText(GuardedCall call, const QString& user) {
    if (call == GuardedCall::Pause)
        return translate("station_words",
                         "Only root and the members of the group rqv5flash may pause the station. Ask an "
                         "administrator to add you (sudo adduser %1 rqv5flash), then log in again.")
            .arg(user);
    return translate(
               "station_words",
               "Only root and the members of the group rqv5flash may change the station's firmware. Ask an "
               "administrator to add you (sudo adduser %1 rqv5flash), then log in again.")
        .arg(user);
}

QString notPausedTitle() {
    return translate("station_words", "Not paused");
}

// The "%2 %" prints the percent value followed by a literal percent sign, for example "ttyUSB0:
// write 40 % (0:12)".
QString writeProgressLine(const QString& port, int percent, const QString& clock) {
    //: a progress line: the port, how much of the write is done, the time so far
    return translate("station_words", "%1: write %2 % (%3)\n").arg(port).arg(percent).arg(clock);
}

QString updateInterruptedText() {
    return translate("station_words", "rqv5flash: interrupted; stopping every radio at its next wait\n");
}

// `count` drives the %n plural and `completed` fills %1: (3, 4, false) gives "3 of 4 radios
// completed."
QString radiosCompletedText(int completed, int count, bool interrupted) {
    return interrupted
               ? translate("station_words", "%1 of %n radios completed; interrupted.\n", nullptr, count)
                     .arg(completed)
               : translate("station_words", "%1 of %n radios completed.\n", nullptr, count).arg(completed);
}

// trimmed() strips the translated text's trailing line break, plus the space left before it when
// the diagnosis is empty. Exactly one line break is then added back, so "%5 %6\n" with an empty %6
// ends "%5\n".
QString lackedEndText(const QString& logPath, const QString& cable, const QString& device,
                      const QString& began, const QString& ended, const QString& diagnosis) {
    //: %5 is how the update ended, %6 what it saw; both as the log records them
    return translate("station_words",
                     "rqv5flash: the log %1 lacks the end of the update on %2 (%3) begun at %4: %5 "
                     "%6\n")
               .arg(logPath, cable, device, began, ended, diagnosis)
               .trimmed() +
           QLatin1Char('\n');
}

// None breaks out of the switch and gives an empty word, as does any unlisted value.
QString holdWord(StationHold hold) {
    switch (hold) {
    case StationHold::None:
        break;
    case StationHold::Paused:
        //: why no new radio starts
        return translate("station_words", "paused");
    case StationHold::Stopping:
        //: why no new radio starts
        return translate("station_words", "stopping");
    case StationHold::WaitingForLog:
        //: why no new radio starts: the log takes no record
        return translate("station_words", "waiting for the log");
    }
    return {};
}

QString logWaitText(int heldRecords) {
    if (heldRecords <= 0) // a start record failed: its radio was not updated, nothing is held
        return holdWord(StationHold::WaitingForLog);
    // Two held records, for example, read "waiting for the log: 2 records held".
    return heldRecords == 1
               ? translate("station_words", "waiting for the log: 1 record held")
               : translate("station_words", "waiting for the log: %1 records held").arg(heldRecords);
}

// A log hold shows how many records are held. Paused and Stopping both become "<word>: no new
// radio", for example "paused: no new radio".
QString holdText(StationHold hold, int heldRecords) {
    switch (hold) {
    case StationHold::None:
        return {};
    case StationHold::WaitingForLog:
        return logWaitText(heldRecords);
    case StationHold::Paused:
    case StationHold::Stopping:
        break;
    }
    return noNewRadioText(hold);
}

QString noNewRadioText(StationHold hold) {
    //: a cable's state word, and the station's hold in a line: %1 says why no new radio starts (paused,
    //: stopping, ...)
    return translate("station_words", "%1: no new radio").arg(holdWord(hold));
}

// One cable takes the singular wording; several are joined with ", " and asked to be put back on
// each.
QString withoutFirmwareText(const QStringList& cables) {
    if (cables.isEmpty())
        return {};
    //: the cable whose radio an abandoned update left without firmware
    return cables.size() == 1
               ? translate("station_words", "left without working firmware: %1 — put it back on to update it")
                     .arg(cables.first())
               //: the cables whose radios an abandoned update left without firmware
               : translate("station_words",
                           "left without working firmware: %1 — put each back on to update it")
                     .arg(cables.join(QStringLiteral(", ")));
}

QString noCableYetText() {
    return translate("station_words", "waiting for a USB or ACM serial adapter");
}

QString noCableYetLine() {
    return translate("station_words",
                     "waiting for a USB or ACM serial adapter; each is added as it is plugged in\n");
}

QString moreCablesText(int more) {
    return translate("station_words", "... and %n more cables", nullptr, more);
}

// An empty list gives the wording that names no cable. For three or more cables, all but the last
// are joined with ", " and the last follows "and", so ["A", "B", "C"] reads "A, B and C".
QString closeWhileUpdatingText(const QStringList& cables) {
    if (cables.isEmpty())
        return translate("station_words",
                         "Radios are being updated. If you close now, their updates stop and "
                         "those radios are left without working firmware until they are "
                         "updated again.");
    if (cables.size() == 1)
        return translate("station_words",
                         "A radio is being updated on %1. If you close now, their updates stop "
                         "and those radios are left without working firmware until they are "
                         "updated again.")
            .arg(cables.first());
    return translate("station_words",
                     "Radios are being updated on %1 and %2. If you close now, their updates "
                     "stop and those radios are left without working firmware until they are "
                     "updated again.")
        .arg(cables.mid(0, cables.size() - 1).join(QStringLiteral(", ")), cables.last());
}

// `stillRunning` picks between an update another run of the program still holds and one that never
// ended.
QString unfinishedFoundText(const QString& cable, const QString& device, const QString& time,
                            bool stillRunning) {
    if (stillRunning)
        return translate("station_words", "rqv5flash: the update on %1 (%2) begun at %3 is still running in "
                                          "another run of the program\n")
            .arg(cable, device, time);
    return translate("station_words", "rqv5flash: the update on %1 (%2) begun at %3 never ended; the radio "
                                      "may need updating again\n")
        .arg(cable, device, time);
}

QString unfinishedLoggedText() {
    return translate("station_words", "  its end is now logged: unfinished\n");
}

QString countsText(int passed, int failed) {
    return translate("station_words", "passed %1 \u00b7 failed %2").arg(passed).arg(failed);
}

namespace {

// "92 %", or "-" before the first radio.
QString yieldPercent(const StationTotals& totals) {
    // No radio yet gives "-". Otherwise the yield is rounded to a whole percent: 23 passed and 2
    // failed give 0.92, shown as "92 %".
    return totals.passed + totals.failed == 0 ? QStringLiteral("-")
                                              : QStringLiteral("%1 %").arg(qRound(100 * totals.yield()));
}

} // namespace

// A `since` that was never started counts as 0 ms elapsed, short of the ten minutes perHourShown()
// waits for, so the rate shows as a dash.
QString windowTotalsText(const StationTotals& totals) {
    return windowTotalsText(totals, totals.since.isValid() ? totals.since.elapsed() : 0);
}

QString windowTotalsText(const StationTotals& totals, qint64 elapsedMs) {
    const std::optional<double> perHour = totals.perHourShown(elapsedMs);
    // With no rate yet, an em dash stands in place of the number.
    return translate("station_words", "Passed %1   Failed %2   Yield %3   %4 radios/hour")
        .arg(totals.passed)
        .arg(totals.failed)
        .arg(yieldPercent(totals))
        .arg(perHour ? QString::number(*perHour, 'f', 1) : QStringLiteral("\u2014"));
}

// Only three parts, with the rate left out; perHourPart() makes the rate separately, so a line can
// add it or not.
QStringList totalsLineParts(const StationTotals& totals) {
    return {translate("station_words", "passed %1").arg(totals.passed),
            translate("station_words", "failed %1").arg(totals.failed),
            translate("station_words", "yield %1").arg(yieldPercent(totals))};
}

QString perHourPart(const StationTotals& totals) {
    // Uses the same rule as windowTotalsText(): an unstarted timer counts as 0 ms elapsed.
    return perHourPart(totals, totals.since.isValid() ? totals.since.elapsed() : 0);
}

QString perHourPart(const StationTotals& totals, qint64 elapsedMs) {
    const auto perHour = totals.perHourShown(elapsedMs);
    // The rate prints with one decimal, for example "12.4 radios/h"; before perHourShown() gives
    // one, it prints "— radios/h".
    return perHour ? translate("station_words", "%1 radios/h").arg(*perHour, 0, 'f', 1)
                   : translate("station_words", "— radios/h");
}

// An untranslated line, with the plural of "cable" picked by hand: (1, 10, 2, 4) gives "1
// updating, 10 completed, 2 failed, 4 cables".
QString serviceTotalsText(const StationTotals& totals, int updating, int cables) {
    return QStringLiteral("%1 updating, %2 completed, %3 failed, %4 %5")
        .arg(updating)
        .arg(totals.passed)
        .arg(totals.failed)
        .arg(cables)
        .arg(cables == 1 ? QStringLiteral("cable") : QStringLiteral("cables"));
}
} // namespace rqv5
