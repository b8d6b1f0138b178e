/*
 * Turns the station command's arguments into a StationRequest, a help text or a refusal, printing
 * nothing. StationParser holds the command's options; readArguments parses once and, when --config
 * names a file, puts that file's settings in front of the command line and parses the result a
 * second time, so that options given on the command line win. readOptions then fills the request
 * from the write options, the file paths, the two times and the bus, after which the ports are
 * collected and those already present are checked as serial devices. A refusal keeps only the json
 * and window flags of the request.
 */
#include "station_request.h"

#include "cli_output.h"
#include "link/link.h"
#include "link/link_options.h"
#include "port_arguments.h"
#include "settings_file.h"
#include "station/station_words.h"
#include "words/translate.h"
#include "write_options.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace rqv5::cli {

namespace {

// station's options, as its help lists them.
struct StationParser {
    // Sets up the command's usage line and help text, then gives the parser every option, the
    // write options first, and the PORT arguments.
    StationParser();

    CommandParser command;
    // The options that readWriteOptions reads back into a WriteSettings; list() hands them to the
    // parser.
    const WriteOptions write;
    const QCommandLineOption log{QStringLiteral("log"),
                                 translate("station", "Append every attempt's start and end record to FILE "
                                                      "instead of ~/.local/state/rqv5flash/updates.jsonl."),
                                 QStringLiteral("FILE")};
    // Its default is the text "3", so parser.value always yields something for secondsMs to check,
    // whether or not the option was given.
    const QCommandLineOption rearmAfter{
        QStringLiteral("rearm-after"),
        translate("station",
                  "A radio silent this long (3 by default) has been taken off; a radio that restarts "
                  "after its update must answer again within it, or it is updated again."),
        QStringLiteral("SECONDS"), QStringLiteral("3")};
    // The default "75" seconds is the same time as StationStop::DefaultGraceMs, the default of
    // StationRequest::stopGraceMs; the two must change together.
    const QCommandLineOption stopGrace{
        QStringLiteral("stop-grace"),
        translate("station",
                  "After SIGTERM, let the updates in progress run this long (75 by default) before they "
                  "are abandoned."),
        QStringLiteral("SECONDS"), QStringLiteral("75")};
    // No default value: readFileOption leaves metricsPath empty when it is not given, and then no
    // figures are written.
    const QCommandLineOption metrics{
        QStringLiteral("metrics"),
        translate("station",
                  "Keep the station's figures in FILE in Prometheus' text format, for node_exporter's "
                  "textfile collector (a FILE ending in .prom in the directory that collector reads): "
                  "radios updated by cable and outcome, radios not updated, cables by state, updates "
                  "running, paused, the last completed radio's time, records the log holds back, the "
                  "version. Written whole (a scrape never reads half of it) as each radio ends and "
                  "every 15 seconds; removed when the station ends."),
        QStringLiteral("FILE")};
    // Read only by readArguments, which splices the file's settings into the arguments and parses
    // them again.
    const QCommandLineOption config{
        QStringLiteral("config"),
        translate("station",
                  "Read the station's settings from FILE (the service reads /etc/rqv5flash/station.conf): "
                  "'name = value' lines named as the options (image, image-label, operator, baud, "
                  "access-code, log, metrics, rearm-after, stop-grace) and 'ports = PORT...'; '#' begins a "
                  "comment. Options and PORTs given on the command line win."),
        QStringLiteral("FILE")};
    const QCommandLineOption json{QStringLiteral("json"),
                                  translate("station", "Print every state change and log record as one JSON "
                                                       "object a line on standard output; progress goes to "
                                                       "standard error.")};
    const QCommandLineOption window{QStringLiteral("window"),
                                    translate("station", "Show the station in a window (needs a display).")};
    // No default value: bus is read only when the option is set, and otherwise the request keeps
    // StationBusChoice::Auto.
    const QCommandLineOption bus{
        QStringLiteral("bus"),
        translate("station",
                  "Run the station on BUS: 'system' (the service), 'session' (the user's own) or 'none'. "
                  "Without --bus and without PORT, a station already running on the session bus, else on "
                  "the system bus, is shown instead of starting another; otherwise the station runs here "
                  "and is on the session bus when there is one."),
        QStringLiteral("BUS")};
};

StationParser::StationParser()
    : command(
          QStringLiteral("station"),
          QStringLiteral("[--image FILE] [--baud RATE] [--access-code CODE] [--log FILE] "
                         "[--metrics FILE] [--rearm-after SECONDS] [--stop-grace SECONDS] [--config FILE] "
                         "[--json] [--window] [--bus BUS] [PORT...]"),
          translate(
              "station",
              "Run an update station: watch every PORT (without PORT every USB and ACM adapter, also "
              "those plugged in later) for a radio put on its cable, update each radio once while it "
              "stays on, and log every attempt. Ctrl-C starts no new radio and lets running updates "
              "end; a second Ctrl-C abandons them. SIGHUP (the terminal closed, a logout) does what the "
              "first Ctrl-C does, however often it comes; SIGTERM (a service manager, a shutdown) too, "
              "and abandons the updates still running after --stop-grace. While the log takes no record "
              "(a full disk) no new radio starts; the station keeps what it could not write, tries again "
              "every few seconds and goes on once the log takes it. PORT is a device path (/dev/ttyUSB0) or "
              "COM1..COM16. Exit status: 0 after a stop, 1 when the log could not be written, 2 for "
              "a usage error, a refused image, a log that cannot be opened or a --metrics FILE in no "
              "writable directory (no port is opened), 130 when updates were abandoned.\n\n"
              "Each cable has a line with its state and what to do: 'waiting for a radio' (put one on); "
              "'updating' with its step, percent and time (leave the radio on); 'completed' (take it off); "
              "'failed' with what went wrong (take it off and put it back to try again; after two failures "
              "on one cable try another cable); 'interrupted' (stopped by a second Ctrl-C: the radio may "
              "have no working firmware, put it back on); 'no signal' (not even the cable's echo comes "
              "back: check the cable and the adapter); 'unplugged' (plug the adapter in); 'wrong region' "
              "(a radio for another region: take it off, it is not updated); 'not a radio' (an answer no "
              "RQ-V5 gives, or bytes sent unasked: take it off; probed only every 10 s); 'in use' (another "
              "program holds the port, named when it can be seen: close it); 'stopping: no new radio' (after "
              "Ctrl-C, SIGHUP or SIGTERM); 'waiting for the log: no new radio' (the log takes no record). "
              "'check this cable' marks a cable whose last three radios failed while other "
              "cables completed theirs.")) {
    command.parser.addOptions(write.list() + QList<QCommandLineOption>{log, metrics, rearmAfter, stopGrace,
                                                                       config, json, window, bus});
    command.parser.addPositionalArgument(QStringLiteral("PORT"), portArgumentHelp(),
                                         QStringLiteral("[PORT...]"));
}

// Pairs a message with the "station" context, the same context under which the QT_TRANSLATE_NOOP
// marks of its callers record it.
Said said(const char* source) {
    return {"station", source};
}

// The kind stays Refused by default. Only json and window are copied, so that the refusal can
// still be given as a JSON line or in the window; every other field keeps its default.
StationArguments refused(const Said& refusal, const StationRequest& known) {
    StationArguments arguments;
    arguments.refusal = refusal;
    arguments.request.json = known.json;
    arguments.request.window = known.window;
    return arguments;
}

// A positive number of seconds, decimals allowed, as whole milliseconds.
std::optional<int> secondsMs(const QString& text) {
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // Refuses text that is not a number, infinities and NaN, zero and negatives, and anything
    // above 86400 seconds (one day).
    if (!ok || !std::isfinite(seconds) || seconds <= 0 || seconds > 86400)
        return std::nullopt;
    // Rounds to the nearest millisecond: "0.5" gives 500. A tiny positive value such as "0.0001"
    // would round to 0, and max keeps it at 1 ms.
    return std::max(1, int(std::lround(seconds * 1000)));
}

// Returns the first refusal it meets. The request may be partly filled by then, but readArguments
// then passes it through refused, which drops all of it but json and window.
std::optional<Said> readOptions(const StationParser& p, StationRequest& request) {
    const QCommandLineParser& parser = p.command.parser;
    WriteSettings write;
    if (const auto error = readWriteOptions(parser, p.write, write))
        return error;
    request.options = write.options;
    request.imagePath = write.imagePath;
    request.wrongAccessCode = write.wrongAccessCode;
    request.operatorName = write.operatorName;
    request.imageLabel = write.imageLabel;
    // Both paths go through readFileOption; an error from either stops the reading before the
    // times are checked.
    if (const auto error = readFileOption(parser, p.log, request.logPath))
        return error;
    if (const auto error = readFileOption(parser, p.metrics, request.metricsPath))
        return error;
    // "3" becomes 3000 ms; a bad value is refused with the text as it was given.
    const auto rearm = secondsMs(parser.value(p.rearmAfter));
    if (!rearm)
        return said(QT_TRANSLATE_NOOP("station",
                                      "--rearm-after %1: a number of seconds greater than 0 (0.5, 3, 10)"))
            .arg(parser.value(p.rearmAfter));
    request.rearmAfterMs = *rearm;
    const auto grace = secondsMs(parser.value(p.stopGrace));
    if (!grace)
        return said(QT_TRANSLATE_NOOP("station",
                                      "--stop-grace %1: a number of seconds greater than 0 (10, 75)"))
            .arg(parser.value(p.stopGrace));
    request.stopGraceMs = *grace;
    if (parser.isSet(p.bus)) {
        const QString bus = parser.value(p.bus);
        // The comparison is exact and case-sensitive, so "System" is refused like any other word.
        if (bus == QLatin1String("system"))
            request.bus = StationBusChoice::System;
        else if (bus == QLatin1String("session"))
            request.bus = StationBusChoice::Session;
        else if (bus == QLatin1String("none"))
            request.bus = StationBusChoice::None;
        else
            return said(QT_TRANSLATE_NOOP("station", "--bus %1: system, session or none")).arg(bus);
    }
    return std::nullopt;
}

// The settings a station's file may hold, named as the options they stand for.
const QStringList ConfigNames{QStringLiteral("image"),       QStringLiteral("image-label"),
                              QStringLiteral("operator"),    QStringLiteral("baud"),
                              QStringLiteral("access-code"), QStringLiteral("log"),
                              QStringLiteral("metrics"),     QStringLiteral("rearm-after"),
                              QStringLiteral("stop-grace"),  QStringLiteral("ports")};

// The options a settings file stands for, and its ports; nullopt with `error`
// set when it cannot be read or holds what is not a setting.
std::optional<std::pair<QStringList, QStringList>> readConfigFile(const QString& path, Said& error) {
    QHash<QString, QString> values;
    // Only the names in ConfigNames are allowed; any other name, or a file that cannot be read,
    // gives the refusal.
    if (auto refusal = readSettingsFile(path, ConfigNames, values)) {
        error = *refusal;
        return std::nullopt;
    }
    QStringList options;
    QStringList ports;
    // Goes through the names in ConfigNames order, so the options always come out in that order,
    // whatever order the file uses.
    for (const QString& name : ConfigNames) {
        QString value = values.value(name);
        // Strips one pair of enclosing double quotes: image = "/srv/fw one.bin" gives /srv/fw
        // one.bin. A value that is a lone quote mark is kept as it is.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        if (value.isEmpty()) // left empty: the option's default
            continue;
        if (name == QLatin1String("ports"))
            ports = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        else
            options << QStringLiteral("--") + name << value;
    }
    return std::make_pair(options, ports);
}

// The command line with the settings of its --config file put in: the file's
// options first, so that the command line's own win, and the file's ports only
// when the command line names none.
std::optional<QStringList> withConfigFile(const StationParser& p, const QStringList& arguments, Said& error) {
    const QCommandLineParser& parser = p.command.parser;
    const auto settings = readConfigFile(parser.value(p.config), error);
    if (!settings)
        return std::nullopt;
    // The first argument, the command name, must stay first.
    QStringList expanded{arguments.first()};
    // The file's options come just after it. The command line's own options follow them, and since
    // the parser's value() gives the last value given for an option, the command line's value
    // wins.
    expanded << settings->first;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // --config is dropped in both forms; the separate form also skips the next argument, its
        // FILE.
        if (arguments[i] == QLatin1String("--config")) {
            ++i;
            continue;
        }
        if (!arguments[i].startsWith(QLatin1String("--config=")))
            expanded << arguments[i];
    }
    // The file's ports are appended only when the command line names no PORT, so the file can
    // never add ports to those given.
    if (parser.positionalArguments().isEmpty())
        expanded << settings->second;
    return expanded;
}

