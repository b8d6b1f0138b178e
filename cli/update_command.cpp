#include "cli_output.h"
#include "command_line.h"
#include "commands.h"
#include "interrupt.h"
#include "station/station_words.h"
#include "update_log.h"
#include "update_progress.h"
#include "update_report.h"
#include "update_request.h"
#include "write_options.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <csignal>

namespace rqv5::cli {

namespace {

int refuse(const Said& reason, bool json, bool pointToHelp) {
    return refuseRun(reason, QStringLiteral("update"), json, pointToHelp);
}

// Runs every radio of the request at once and presents the run as it goes.
void run(UpdateRunner& runner, UpdateProgress& progress, InterruptNotifier& interrupt, bool& abandoned) {
    progress.watch(runner);
    QObject::connect(
        &runner, &UpdateRunner::radioFinished, &progress, [&progress](int, const RadioResult& result) {
            if (const auto& failure = result.openFailure)
                progress.message(QStringLiteral("rqv5flash: %1\n  %2\n")
                                     .arg(failure->summary().shown(), failure->advice().shown()));
        });
    QObject::connect(&interrupt, &InterruptNotifier::interrupt, &runner, [&runner, &progress] {
        progress.message(updateInterruptedText());
        runner.stop();
    });
    // The radios are already stopping; a second signal only marks the run
    // abandoned, and their end records are still written as they stop.
    QObject::connect(&interrupt, &InterruptNotifier::secondInterrupt, &runner, [&runner, &abandoned] {
        abandoned = true;
        runner.stop();
    });
    QObject::connect(&runner, &UpdateRunner::allFinished, QCoreApplication::instance(),
                     &QCoreApplication::quit);
    runner.start();
    if (!runner.isFinished())
        QCoreApplication::exec();
    progress.close();
}

int runUpdate(const UpdateRequest& request) {
    // The image is checked before any port opens: a refused file touches no radio.
    Said refusal;
    const auto loaded = loadImageSource(request.imagePath, refusal);
    if (!loaded)
        return refuse(refusal, request.json, false);
    // So is the log: a run whose attempts cannot be logged does not begin.
    UpdateLog log(request, *loaded);
    if (const LogStatus opened = log.open(); !opened.ok())
        return refuse(Said::plain(opened.error), request.json, false);
    // The reason a port cannot be opened is printed once, by the command, with
    // its advice; the link's own warning would repeat it (QT_LOGGING_RULES can
    // still turn it on).
    QLoggingCategory::setFilterRules(QStringLiteral("rqv5.link.warning=false"));
    std::FILE* stream = request.json ? stderr : stdout;
    const auto progress = UpdateProgress::create(request.ports, stream);
    if (request.wrongAccessCode)
        progress->message(wrongAccessCodeLine());
    InterruptNotifier interrupt(nullptr, InterruptNotifier::Second::Notifies);
    UpdateRunner runner(loaded->image, request.options, request.ports);
    log.watch(runner, *progress);
    bool abandoned = false;
    run(runner, *progress, interrupt, abandoned);
    log.close(interrupt.runEnd(abandoned));

    const QByteArray table = summaryTable(runner, interrupt.interrupted()).toUtf8();
    std::fwrite(table.constData(), 1, std::size_t(table.size()), stream);
    std::fflush(stream);
    printErr(unfinishedNote(runner));
    if (request.json)
        printJson(resultsJson(request, *loaded, runner, interrupt.interrupted()));
    const int status = exitStatus(runner, interrupt.interrupted());
    return status == ExitSuccess && log.failed() ? int(ExitFailure) : status;
}

} // namespace

int updateCommand(const QStringList& arguments) {
    const UpdateArguments read = readUpdateArguments(arguments);
    switch (read.kind) {
    case UpdateArguments::Kind::Help:
        printHelp(read.text);
        return ExitSuccess;
    case UpdateArguments::Kind::Refused:
        return refuse(read.refusal, read.request.json, read.pointToHelp);
    case UpdateArguments::Kind::Run:
        break;
    }
    return runUpdate(read.request);
}

} // namespace rqv5::cli
