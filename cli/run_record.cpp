/*
 * Builds a run's first record from the command's inputs and routes the log's notices to the
 * standard error. At start it reports the attempts an earlier run left open and closes those that
 * can be closed. It also reports ends the log could not write. Messages go to the standard error
 * with the rqv5flash prefix; with `json`, an unfinished attempt also reaches the standard output
 * as an event line.
 */
#include "run_record.h"

#include "cli_output.h"
#include "link/link.h"
#include "link/update_sequence.h"
#include "station/cable_words.h"
#include "station/station_words.h"
#include "words/translate.h"

#include <QJsonArray>

namespace rqv5::cli {

namespace {

// One of the station's own events, not a record of the log: of the events'
// schema, as the state changes are.
void printUnfinishedEvent(const UnfinishedAttempt& attempt) {
    // "time" is when this event is printed, in UTC; "started" is the attempt's own time as the log
    // holds it.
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
    // boot_block comes from comparing pinNumber with Link::AccessCode, so the record carries a
    // flag, not the pin.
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
    // A reading error is printed but does not stop the run: whatever attempts and counts the
    // reading holds are still reported.
    if (!reading.error.isEmpty())
        printErr(QStringLiteral("rqv5flash: %1\n").arg(reading.error));
    // Singular and plural are separate translated sentences; zero skipped lines says nothing.
    if (reading.skippedLines == 1)
        printErr(
            translate("run_record", "rqv5flash: the log %1 has 1 line that holds no record; it is skipped\n")
                .arg(log.path()));
    else if (reading.skippedLines > 1)
        printErr(translate("run_record",
                           "rqv5flash: the log %1 has %2 lines that hold no record; they are skipped\n")
                     .arg(log.path())
                     .arg(reading.skippedLines));
    for (const UnfinishedAttempt& attempt : reading.unfinished) {
        // The time is the record's own, as the log holds it: it names that record.
        const QString time = recordTimeText(attempt.time);
        printErr(unfinishedFoundText(attempt.slot, attempt.device, time, !attempt.closable));
        // Attempts that cannot be closed are never written. The "logged" line appears only when
        // writeEnd reports ok, so a failed write leaves just the found text.
        if (attempt.closable && log.writeEnd(unfinishedEnd(attempt.start)).ok())
            printErr(unfinishedLoggedText());
        // The event is printed for every attempt. Its "closed" field is `closable`, not whether
        // the end record was written.
        if (json)
            printUnfinishedEvent(attempt);
    }
    return reading.unfinished;
}

namespace {

// How a held end's update ended, worded from its code.
QString endedWords(const AttemptEnd& end) {
    // A code that names no known outcome falls back to the end's stored outcome text as it is.
    const auto outcome = outcomeNamed(end.outcomeCode);
    return outcome ? outcomeWords(*outcome).shown() : end.outcome;
}

} // namespace

void tellPendingEnds(const AttemptLog& log) {
    // One line per end still held, naming the log, the slot, the device and the start time.
    for (const AttemptEnd& end : log.pendingEnds())
        printErr(lackedEndText(log.path(), end.start.slot, end.start.device, recordTimeText(end.start.time),
                               endedWords(end), end.diagnosis));
}

} // namespace rqv5::cli