// configRead is true on the second pass, so the expanded arguments are never expanded again and
// the recursion goes at most one level deep.
StationArguments readArguments(const QStringList& arguments, bool configRead) {
    StationParser p;
    const QCommandLineParser& parser = p.command.parser;
    const auto parseError = p.command.read(arguments);
    StationRequest request;
    // json and window are read before the parse error is checked, so that even a refusal is
    // reported in the mode that was asked for.
    request.json = parser.isSet(p.json);
    request.window = parser.isSet(p.window);
    if (parseError)
        return refused(*parseError, request);
    // Help wins over every other check: --help with a bad option value still gives the help.
    if (p.command.helpRequested())
        return {StationArguments::Kind::Help, request, p.command.helpText(), {}};
    if (parser.isSet(p.config) && !configRead) {
        Said error;
        const auto expanded = withConfigFile(p, arguments, error);
        if (!expanded)
            return refused(error, request);
        return readArguments(*expanded, true);
    }
    if (const auto error = readOptions(p, request))
        return refused(*error, request);
    if (const auto error = collectPorts(parser.positionalArguments(), false, request.ports, true))
        return refused(*error, request);
    // A device path not there yet is a cable whose adapter is unplugged: it is
    // watched, and updated from, once it appears. What is there must be a
    // serial device.
    QList<RadioPort> present;
    for (const RadioPort& port : std::as_const(request.ports)) {
        // Only a device path (com == 0) may be missing. It gets a warning and stays in
        // request.ports; a COM port is always checked.
        if (port.com == 0 && !QFileInfo::exists(port.device))
            request.warnings << portNotThereYetText(port.name);
        else
            present << port;
    }
    // Only the ports already present are checked as serial devices, so a missing adapter never
    // causes a refusal.
    if (const auto error = checkSerialDevices(present))
        return refused(*error, request);
    return {StationArguments::Kind::Run, request, {}, {}};
}

} // namespace

StationArguments readStationArguments(const QStringList& arguments) {
    return readArguments(arguments, false);
}

// A plain scan, without parsing, so the caller can create a QApplication before the command runs.
// Only an exact "--window" argument after a first argument "station" counts; --window cannot come
// from a --config file, as it is not among ConfigNames.
bool asksForStationWindow(const QStringList& arguments) {
    return !arguments.isEmpty() && arguments.first() == QLatin1String("station") &&
           arguments.contains(QStringLiteral("--window"));
}

} // namespace rqv5::cli
