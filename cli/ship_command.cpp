// `rqv5flash ship`: the update logs' records into a PostgreSQL database.

#include "cli_output.h"
#include "command_line.h"
#include "commands.h"
#include "db/conninfo.h"
#include "db/migrations.h"
#include "db/pg_connection.h"
#include "interrupt.h"
#include "language.h"
#include "record/attempt_log.h"
#include "ship/ship_run.h"
#include "ship/ship_status.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace rqv5::cli {

namespace {

struct ShipParser {
    CommandParser command{
        QStringLiteral("ship"),
        QStringLiteral("--database URL [--once | --migrate] [--metrics FILE] [--config FILE] [LOG...]"),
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
    ShipParser() { command.parser.addOptions({database, once, metrics, config, migrate}); }
};

struct ShipSettings {
    QString database;
    QStringList logs;
    QString metrics;
};

// The settings file: "database = ...", "logs = A B", "metrics = FILE". It may
// hold a secret in the database's conninfo (a password, the client key's
// passphrase), so it must then be readable by its owner only.
std::optional<QString> readShipConfig(const QString& path, ShipSettings& settings) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return translate("ship", "--config %1: %2").arg(path, file.errorString());
    int number = 0;
    while (!file.atEnd()) {
        ++number;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString name = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (equals >= 0 && name == QLatin1String("database"))
            settings.database = value;
        else if (equals >= 0 && name == QLatin1String("logs"))
            settings.logs = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        else if (equals >= 0 && name == QLatin1String("metrics"))
            settings.metrics = value;
        else
            return translate("ship", "--config %1 line %2: '%3' is no setting (database, logs, metrics)")
                .arg(path)
                .arg(number)
                .arg(equals < 0 ? line : name);
    }
    struct stat st {};
    const QStringList secrets = db::conninfoSecrets(settings.database);
    if (!secrets.isEmpty() && ::fstat(file.handle(), &st) == 0 && (st.st_mode & 0077))
        return translate("ship", "--config %1 holds %2 and others may read it: chmod 600 %1")
            .arg(path, secrets.join(QLatin1String(", ")));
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
    if (settings.database.isEmpty())
        return translate("ship", "no database given: --database URL");
    if (const auto problem = db::conninfoProblem(settings.database))
        return translate("ship", "--database: %1").arg(*problem);
    if (settings.logs.isEmpty())
        settings.logs << defaultAttemptLogPath();
    return std::nullopt;
}

void say(const QString& line) {
    printErr(QStringLiteral("rqv5flash: %1\n").arg(line));
}

int followLogs(ship::ShipRun& run, const ShipSettings& settings) {
    InterruptNotifier interrupt;
    QObject::connect(&interrupt, &InterruptNotifier::interrupt, QCoreApplication::instance(),
                     [] { QCoreApplication::exit(ExitSuccess); });
    QString lastStatus;
    QElapsedTimer written;
    QObject::connect(&run, &ship::ShipRun::stateChanged, &run, [&] {
        const QString status = run.statusText();
        if (status != lastStatus)
            ship::notifyServiceManager("STATUS=" + status.toUtf8());
        lastStatus = status;
        // A second apart at most: Prometheus scrapes far less often.
        if (settings.metrics.isEmpty() || (written.isValid() && written.elapsed() < 1000))
            return;
        written.start();
        QString error;
        if (!ship::writeShipMetrics(settings.metrics, run.state(), error))
            say(translate("ship", "--metrics %1: %2").arg(settings.metrics, error));
    });
    run.follow();
    ship::notifyServiceManager("READY=1");
    const int status = QCoreApplication::exec();
    ship::notifyServiceManager("STOPPING=1");
    return status;
}

// --migrate: the schema brought up to date, and what was done said.
int migrateSchema(const QString& conninfo) {
    db::PgConnection connection;
    QString error;
    if (!connection.open(conninfo, error)) {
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
        return migrateSchema(settings.database);
    }
    ship::ShipRun run(settings.database, settings.logs, say);
    if (!p.command.parser.isSet(p.once))
        return followLogs(run, settings);
    const bool all = run.shipOnce();
    QString error;
    if (!settings.metrics.isEmpty() && !ship::writeShipMetrics(settings.metrics, run.state(), error))
        say(translate("ship", "--metrics %1: %2").arg(settings.metrics, error));
    return all ? ExitSuccess : ExitFailure;
}

} // namespace rqv5::cli
