#include "bus/local_feed.h"
#include "bus/remote_station.h"
#include "bus/station_bus.h"
#include "cli_output.h"
#include "command_line.h"
#include "commands.h"
#include "interrupt.h"
#include "run_record.h"
#include "station/service_notify.h"
#include "station/station.h"
#include "station/station_words.h"
#include "station_attach.h"
#include "station_request.h"
#include "station_stop.h"
#include "station_view.h"
#include "update_report.h"
#include "write_options.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonObject>
#include <QLoggingCategory>
#include <csignal>
#include <optional>

namespace rqv5::cli {

namespace {

// With --json the refusal is one line, as every other line the station prints,
// its error in English as in every JSON document the program writes.
int refuse(const Said& reason, bool json, bool pointToHelp) {
    const int status = refuseRun(reason, QStringLiteral("station"), false, pointToHelp);
    if (json)
        printOut(QString::fromUtf8(recordLine(errorJson(reason.english()))));
    return status;
}

void watchLog(Station& station, StationView& view, const QString& logPath) {
    QObject::connect(&station, &Station::logFailed, &station,
                     [&station, &view, logPath](const QString& error) {
                         view.message(logFailedText(logPath, error, station.updatesRunning()));
                     });
    QObject::connect(&station, &Station::logRecovered, &station,
                     [&view, logPath] { view.message(logRecoveredText(logPath)); });
}

StationConfig configFor(const StationRequest& request, const ImageSource& image) {
    StationConfig config;
    config.options = request.options;
    config.timing.rearmAfterMs = request.rearmAfterMs;
    config.ports = request.ports;
    config.image = imageIdentity(image.image, image.source, request.imageLabel);
    return config;
}

StationCheck refused(const Said& reason, bool json, bool pointToHelp) {
    return {std::nullopt, refuse(reason, json, pointToHelp), std::nullopt};
}

Said said(const char* source) {
    return {"station", source};
}

// Where the figures go must be a file that can be made or replaced: its
// folder is there and writable (the file is replaced by a new one each time).
std::optional<Said> metricsRefusal(const QString& path) {
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (file.isDir())
        return said(QT_TRANSLATE_NOOP("station", "--metrics %1: a directory, not a file")).arg(path);
    if (!folder.isDir())
        return said(QT_TRANSLATE_NOOP("station", "--metrics %1: the directory %2 is not there"))
            .arg(path)
            .arg(folder.filePath());
    if (!folder.isWritable())
        return said(QT_TRANSLATE_NOOP("station", "--metrics %1: the directory %2 is not writable"))
            .arg(path)
            .arg(folder.filePath());
    return std::nullopt;
}

// The image, the log and where the figures go, checked before any port opens.
StationCheck checkImageAndLog(const StationRequest& request) {
    if (!request.metricsPath.isEmpty())
        if (const auto refusal = metricsRefusal(request.metricsPath))
            return refused(*refusal, request.json, false);
    Said refusal;
    auto loaded = loadImageSource(request.imagePath, refusal);
    if (!loaded)
        return refused(refusal, request.json, false);
    CheckedStation checked;
    checked.logPath = request.logPath.isEmpty() ? defaultAttemptLogPath() : request.logPath;
    checked.log = std::make_unique<AttemptLog>();
    tellLogNotices(*checked.log);
    if (const LogStatus opened = checked.log->open(checked.logPath); !opened.ok())
        return refused(Said::plain(opened.error), request.json, false);
    checked.metricsPath = request.metricsPath;
    checked.config = configFor(request, *loaded);
    checked.image = std::move(loaded->image);
    checked.wrongAccessCode = request.wrongAccessCode;
    checked.stopGraceMs = request.stopGraceMs;
    checked.json = request.json;
    checked.window = request.window;
    checked.bus = request.bus;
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
    return {std::move(checked), ExitSuccess, std::nullopt};
}

} // namespace

StationCheck checkStation(const QStringList& arguments, bool windowAvailable) {
    const StationArguments read = readStationArguments(arguments);
    switch (read.kind) {
    case StationArguments::Kind::Help:
        printHelp(read.text);
        return {std::nullopt, ExitSuccess, std::nullopt};
    case StationArguments::Kind::Refused:
        return refused(read.refusal, read.request.json, true);
    case StationArguments::Kind::Run:
        break;
    }
    if (read.request.window && !windowAvailable)
        return refused(said(QT_TRANSLATE_NOOP("station", "the station window needs a display")),
                       read.request.json, false);
    // Every adapter, no bus named: the station already running (the user's
    // own, else the service) is shown rather than a second one started that
    // would find every cable in use.
    if (read.request.bus == StationBusChoice::Auto && read.request.ports.isEmpty() && !read.request.json)
        if (auto running = bus::RemoteStation::findRunning())
            return {std::nullopt, ExitSuccess, std::move(running)};
    return checkImageAndLog(read.request);
}

int runStationInTerminal(CheckedStation& checked) {
    Station station(checked.image, checked.config, *checked.log);
    std::optional<StationJsonEvents> events;
    if (checked.json)
        events.emplace(station);
    bus::LocalFeed feed(station, checked.logPath);
    const auto view = StationView::create(feed, checked.json ? stderr : stdout,
                                          {checked.wrongAccessCode, !checked.config.ports.isEmpty()});
    if (checked.wrongAccessCode)
        view->message(wrongAccessCodeLine());
    for (const QString& warning : std::as_const(checked.warnings))
        view->message(warning);
    // What the log says of itself goes above the live lines, as every message
    // does; it is said on the thread that wrote the record.
    checked.log->setNoticeHandler([view = view.get()](const QString& text) {
        QMetaObject::invokeMethod(
            view, [view, text] { view->message(QStringLiteral("rqv5flash: %1\n").arg(text)); });
    });
    StationStop stop(station, checked.stopGraceMs);
    QObject::connect(&stop, &StationStop::said, view.get(), &StationView::message);
    watchLog(station, *view, checked.logPath);
    QObject::connect(&station, &Station::finished, QCoreApplication::instance(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    station.start();
    const auto metrics = keepMetrics(station, checked, [view = view.get()](const QString& error) {
        view->message(QStringLiteral("rqv5flash: %1\n").arg(error));
    });
    const auto onBus = publishStation(station, checked, [view = view.get()](const QString& error) {
        view->message(QStringLiteral("rqv5flash: %1\n").arg(error));
    });
    // Run by a service manager (systemd's Type=notify): ready now that the
    // cables are watched, its status kept current, its watchdog fed.
    ServiceNotifier service(station);
    QObject::connect(&stop, &StationStop::graceRanOut, &service, &ServiceNotifier::addNote);
    service.ready();
    QCoreApplication::exec();
    view->close();
    tellLogNotices(*checked.log);
    const bool logFailed = !station.logError().isEmpty();
    endStationRun(checked, stop.runEnd(logFailed));
    if (stop.abandoned())
        return ExitInterrupted;
    return logFailed ? int(ExitFailure) : int(ExitSuccess);
}

std::unique_ptr<StationMetrics> keepMetrics(Station& station, const CheckedStation& checked,
                                            const std::function<void(const QString&)>& say) {
    if (checked.metricsPath.isEmpty())
        return nullptr;
    auto metrics = std::make_unique<StationMetrics>(station, checked.metricsPath);
    QObject::connect(metrics.get(), &StationMetrics::failed, metrics.get(), say);
    metrics->write();
    return metrics;
}

std::unique_ptr<bus::StationBus> publishStation(Station& station, const CheckedStation& checked,
                                                const std::function<void(const QString&)>& say) {
    QDBusConnection connection(QString{});
    switch (checked.bus) {
    case StationBusChoice::None:
        return nullptr;
    case StationBusChoice::System:
        connection = QDBusConnection::systemBus();
        break;
    case StationBusChoice::Session:
    case StationBusChoice::Auto:
        connection = QDBusConnection::sessionBus();
        break;
    }
    // Without a session bus (a console, ssh) the user's own station is simply
    // not seen from afar; asked for, the missing bus is said.
    if (!connection.isConnected()) {
        if (checked.bus != StationBusChoice::Auto)
            say(busUnreachableText(connection.lastError().message()));
        return nullptr;
    }
    auto published = std::make_unique<bus::StationBus>(station, checked.logPath);
    QString error;
    if (!published->publish(connection, &error)) {
        say(notOnBusText(error));
        return nullptr;
    }
    return published;
}

void endStationRun(CheckedStation& checked, RunEnd how) {
    [[maybe_unused]] const LogStatus ended = checked.log->endRun(how);
    tellPendingEnds(*checked.log);
}

// Without a display the program never hands the window a station: the
// terminal's station, or the refusal.
int stationCommand(const QStringList& arguments) {
    StationCheck checked = checkStation(arguments, false);
    if (checked.running)
        return showAttachedStation(*checked.running);
    if (!checked.station)
        return checked.exitStatus;
    return runStationInTerminal(*checked.station);
}

} // namespace rqv5::cli
