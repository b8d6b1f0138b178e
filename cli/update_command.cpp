#include "cli_output.h"
#include "command_line.h"
#include "commands.h"
#include "interrupt.h"
#include "update_progress.h"
#include "update_report.h"
#include "update_request.h"

#include <QCoreApplication>

namespace rqv5::cli {

namespace {

int refuse(const UpdateArguments& arguments) {
    if (arguments.pointToHelp)
        return usageError(arguments.text, QStringLiteral("update"));
    printErr(QStringLiteral("rqv5flash: %1\n").arg(arguments.text));
    return ExitUsage;
}

// Runs every radio of the request at once and presents the run as it goes.
void run(UpdateRunner& runner, UpdateProgress& progress, InterruptNotifier& interrupt) {
    progress.watch(runner);
    QObject::connect(
        &runner, &UpdateRunner::radioFinished, &progress, [&progress](int, const RadioResult& result) {
            if (const auto& failure = result.openFailure)
                progress.message(
                    QStringLiteral("rqv5flash: %1\n  %2\n").arg(failure->summary(), failure->advice()));
        });
    QObject::connect(&interrupt, &InterruptNotifier::interrupt, &runner, [&runner, &progress] {
        progress.message(QStringLiteral("rqv5flash: interrupted; stopping every radio at its next wait\n"));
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
    const auto loaded = loadImageSource(request.imagePath);
    if (!loaded)
        return ExitUsage;
    std::FILE* stream = request.json ? stderr : stdout;
    const auto progress = UpdateProgress::create(request.ports, stream);
    if (request.wrongAccessCode)
        progress->message(QStringLiteral(
            "rqv5flash: --access-code is not the access code; the boot block is left as it is\n"));
    InterruptNotifier interrupt;
    UpdateRunner runner(loaded->image, request.options, request.ports);
    run(runner, *progress, interrupt);

    const QByteArray table = summaryTable(runner, interrupt.interrupted()).toUtf8();
    std::fwrite(table.constData(), 1, std::size_t(table.size()), stream);
    std::fflush(stream);
    if (request.json)
        printJson(resultsJson(request, *loaded, runner, interrupt.interrupted()));
    return exitStatus(runner, interrupt.interrupted());
}

} // namespace

int updateCommand(const QStringList& arguments) {
    const UpdateArguments read = readUpdateArguments(arguments);
    switch (read.kind) {
    case UpdateArguments::Kind::Help:
        printOut(read.text);
        return ExitSuccess;
    case UpdateArguments::Kind::Refused:
        return refuse(read);
    case UpdateArguments::Kind::Run:
        break;
    }
    return runUpdate(read.request);
}

} // namespace rqv5::cli
