#include "station_words.h"

#include "cable_words.h"

#include <QCoreApplication>
#include <QStringList>

namespace rqv5 {

namespace {

// A text marked for lupdate, in the viewer's language.
QString translate(const char* context, const char* source) {
    return QCoreApplication::translate(context, source);
}

QString secondsText(int ms) {
    return ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(ms / 1000.0, 'f', 1);
}

} // namespace

QString stoppingText(int running) {
    if (running == 0)
        return translate("station", "rqv5flash: stopping\n");
    if (running == 1)
        return translate("station",
                         "rqv5flash: stopping: 1 update still running; Ctrl-C again abandons it\n");
    return translate("station", "rqv5flash: stopping: %1 updates still running; Ctrl-C again abandons them\n")
        .arg(running);
}

QString signalStoppingText(StopSignal signal, int running) {
    if (signal == StopSignal::Interrupt)
        return stoppingText(running);
    const bool hangUp = signal == StopSignal::HangUp;
    if (running == 0)
        return hangUp ? translate("station", "rqv5flash: the terminal closed (SIGHUP): stopping\n")
                      : translate("station", "rqv5flash: SIGTERM: stopping\n");
    if (running == 1)
        return hangUp
                   ? translate("station", "rqv5flash: the terminal closed (SIGHUP): no new radio starts; "
                                          "1 update still running runs to the end\n")
                   : translate("station", "rqv5flash: SIGTERM: no new radio starts; 1 update still running "
                                          "runs to the end\n");
    return (hangUp ? translate("station", "rqv5flash: the terminal closed (SIGHUP): no new radio starts; "
                                          "%1 updates still running run to the end\n")
                   : translate("station", "rqv5flash: SIGTERM: no new radio starts; %1 updates still running "
                                          "run to the end\n"))
        .arg(running);
}

QString graceBegunText(int running, int held, int graceMs) {
    const QString grace = secondsText(graceMs);
    if (running == 1)
        return translate("station", "rqv5flash: SIGTERM: no new radio starts; 1 update still running may "
                                    "take up to %1 s more to end, then it is abandoned\n")
            .arg(grace);
    if (running > 1)
        return translate("station", "rqv5flash: SIGTERM: no new radio starts; %1 updates still running may "
                                    "take up to %2 s more to end, then they are abandoned\n")
            .arg(running)
            .arg(grace);
    if (held == 1)
        return translate("station", "rqv5flash: SIGTERM: no new radio starts; the log is given up to %1 s "
                                    "more to take the record it could not write\n")
            .arg(grace);
    return translate("station", "rqv5flash: SIGTERM: no new radio starts; the log is given up to %1 s "
                                "more to take the %2 records it could not write\n")
        .arg(grace)
        .arg(held);
}

QString abandoningText(int running) {
    return running == 1
               ? translate("station", "rqv5flash: interrupted; abandoning the update at the next wait\n")
               : translate("station", "rqv5flash: interrupted; abandoning %1 updates at the next wait\n")
                     .arg(running);
}

QString graceOverText(int running, int held, int graceMs) {
    const QString grace = secondsText(graceMs);
    if (running == 0)
        return held == 1
                   ? translate("station", "rqv5flash: SIGTERM's grace time (%1 s) is over; the log still "
                                          "takes no record: leaving without the record it could not "
                                          "write\n")
                         .arg(grace)
                   : translate("station", "rqv5flash: SIGTERM's grace time (%1 s) is over; the log still "
                                          "takes no record: leaving without the %2 records it could not "
                                          "write\n")
                         .arg(grace)
                         .arg(held);
    return running == 1
               ? translate("station", "rqv5flash: SIGTERM's grace time (%1 s) is over; abandoning the "
                                      "update at the next wait\n")
                     .arg(grace)
               : translate("station", "rqv5flash: SIGTERM's grace time (%1 s) is over; abandoning %2 "
                                      "updates at the next wait\n")
                     .arg(grace)
                     .arg(running);
}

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

QString logFailedText(const QString& logPath, const QString& error, int running) {
    if (running > 0)
        return translate(
                   "station",
                   "rqv5flash: the log %1 could not be written (%2); no new radio is started until it "
                   "takes records again, the updates in progress run to their end; the station keeps what "
                   "it could not write and tries every few seconds\n")
            .arg(logPath, error);
    return translate("station",
                     "rqv5flash: the log %1 could not be written (%2); no new radio is started until it "
                     "takes records again; the station keeps what it could not write and tries every few "
                     "seconds\n")
        .arg(logPath, error);
}

QString logRecoveredText(const QString& logPath) {
    return translate("station",
                     "rqv5flash: the log %1 takes records again; what was held is written, and radios "
                     "start again\n")
        .arg(logPath);
}

QString portNotThereYetText(const QString& port) {
    return translate("station",
                     "rqv5flash: %1: not there yet; its cable is shown unplugged until it appears\n")
        .arg(port);
}

QString stoppedWithoutFirmwareText(const QStringList& names) {
    if (names.isEmpty())
        return {};
    if (names.size() == 1)
        return translate("update",
                         "rqv5flash: %1 was stopped during the erase or the write and has no working "
                         "firmware; update it again.\n")
            .arg(names.first());
    return translate("update", "rqv5flash: %1 were stopped during the erase or the write and have no working "
                               "firmware; update them again.\n")
        .arg(names.join(QStringLiteral(", ")));
}

QString busUnreachableText(const QString& error) {
    return translate("station", "the bus cannot be reached, so no view can attach: %1").arg(error);
}

QString notOnBusText(const QString& error) {
    return translate("station", "the station is not on the bus, so no view can attach: %1").arg(error);
}

QString followRotatedText() {
    return translate("log_follow", "the log goes on in a new file (rotated)");
}

QString followRunStartedText(const QString& command, const QString& station, const QString& operatorName) {
    //: %1 is the command (update, station), %2 the station's name
    return translate("log_follow", "%1 started on %2 (operator %3)").arg(command, station, operatorName);
}

QString followRunEndedText(const QString& how) {
    //: %1 is how the run ended, as the log records it
    return translate("log_follow", "stopped (%1)").arg(how);
}

namespace {

// "2 of another region, 1 not an RQ-V5", as the summary line or the page
// (`onPage`) names the causes.
QString refusedCauses(int otherRegion, int notARadio, bool onPage) {
    QStringList causes;
    if (otherRegion > 0)
        causes.append((onPage ? translate("log_html", "%1 of another region")
                              : translate("log", "%1 of another region"))
                          .arg(otherRegion));
    if (notARadio > 0)
        causes.append((onPage ? translate("log_html", "%1 that answered as no RQ-V5 does")
                              : translate("log", "%1 not an RQ-V5"))
                          .arg(notARadio));
    return causes.join(translate("log", ", "));
}

} // namespace

QString refusedClause(int otherRegion, int notARadio) {
    const int refused = otherRegion + notARadio;
    if (refused == 0)
        return {};
    const QString causes = refusedCauses(otherRegion, notARadio, false);
    if (refused == 1)
        return translate("log", "; %1 radio not updated: %2").arg(refused).arg(causes);
    return translate("log", "; %1 radios not updated: %2").arg(refused).arg(causes);
}

QString refusedPageText(int otherRegion, int notARadio) {
    if (otherRegion + notARadio == 0)
        return {};
    return translate("log_html", "Radios not updated: %1.").arg(refusedCauses(otherRegion, notARadio, true));
}

QString holdBannerText(StationHold hold, int heldRecords) {
    switch (hold) {
    case StationHold::None:
        return {};
    case StationHold::Paused:
        return QCoreApplication::translate("station_window",
                                           "Paused: no new radio starts; press Resume (Alt+P)");
    case StationHold::WaitingForLog: {
        QString wait = logWaitText(heldRecords);
        if (!wait.isEmpty())
            wait[0] = wait[0].toUpper();
        return QCoreApplication::translate("station_window", "%1; no new radio starts").arg(wait);
    }
    case StationHold::Stopping:
        break;
    }
    return QCoreApplication::translate("station_window", "Stopping: no new radio starts");
}

QString stationGoneBanner() {
    return QCoreApplication::translate("station_window",
                                       "The station has stopped; waiting for it to start again");
}

QString logFailedNotice(const QString& error) {
    return QCoreApplication::translate("station_window",
                                       "The log could not be written (%1): no new radio is started until it "
                                       "takes records again; what it could not take is kept.")
        .arg(error);
}

QString logRecoveredNotice() {
    return QCoreApplication::translate("station_window",
                                       "The log takes records again: what was kept is written, and radios "
                                       "start again.");
}

QString fileRefusedText(const QString& fileName, const QString& why) {
    return QCoreApplication::translate("station_window", "%1 was refused: %2").arg(fileName, why);
}

QString imageBusyText() {
    return QCoreApplication::translate(
        "station_window", "A radio began updating: choose the file again once no radio is updating.");
}

QString firmwareRefusedTitle() {
    return QCoreApplication::translate("station_window", "Firmware refused");
}

QString firmwareNotChangedTitle() {
    return QCoreApplication::translate("station_window", "Firmware not changed");
}

QString attachedStationText(const QString& version, const QString& imageLabel, const QString& logPath) {
    return QCoreApplication::translate("station_attach",
                                       "rqv5flash: showing the station running on the bus (version %1, image "
                                       "%2, log %3); 'p' and Enter pause or resume it\n")
        .arg(version, imageLabel, logPath);
}

QString stationGoneText() {
    return QCoreApplication::translate("station_attach",
                                       "rqv5flash: the station has stopped; waiting for it to start again\n");
}

QString pauseRefusedText(const QString& user) {
    return QCoreApplication::translate(
               "station_attach",
               "rqv5flash: only root and the members of the group rqv5flash may pause the station; ask an "
               "administrator to add you (sudo adduser %1 rqv5flash), then log in again\n")
        .arg(user);
}

QString notPermittedText(GuardedCall call, const QString& user) {
    if (call == GuardedCall::Pause)
        return QCoreApplication::translate(
                   "station_window",
                   "Only root and the members of the group rqv5flash may pause the station. Ask an "
                   "administrator to add you (sudo adduser %1 rqv5flash), then log in again.")
            .arg(user);
    return QCoreApplication::translate(
               "station_window",
               "Only root and the members of the group rqv5flash may change the station's firmware. Ask an "
               "administrator to add you (sudo adduser %1 rqv5flash), then log in again.")
        .arg(user);
}

QString notPausedTitle() {
    return QCoreApplication::translate("station_window", "Not paused");
}

QString writeProgressLine(const QString& port, int percent, const QString& clock) {
    //: a progress line: the port, how much of the write is done, the time so far
    return QCoreApplication::translate("update", "%1: write %2 % (%3)\n").arg(port).arg(percent).arg(clock);
}

QString updateInterruptedText() {
    return QCoreApplication::translate("update",
                                       "rqv5flash: interrupted; stopping every radio at its next wait\n");
}

QString radiosCompletedText(int completed, int count, bool interrupted) {
    return interrupted ? QCoreApplication::translate("update", "%1 of %n radios completed; interrupted.\n",
                                                     nullptr, count)
                             .arg(completed)
                       : QCoreApplication::translate("update", "%1 of %n radios completed.\n", nullptr, count)
                             .arg(completed);
}

QString lackedEndText(const QString& logPath, const QString& cable, const QString& device,
                      const QString& began, const QString& ended, const QString& diagnosis) {
    //: %5 is how the update ended, %6 what it saw; both as the log records them
    return QCoreApplication::translate(
               "run_record", "rqv5flash: the log %1 lacks the end of the update on %2 (%3) begun at %4: %5 "
                             "%6\n")
               .arg(logPath, cable, device, began, ended, diagnosis)
               .trimmed() +
           QLatin1Char('\n');
}

} // namespace rqv5
