#include "station_words.h"

#include "cable_words.h"

#include <QCoreApplication>

namespace rqv5 {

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

} // namespace rqv5
