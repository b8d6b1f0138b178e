#include "cli_output.h"

#include <QJsonDocument>
#include <cstdio>

namespace rqv5::cli {

namespace {

void write(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

void printOut(const QString& text) {
    write(stdout, text);
}

void printErr(const QString& text) {
    write(stderr, text);
}

void printJson(const QJsonObject& object) {
    printOut(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
}

int usageError(const QString& message, const QString& command) {
    const QString help = command.isEmpty() ? QStringLiteral("rqv5flash --help")
                                           : QStringLiteral("rqv5flash %1 --help").arg(command);
    printErr(QStringLiteral("rqv5flash: %1\nTry '%2' for more information.\n").arg(message, help));
    return 2;
}

CommandParser::CommandParser(QString command_, QString synopsis_, QString description)
    : command(std::move(command_)), synopsis(std::move(synopsis_)),
      help_(QStringList{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")) {
    parser.setApplicationDescription(description);
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser.addOption(help_);
}

std::optional<QString> CommandParser::read(const QStringList& arguments) {
    if (!parser.parse(arguments))
        return parser.errorText();
    return std::nullopt;
}

bool CommandParser::helpRequested() const {
    return parser.isSet(help_);
}

int CommandParser::parse(const QStringList& arguments) {
    if (const auto error = read(arguments))
        return usageError(*error, command);
    if (helpRequested()) {
        printOut(helpText());
        return 0;
    }
    return -1;
}

QString CommandParser::helpText() const {
    // QCommandLineParser's own first line names the program's path; ours names the command.
    QString text = parser.helpText();
    text.remove(0, text.indexOf(QLatin1Char('\n')) + 1);
    return QStringLiteral("Usage: rqv5flash %1 %2\n").arg(command, synopsis) + text;
}

} // namespace rqv5::cli
