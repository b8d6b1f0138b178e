#include "update_request.h"

#include "cli_output.h"
#include "link/link.h"
#include "link/link_options.h"
#include "port_arguments.h"

#include <algorithm>

namespace rqv5::cli {

namespace {

// update's options, as its help lists them.
struct UpdateParser {
    UpdateParser();

    CommandParser command;
    const QCommandLineOption image{QStringLiteral("image"),
                                   QStringLiteral("Write FILE instead of the built-in firmware."),
                                   QStringLiteral("FILE")};
    const QCommandLineOption baud{QStringLiteral("baud"),
                                  QStringLiteral("Line rate: 9600, 38400 or 57600 (the default)."),
                                  QStringLiteral("RATE"), QStringLiteral("57600")};
    const QCommandLineOption accessCode{QStringLiteral("access-code"),
                                        QStringLiteral("Also erase and write the boot block when CODE is the "
                                                       "access code, as the window's pin-number box does."),
                                        QStringLiteral("CODE")};
    const QCommandLineOption json{QStringLiteral("json"),
                                  QStringLiteral("Print the results as one JSON document on standard output; "
                                                 "progress goes to standard error.")};
    const QCommandLineOption log{QStringLiteral("log"),
                                 QStringLiteral("Append a start and an end record of every radio's update "
                                                "to FILE, as JSON Lines."),
                                 QStringLiteral("FILE")};
    const QCommandLineOption all{QStringLiteral("all"),
                                 QStringLiteral("Update the radio on every USB and ACM "
                                                "serial port.")};
};

UpdateParser::UpdateParser()
    : command(
          QStringLiteral("update"),
          QStringLiteral(
              "[--image FILE] [--baud 9600|38400|57600] [--access-code CODE] [--json] [--log FILE] [--all] "
              "PORT..."),
          QStringLiteral("Update the radio on every PORT at the same time, as the window's Start button "
                         "does: identify, connect, erase, write, end. PORT is a device path (/dev/ttyUSB0) "
                         "or COM1..COM16 as the window numbers them. Exit status: 0 when every radio "
                         "completed, 1 when any did not or a log record could not be written, 2 for a usage "
                         "error, a refused image or a log that cannot be opened (no port is opened), 130 "
                         "after Ctrl-C.")) {
    command.parser.addOptions({image, baud, accessCode, json, log, all});
    command.parser.addPositionalArgument(
        QStringLiteral("PORT"), QStringLiteral("A device path or COM1..COM16."), QStringLiteral("PORT..."));
}

UpdateArguments refused(const QString& text, bool json, bool pointToHelp = true) {
    UpdateArguments arguments;
    arguments.kind = UpdateArguments::Kind::Refused;
    arguments.text = text;
    arguments.request.json = json;
    arguments.pointToHelp = pointToHelp;
    return arguments;
}

} // namespace

bool UpdateRequest::bootBlock() const {
    return options.pinNumber == Link::AccessCode;
}

UpdateArguments readUpdateArguments(const QStringList& arguments) {
    UpdateParser p;
    QCommandLineParser& parser = p.command.parser;
    const auto parseError = p.command.read(arguments);
    const bool json = parser.isSet(p.json);
    if (parseError)
        return refused(*parseError, json);
    if (p.command.helpRequested())
        return {UpdateArguments::Kind::Help, {}, p.command.helpText(), false};

    UpdateRequest request;
    request.json = json;
    const auto rate = std::find_if(LineRates.begin(), LineRates.end(),
                                   [&](int r) { return QString::number(r) == parser.value(p.baud); });
    if (rate == LineRates.end())
        return refused(
            QStringLiteral("--baud %1: the rates are 9600, 38400 and 57600").arg(parser.value(p.baud)), json);
    request.options.baud = *rate;
    if (parser.isSet(p.image) && parser.value(p.image).isEmpty())
        return refused(QStringLiteral("--image needs a file name"), json);
    request.imagePath = parser.value(p.image);
    if (parser.isSet(p.log) && parser.value(p.log).isEmpty())
        return refused(QStringLiteral("--log needs a file name"), json);
    request.logPath = parser.value(p.log);
    request.options.pinNumber = parser.value(p.accessCode);
    request.wrongAccessCode = parser.isSet(p.accessCode) && !request.bootBlock();

    const bool all = parser.isSet(p.all);
    if (const auto error = collectPorts(parser.positionalArguments(), all, request.ports))
        return refused(*error, json);
    if (const auto error = checkSerialDevices(request.ports))
        return refused(*error, json);
    if (request.ports.isEmpty() && all)
        return refused(QStringLiteral("--all: no USB or ACM serial port found; check the cables"), json,
                       false);
    if (request.ports.isEmpty())
        return refused(QStringLiteral("no PORT given (a device path or COM1..COM16, or --all)"), json);
    return {UpdateArguments::Kind::Run, request, {}, false};
}

} // namespace rqv5::cli
