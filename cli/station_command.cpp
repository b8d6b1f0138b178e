#include "cli_output.h"
#include "command_line.h"
#include "commands.h"
#include "interrupt.h"
#include "run_record.h"
#include "station/station.h"
#include "station_request.h"
#include "station_view.h"
#include "update_report.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonObject>
#include <QLoggingCategory>
#include <csignal>
#include <optional>

namespace rqv5::cli {

namespace {

// With --json the refusal is one line, as every other line the station prints.
int refuse(const QString& reason, bool json, bool pointToHelp) {
    const int status = refuseRun(reason, QStringLiteral("station"), false, pointToHelp);
    if (json)
        printOut(QString::fromUtf8(recordLine(errorJson(reason))));
    return status;
}

// How the station's run went, for its exit status.
struct StationRun {
    bool abandoned = false; // a second Ctrl-C stopped updates in progress
    bool logFailed = false;

    // For the run's last record.
    QString end(const InterruptNotifier& interrupt) const {
        if (logFailed)
            return QStringLiteral("log_failed");
        if (abandoned)
            return QStringLiteral("abandoned");
        if (!interrupt.interrupted())
            return QStringLiteral("stopped");
        return interrupt.signalNumber() == SIGINT ? QStringLiteral("interrupted") : QStringLiteral("signal");
    }
};

QString stoppingText(int running) {
    if (running == 0)
        return QStringLiteral("rqv5flash: stopping\n");
    if (running == 1)
        return QStringLiteral("rqv5flash: stopping: 1 update still running; Ctrl-C again abandons it\n");
    return QStringLiteral("rqv5flash: stopping: %1 updates still running; Ctrl-C again abandons them\n")
        .arg(running);
}

// Ctrl-C lets the updates in progress end and starts no other; a second one
// abandons them.
void watchInterrupts(Station& station, StationView& view, InterruptNotifier& interrupt, StationRun& run) {
    QObject::connect(&interrupt, &InterruptNotifier::interrupt, &station, [&station, &view] {
        station.finish();
        view.message(stoppingText(station.updatesRunning()));
    });
    QObject::connect(&interrupt, &InterruptNotifier::secondInterrupt, &station, [&station, &view, &run] {
        if (const int running = station.updatesRunning(); running > 0) {
            run.abandoned = true;
            view.message(QStringLiteral("rqv5flash: interrupted; abandoning %1 at the next wait\n")
                             .arg(running == 1 ? QStringLiteral("the update")
                                               : QStringLiteral("%1 updates").arg(running)));
        }
        station.abandon(StopReason::Interrupted);
    });
}

void watchLog(Station& station, StationView& view, const QString& logPath, StationRun& run) {
    QObject::connect(
        &station, &Station::logFailed, &station, [&station, &view, logPath, &run](const QString& error) {
            run.logFailed = true;
            const int running = station.updatesRunning();
            view.message(QStringLiteral("rqv5flash: the log %1 could not be written (%2); no new radio is "
                                        "started%3\n")
                             .arg(logPath, error,
                                  running > 0 ? QStringLiteral(", the updates in progress run to their end")
                                              : QString()));
        });
}

StationConfig configFor(const StationRequest& request, const ImageSource& image) {
    StationConfig config;
    config.options = request.options;
    config.timing.rearmAfterMs = request.rearmAfterMs;
    config.ports = request.ports;
    config.image = imageIdentity(image.image, image.source, request.imageLabel);
    return config;
}

StationCheck refused(const QString& reason, bool json, bool pointToHelp) {
    return {std::nullopt, refuse(reason, json, pointToHelp)};
}

// The image and the log, checked before any port opens.
StationCheck checkImageAndLog(const StationRequest& request) {
    QString refusal;
    auto loaded = loadImageSource(request.imagePath, refusal);
    if (!loaded)
        return refused(refusal, request.json, false);
    CheckedStation checked;
    checked.logPath = request.logPath.isEmpty() ? defaultAttemptLogPath() : request.logPath;
    checked.log = std::make_unique<AttemptLog>();
    tellLogNotices(*checked.log);
    if (const LogStatus opened = checked.log->open(checked.logPath); !opened.ok())
        return refused(opened.error, request.json, false);
    checked.config = configFor(request, *loaded);
    checked.image = std::move(loaded->image);
    checked.wrongAccessCode = request.wrongAccessCode;
    checked.json = request.json;
    checked.window = request.window;
    // A cable whose adapter cannot be opened is shown on its line; the link's
    // own warning would repeat it at every probe.
    QLoggingCategory::setFilterRules(QStringLiteral("rqv5.link.warning=false"));
    // A run whose first record cannot be written goes on: the first radio's
    // start record fails too, and the station stops there as it always has.
    [[maybe_unused]] const LogStatus begun =
        checked.log->beginRun(runStartOf(QStringLiteral("station"), request.operatorName,
                                         checked.config.image, request.options, request.ports));
    checked.unfinished = closeUnfinishedAttempts(*checked.log, request.json);
    checked.warnings = request.warnings;
    return {std::move(checked), ExitSuccess};
}

} // namespace

StationCheck checkStation(const QStringList& arguments, bool windowAvailable) {
    const StationArguments read = readStationArguments(arguments);
    switch (read.kind) {
    case StationArguments::Kind::Help:
        printHelp(read.text);
        return {std::nullopt, ExitSuccess};
    case StationArguments::Kind::Refused:
        return refused(read.text, read.request.json, true);
    case StationArguments::Kind::Run:
        break;
    }
    if (read.request.window && !windowAvailable)
        return refused(QStringLiteral("the station window needs a display"), read.request.json, false);
    return checkImageAndLog(read.request);
}

int runStationInTerminal(CheckedStation& checked) {
    Station station(checked.image, checked.config, *checked.log);
    std::optional<StationJsonEvents> events;
    if (checked.json)
        events.emplace(station);
    const auto view = StationView::create(station, checked.json ? stderr : stdout,
                                          {checked.logPath, checked.wrongAccessCode});
    if (checked.wrongAccessCode)
        view->message(QStringLiteral(
            "rqv5flash: --access-code is not the access code; the boot block is left as it is\n"));
    for (const QString& warning : std::as_const(checked.warnings))
        view->message(warning);
    // What the log says of itself goes above the live lines, as every message
    // does; it is said on the thread that wrote the record.
    checked.log->setNoticeHandler([view = view.get()](const QString& text) {
        QMetaObject::invokeMethod(view, [view, text] { view->message(QStringLiteral("rqv5flash: %1\n").arg(text)); });
    });
    InterruptNotifier interrupt(nullptr, InterruptNotifier::Second::Notifies);
    StationRun run;
    watchInterrupts(station, *view, interrupt, run);
    watchLog(station, *view, checked.logPath, run);
    QObject::connect(&station, &Station::finished, QCoreApplication::instance(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    station.start();
    QCoreApplication::exec();
    view->close();
    tellLogNotices(*checked.log);
    endStationRun(checked, run.end(interrupt));
    if (run.abandoned)
        return ExitInterrupted;
    return run.logFailed ? int(ExitFailure) : int(ExitSuccess);
}

void endStationRun(CheckedStation& checked, const QString& how) {
    [[maybe_unused]] const LogStatus ended = checked.log->endRun(how);
    tellPendingEnds(*checked.log);
}

// Without a display the program never hands the window a station: the
// terminal's station, or the refusal.
int stationCommand(const QStringList& arguments) {
    StationCheck checked = checkStation(arguments, false);
    if (!checked.station)
        return checked.exitStatus;
    return runStationInTerminal(*checked.station);
}

} // namespace rqv5::cli
