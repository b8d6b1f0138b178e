// `rqv5flash ship`: the update logs' records into a PostgreSQL database.

#include "bus/remote_station.h"
#include "cli_output.h"
#include "command_line.h"
#include "commands.h"
#include "db/conninfo.h"
#include "db/migrations.h"
#include "db/pg_connection.h"
#include "interrupt.h"
#include "notify/service_manager.h"
#include "notify/watchdog.h"
#include "record/attempt_log.h"
#include "record/attempt_record.h"
#include "settings_file.h"
#include "ship/ship_run.h"
#include "ship/ship_status.h"
#include "site/bench_publisher.h"
#include "words/translate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <chrono>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace rqv5::cli {

namespace {

struct ShipParser {
    CommandParser command{
        QStringLiteral("ship"),
        QStringLiteral(
            "--database URL [--once | --migrate] [--metrics FILE] [--deadline SECONDS] [--config FILE] "
            "[LOG...]"),
        translate("ship",
                  "Puts every record of the update logs (without LOG: the station's log) into a "
                  "PostgreSQL database, each once, and follows the logs until stopped. URL is a libpq "
                  "connection string, URI or service=NAME; the password comes from PGPASSFILE, "
                  "~/.pgpass or the service file, never from the command line.")};
    const QCommandLineOption database{QStringLiteral("database"),
                                      translate("ship", "The database: a libpq connection string, URI or "
                                                        "service=NAME."),
                                      QStringLiteral("URL")};
    const QCommandLineOption once{
        QStringLiteral("once"), translate("ship", "Ship what the logs hold and end; status 0 only when every "
                                                  "record landed.")};
    const QCommandLineOption metrics{QStringLiteral("metrics"),
                                     translate("ship", "Keep the shipper's figures for Prometheus in FILE."),
                                     QStringLiteral("FILE")};
    const QCommandLineOption config{QStringLiteral("config"),
                                    translate("ship",
                                              "Read the settings database, logs and metrics from FILE "
                                              "(NAME = VALUE lines); the command line's win."),
                                    QStringLiteral("FILE")};
    const QCommandLineOption migrate{QStringLiteral("migrate"),
                                     translate("ship", "Bring the database's schema up to date and end.")};
    const QCommandLineOption deadline{
        QStringLiteral("deadline"),
        translate("ship", "How long a statement may take before its connection is given up and opened anew "
                          "(default 30; --migrate: 3600)."),
        QStringLiteral("SECONDS")};
    ShipParser() { command.parser.addOptions({database, once, metrics, config, migrate, deadline}); }
};

struct ShipSettings {
    QString database;
    QStringList logs;
    QString metrics;
    QString deadline; // seconds, as given; empty: the default
};

// The deadline the settings give; they were checked when read.
std::optional<std::chrono::seconds> deadlineSeconds(const QString& text) {
    QString unused;
    return db::deadlineFromText(text, unused);
}

// The settings file: "database = ...", "logs = A B", "metrics = FILE",
// "deadline = SECONDS".
std::optional<QString> readShipConfig(const QString& path, ShipSettings& settings) {
    QHash<QString, QString> values;
    if (auto error = readSettingsFile(path, {"database", "logs", "metrics", "deadline"}, values))
        return error->shown();
    settings.database = values.value(QStringLiteral("database"));
    settings.logs = values.value(QStringLiteral("logs")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    settings.metrics = values.value(QStringLiteral("metrics"));
    settings.deadline = values.value(QStringLiteral("deadline"));
    return std::nullopt;
}

// The settings from the file first, then the command line's over them.
std::optional<QString> readSettings(const ShipParser& p, ShipSettings& settings) {
    const QCommandLineParser& parser = p.command.parser;
    if (parser.isSet(p.config))
        if (auto error = readShipConfig(parser.value(p.config), settings))
            return error;
    if (parser.isSet(p.database)) {
        settings.database = parser.value(p.database);
        if (const QStringList secrets = db::conninfoSecrets(settings.database); !secrets.isEmpty())
            return translate("ship", "--database holds %1, which every user sees in 'ps': put it in a "
                                     "pg_service file, a password also in ~/.pgpass or PGPASSFILE (%2)")
                .arg(secrets.join(QLatin1String(", ")), db::printableConninfo(settings.database));
    }
    if (!parser.positionalArguments().isEmpty())
        settings.logs = parser.positionalArguments();
    if (parser.isSet(p.metrics))
        settings.metrics = parser.value(p.metrics);
    if (parser.isSet(p.deadline))
        settings.deadline = parser.value(p.deadline);
    if (QString problem; !settings.deadline.isEmpty() && !db::deadlineFromText(settings.deadline, problem))
        return problem;
    if (settings.database.isEmpty())
        return noDatabaseText();
    if (const auto problem = db::conninfoProblem(settings.database))
        return databaseProblemText(*problem);
    if (settings.logs.isEmpty())
        settings.logs << defaultAttemptLogPath();
    return std::nullopt;
}

void say(const QString& line) {
    printErr(QStringLiteral("rqv5flash: %1\n").arg(line));
}

int followLogs(ship::ShipRun& run, const ShipSettings& settings) {
    InterruptNotifier interrupt;
    // A stop ends whatever the database is doing: the batch under way is
    // abandoned and its records stay ahead of the cursor.
    QObject::connect(&interrupt, &InterruptNotifier::interrupt, QCoreApplication::instance(), [&run] {
        run.stop();
        QCoreApplication::exit(ExitSuccess);
    });
    // Fed from the event loop, which nothing the database does can hold up:
    // only a program that no longer turns is restarted.
    const ServiceManager manager;
    Watchdog watchdog(manager);
    watchdog.start();
    QString lastStatus;
    QElapsedTimer written;
    QObject::connect(&run, &ship::ShipRun::stateChanged, &run, [&] {
        const QString status = run.statusText();
        if (status != lastStatus)
            manager.send("STATUS=" + status.toUtf8());
        lastStatus = status;
        // A second apart at most: Prometheus scrapes far less often.
        if (settings.metrics.isEmpty() || (written.isValid() && written.elapsed() < 1000))
            return;
        written.start();
        QString error;
        if (!ship::writeShipMetrics(settings.metrics, run.state(), error))
            say(translate("ship", "--metrics %1: %2").arg(settings.metrics, error));
    });
    // The bench's live state beside its records: its station as the bus shows
    // it, on the user's session bus (a station of the user's own) or the
    // system bus (the service's), whichever has one running.
    std::vector<std::unique_ptr<bus::RemoteStation>> stations;
    QList<const bus::StationFeed*> feeds;
    for (const QDBusConnection& bus : {QDBusConnection::sessionBus(), QDBusConnection::systemBus()})
        if (bus.isConnected()) {
            stations.push_back(std::make_unique<bus::RemoteStation>(bus));
            feeds.append(stations.back().get());
        }
    site::BenchPublisher bench(settings.database, stationName(), feeds, say);
    bench.setDeadline(run.deadline());
    // Once the records' connection has found the schema up to date (or
    // brought it there), the bench's tables are there to be written.
    QObject::connect(&run, &ship::ShipRun::stateChanged, &bench, [&] {
        if (run.state().databaseUp && !bench.started())
            bench.start();
    });
    run.follow();
    manager.send("READY=1");
    const int status = QCoreApplication::exec();
    bench.stop();
    manager.send("STOPPING=1");
    return status;
}

// --migrate: the schema brought up to date, and what was done said.
int migrateSchema(const QString& conninfo, std::chrono::seconds deadline) {
    db::PgConnection connection;
    connection.setDeadline(deadline);
    QString error;
    if (!connection.open(conninfo, error, QStringLiteral("rqv5flash ship --migrate"))) {
        say(error);
        return ExitFailure;
    }
    const std::optional<int> was = db::migrate(connection, error);
    if (!was) {
        say(translate("ship", "the database's schema could not be brought up to date: %1").arg(error));
        return ExitFailure;
    }
    const int now = db::latestSchemaVersion();
    printOut(*was == now ? translate("ship", "the schema of %1 is up to date (version %2)\n")
                               .arg(db::printableConninfo(conninfo))
                               .arg(now)
                         : translate("ship", "the schema of %1 went from version %2 to %3\n")
                               .arg(db::printableConninfo(conninfo))
                               .arg(*was)
                               .arg(now));
    return ExitSuccess;
}

} // namespace

int shipCommand(const QStringList& arguments) {
    ShipParser p;
    if (const int status = p.command.parse(arguments); status >= 0)
        return status;
    ShipSettings settings;
    if (const auto error = readSettings(p, settings))
        return usageError(*error, QStringLiteral("ship"));
    if (p.command.parser.isSet(p.migrate)) {
        // Either the schema alone, or records: a --once given beside it
        // would otherwise end with status 0 having shipped nothing.
        if (p.command.parser.isSet(p.once))
            return usageError(translate("ship", "--once and --migrate: choose one"), QStringLiteral("ship"));
        return migrateSchema(settings.database, settings.deadline.isEmpty()
                                                    ? std::chrono::seconds(3600)
                                                    : *deadlineSeconds(settings.deadline));
    }
    ship::ShipRun run(settings.database, settings.logs, say);
    if (!settings.deadline.isEmpty())
        run.setDeadline(*deadlineSeconds(settings.deadline));
    if (!p.command.parser.isSet(p.once))
        return followLogs(run, settings);
    InterruptNotifier interrupt;
    QObject::connect(&interrupt, &InterruptNotifier::interrupt, &run, [&run] { run.stop(); });
    const bool all = run.shipOnce();
    QString error;
    if (!settings.metrics.isEmpty() && !ship::writeShipMetrics(settings.metrics, run.state(), error))
        say(translate("ship", "--metrics %1: %2").arg(settings.metrics, error));
    return all ? ExitSuccess : ExitFailure;
}

} // namespace rqv5::cli
