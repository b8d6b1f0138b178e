#include "update_request.h"

#include "cli_output.h"
#include "link/link.h"
#include "link/link_options.h"
#include "port_arguments.h"
#include "words/translate.h"
#include "write_options.h"

#include <algorithm>

namespace rqv5::cli {

namespace {

// update's options, as its help lists them.
struct UpdateParser {
    UpdateParser();

    CommandParser command;
    const WriteOptions write;
    const QCommandLineOption json{QStringLiteral("json"),
                                  translate("update",
                                            "Print the results as one JSON document on standard output; "
                                            "progress goes to standard error.")};
    const QCommandLineOption log{QStringLiteral("log"),
                                 translate("update",
                                           "Append a start and an end record of every radio's update "
                                           "to FILE, as JSON Lines."),
                                 QStringLiteral("FILE")};
    const QCommandLineOption all{QStringLiteral("all"),
                                 translate("update", "Update the radio on every USB and ACM serial port.")};
};

UpdateParser::UpdateParser()
    : command(
          QStringLiteral("update"),
          QStringLiteral(
              "[--image FILE] [--baud 9600|38400|57600] [--access-code CODE] [--json] [--log FILE] [--all] "
              "PORT..."),
          translate("update",
                    "Update the radio on every PORT at the same time, as the window's Start button "
                    "does: identify, connect, erase, write, end. PORT is a device path (/dev/ttyUSB0) "
                    "or COM1..COM16 as the window numbers them. Exit status: 0 when every radio "
                    "completed, 1 when any did not or a log record could not be written, 2 for a usage "
                    "error, a refused image or a log that cannot be opened (no port is opened), 130 "
                    "after Ctrl-C.")) {
    command.parser.addOptions(write.list() + QList<QCommandLineOption>{json, log, all});
    command.parser.addPositionalArgument(QStringLiteral("PORT"), portArgumentHelp(),
                                         QStringLiteral("PORT..."));
}

Said said(const char* source) {
    return {"update", source};
}

UpdateArguments refused(const Said& refusal, bool json, bool pointToHelp = true) {
    UpdateArguments arguments;
    arguments.kind = UpdateArguments::Kind::Refused;
    arguments.refusal = refusal;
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
        return {UpdateArguments::Kind::Help, {}, p.command.helpText(), {}, false};

    UpdateRequest request;
    request.json = json;
    WriteSettings write;
    if (const auto error = readWriteOptions(parser, p.write, write))
        return refused(*error, json);
    request.options = write.options;
    request.imagePath = write.imagePath;
    request.wrongAccessCode = write.wrongAccessCode;
    request.operatorName = write.operatorName;
    request.imageLabel = write.imageLabel;
    if (const auto error = readFileOption(parser, p.log, request.logPath))
        return refused(*error, json);

    const bool all = parser.isSet(p.all);
    if (const auto error = collectPorts(parser.positionalArguments(), all, request.ports))
        return refused(*error, json);
    if (const auto error = checkSerialDevices(request.ports))
        return refused(*error, json);
    if (request.ports.isEmpty() && all)
        return refused(
            said(QT_TRANSLATE_NOOP("update", "--all: no USB or ACM serial port found; check the cables")),
            json, false);
    if (request.ports.isEmpty())
        return refused(
            said(QT_TRANSLATE_NOOP("update", "no PORT given (a device path or COM1..COM16, or --all)")),
            json);
    return {UpdateArguments::Kind::Run, request, {}, {}, false};
}

} // namespace rqv5::cli
