#include "run_record.h"

#include "cli_output.h"
#include "link/link.h"

#include <QJsonArray>

namespace rqv5::cli {

namespace {

// One of the station's own events, not a record of the log: of the events'
// schema, as the state changes are.
void printUnfinishedEvent(const UnfinishedAttempt& attempt) {
    printOut(QString::fromUtf8(recordLine({
        {QStringLiteral("schema"), 1},
        {QStringLiteral("event"), QStringLiteral("unfinished")},
        {QStringLiteral("time"), recordTimeText(QDateTime::currentDateTimeUtc())},
        {QStringLiteral("attempt"), attempt.attempt},
        {QStringLiteral("station"), attempt.station},
        {QStringLiteral("slot"), attempt.slot},
        {QStringLiteral("device"), attempt.device},
        {QStringLiteral("started"), recordTimeText(attempt.time)},
        {QStringLiteral("closed"), attempt.closable},
    })));
}

} // namespace

RunStart runStartOf(const QString& command, const QString& operatorName, const ImageIdentity& image,
                    const UpdateOptions& options, const QList<RadioPort>& ports) {
    RunStart run;
    run.command = command;
    run.operatorName = operatorName;
    run.image = imageRecord(image);
    run.options = {{QStringLiteral("baud"), options.baud},
                   {QStringLiteral("boot_block"), options.pinNumber == Link::AccessCode}};
    for (const RadioPort& port : ports)
        run.cables.append(port.device.isEmpty() ? port.name : port.device);
    return run;
}

void tellLogNotices(AttemptLog& log) {
    log.setNoticeHandler([](const QString& text) { printErr(QStringLiteral("rqv5flash: %1\n").arg(text)); });
}

QList<UnfinishedAttempt> closeUnfinishedAttempts(AttemptLog& log, bool json) {
    const LogReading reading = readUnfinishedAttempts(log.path(), stationName());
    if (!reading.error.isEmpty())
        printErr(QStringLiteral("rqv5flash: %1\n").arg(reading.error));
    if (reading.skippedLines > 0)
        printErr(QStringLiteral("rqv5flash: the log %1 has %2 %3 that %4 no record; %5 skipped\n")
                     .arg(log.path())
                     .arg(reading.skippedLines)
                     .arg(reading.skippedLines == 1 ? QStringLiteral("line") : QStringLiteral("lines"),
                          reading.skippedLines == 1 ? QStringLiteral("holds") : QStringLiteral("hold"),
                          reading.skippedLines == 1 ? QStringLiteral("it is") : QStringLiteral("they are")));
    for (const UnfinishedAttempt& attempt : reading.unfinished) {
        const QString begun = QStringLiteral("the update on %1 (%2) begun at %3")
                                  .arg(attempt.slot, attempt.device, recordTimeText(attempt.time));
        if (!attempt.closable) {
            printErr(
                QStringLiteral("rqv5flash: %1 is still running in another run of the program\n").arg(begun));
        } else {
            printErr(
                QStringLiteral("rqv5flash: %1 never ended; the radio may need updating again\n").arg(begun));
            if (log.writeEnd(unfinishedEnd(attempt.start)).ok())
                printErr(QStringLiteral("  its end is now logged: unfinished\n"));
        }
        if (json)
            printUnfinishedEvent(attempt);
    }
    return reading.unfinished;
}

void tellPendingEnds(const AttemptLog& log) {
    for (const AttemptEnd& end : log.pendingEnds())
        printErr(
            QStringLiteral("rqv5flash: the log %1 lacks the end of the update on %2 (%3) begun at %4: %5 "
                           "%6\n")
                .arg(log.path(), end.start.slot, end.start.device, recordTimeText(end.start.time),
                     end.outcome, end.diagnosis)
                .trimmed() +
            QLatin1Char('\n'));
}

} // namespace rqv5::cli
