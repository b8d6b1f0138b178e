/*
 * Builds the station's one-line status and keeps a service manager told of it through
 * ServiceNotifier. The constructor connects the station's signals to tellStatus() only when the
 * manager is active. ready() sends READY=1 with the first status and starts the watchdog.
 * tellStatus() adds any note, sends STOPPING=1 once the station is finishing, and sends nothing
 * when the text is unchanged.
 */
#include "service_notify.h"

#include "cable_words.h"
#include "station.h"
#include "station_words.h"

namespace rqv5 {

QString stationStatusText(const Station& station) {
    QString text =
        serviceTotalsText(station.totals(), station.updatesShown(), int(station.slotList().size()));
    if (const QString hold = holdText(station.hold(), station.heldRecords()); !hold.isEmpty())
        text += QStringLiteral("; ") + hold;
    return text;
}

ServiceNotifier::ServiceNotifier(const Station& station, const QProcessEnvironment& environment,
                                 QObject* parent)
    : QObject(parent), station_(station), manager_(environment) {
    if (!active())
        return;
    connect(&station, &Station::slotAdded, this, &ServiceNotifier::tellStatus);
    connect(&station, &Station::slotChanged, this, &ServiceNotifier::tellStatus);
    connect(&station, &Station::logFailed, this, &ServiceNotifier::tellStatus);
    connect(&station, &Station::logRecovered, this, &ServiceNotifier::tellStatus);
    connect(&station, &Station::finished, this, [this] { tellStatus(); });
}

ServiceNotifier::~ServiceNotifier() = default;

void ServiceNotifier::ready() {
    if (!active())
        return;
    status_ = stationStatusText(station_);
    // Recording the sent text here keeps the next tellStatus() from repeating it.
    send("READY=1\nSTATUS=" + status_.toUtf8());
    watchdog_.start();
}

void ServiceNotifier::addNote(const QString& note) {
    note_ = note;
    tellStatus();
}

void ServiceNotifier::tellStatus() {
    if (!active())
        return;
    const QString now =
        stationStatusText(station_) + (note_.isEmpty() ? QString() : QStringLiteral("; ") + note_);
    QByteArray message;
    // stopping_ makes STOPPING=1 go out once; a STOPPING message is sent even if the status text
    // has not changed.
    if (station_.finishing() && !stopping_) {
        stopping_ = true;
        message = "STOPPING=1\n";
    }
    if (now == status_ && message.isEmpty())
        return;
    status_ = now;
    send(message + "STATUS=" + now.toUtf8());
}

} // namespace rqv5
