#include "update_report.h"

#include "cli_output.h"
#include "command_line.h"
#include "image/image_summary.h"
#include "station/station_words.h"
#include "update_progress.h"
#include "words/translate.h"

#include <QJsonArray>
#include <algorithm>

namespace rqv5::cli {

namespace {

// The version of the layout of update's JSON document; a change that could
// break a reader raises it.
constexpr int JsonSchema = 1;

QJsonObject radioJson(const UpdateRunner::Radio& radio) {
    const RadioResult& r = radio.result;
    QJsonObject json{
        {QStringLiteral("port"), radio.port.name},
        {QStringLiteral("device"), radio.port.device},
        {QStringLiteral("outcome"), r.outcomeText()},
        {QStringLiteral("passed"), r.outcome.passed()},
        {QStringLiteral("interrupted"), r.interrupted},
        {QStringLiteral("failed_step"),
         r.outcome.passed() ? QJsonValue() : QJsonValue(updateStepName(r.outcome.step))},
        {QStringLiteral("seconds"), qRound(r.seconds * 1000) / 1000.0},
        {QStringLiteral("packets_sent"), r.packets.sent},
        {QStringLiteral("attempts_repeated"), r.packets.repeated},
        {QStringLiteral("diagnosis"), r.outcome.passed() ? QJsonValue() : QJsonValue(r.diagnosis())},
        {QStringLiteral("start"), recordTimeText(radio.started)},
        {QStringLiteral("end"), recordTimeText(radio.ended)},
    };
    if (r.openFailure)
        json.insert(QStringLiteral("port_error"),
                    QJsonObject{{QStringLiteral("reason"), reasonText(r.openFailure->reason).english()},
                                {QStringLiteral("summary"), r.openFailure->summary().english()},
                                {QStringLiteral("advice"), r.openFailure->advice().english()}});
    return json;
}

} // namespace

QString summaryTable(const UpdateRunner& runner, bool interrupted) {
    //: a column heading of the table that ends an update
    const QString portHeading = translate("update", "PORT");
    //: a column heading: the serial device's path
    const QString deviceHeading = translate("update", "DEVICE");
    qsizetype nameWidth = displayColumns(portHeading);
    qsizetype deviceWidth = displayColumns(deviceHeading);
    for (const UpdateRunner::Radio& radio : runner.radios()) {
        nameWidth = std::max(nameWidth, displayColumns(radio.port.name));
        deviceWidth = std::max(deviceWidth, displayColumns(radio.port.device));
    }
    const auto right = [](const QString& text, qsizetype columns) {
        return QString(std::max<qsizetype>(0, columns - displayColumns(text)), QLatin1Char(' ')) + text;
    };
    const auto row = [&](const QString& port, const QString& device, const QString& outcome,
                         const QString& time, const QString& packets, const QString& repeats,
                         const QString& diagnosis) {
        return QStringLiteral("%1  %2  %3  %4  %5  %6  %7")
                   .arg(padColumns(port, nameWidth), padColumns(device, deviceWidth), padColumns(outcome, 18),
                        right(time, 8), right(packets, 7), right(repeats, 7), diagnosis)
                   .trimmed() +
               QLatin1Char('\n');
    };
    QString table = row(portHeading, deviceHeading,
                        //: a column heading: how the update ended
                        translate("update", "OUTCOME"),
                        //: a column heading: how long the update took
                        translate("update", "TIME"),
                        //: a column heading: how many packets were sent
                        translate("update", "PACKETS"),
                        //: a column heading: how many attempts were repeated
                        translate("update", "REPEATS"),
                        //: a column heading: what a failed update saw
                        translate("update", "DIAGNOSIS"));
    int completed = 0;
    for (const UpdateRunner::Radio& radio : runner.radios()) {
        const RadioResult& r = radio.result;
        completed += r.outcome.passed();
        table += row(radio.port.name, radio.port.device, outcomeWords(r).shown(),
                     translate("update", "%1 s").arg(r.seconds, 0, 'f', 1), QString::number(r.packets.sent),
                     QString::number(r.packets.repeated), r.diagnosis());
    }
    table += radiosCompletedText(completed, runner.count(), interrupted);
    return table;
}

QJsonObject resultsJson(const UpdateRequest& request, const ImageSource& image, const UpdateRunner& runner,
                        bool interrupted) {
    QJsonArray radios;
    for (const UpdateRunner::Radio& radio : runner.radios())
        radios.append(radioJson(radio));
    const ImageSummary summary = summarizeImage(image.image);
    return {{QStringLiteral("schema"), JsonSchema},
            {QStringLiteral("program_version"), QStringLiteral(RQV5_VERSION)},
            {QStringLiteral("baud"), request.options.baud},
            {QStringLiteral("boot_block"), request.bootBlock()},
            {QStringLiteral("image"), QJsonObject{{QStringLiteral("source"), image.source},
                                                  {QStringLiteral("crc32"), crc32Text(summary.crc)}}},
            {QStringLiteral("radios"), radios},
            {QStringLiteral("passed"), runner.allPassed()},
            {QStringLiteral("interrupted"), interrupted}};
}

QJsonObject errorJson(const QString& error) {
    return {{QStringLiteral("schema"), JsonSchema},
            {QStringLiteral("program_version"), QStringLiteral(RQV5_VERSION)},
            {QStringLiteral("error"), error}};
}

int refuseRun(const Said& reason, const QString& command, bool json, bool pointToHelp) {
    if (pointToHelp)
        usageError(reason.shown(), command);
    else
        printErr(QStringLiteral("rqv5flash: %1\n").arg(reason.shown()));
    if (json)
        printJson(errorJson(reason.english()));
    return ExitUsage;
}

QString unfinishedNote(const UpdateRunner& runner) {
    QStringList names;
    for (const UpdateRunner::Radio& radio : runner.radios()) {
        const UpdateStep step = radio.result.outcome.step;
        if (radio.result.interrupted && (step == UpdateStep::Erase || step == UpdateStep::Write))
            names << radio.port.name;
    }
    return stoppedWithoutFirmwareText(names);
}

int exitStatus(const UpdateRunner& runner, bool interrupted) {
    if (interrupted)
        return ExitInterrupted;
    return runner.allPassed() ? ExitSuccess : ExitFailure;
}

} // namespace rqv5::cli
