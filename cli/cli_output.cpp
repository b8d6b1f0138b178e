#include "cli_output.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace rqv5::cli {

namespace {

void write(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

qsizetype indentOf(const QString& line) {
    qsizetype n = 0;
    while (n < line.size() && line[n] == QLatin1Char(' '))
        ++n;
    return n;
}

// The column of the second of a line's two columns (its first ends in two
// blanks), or 0 for a line of one column.
qsizetype secondColumn(const QString& line) {
    static const QRegularExpression twoColumns(QStringLiteral("^( *\\S.*?  +)\\S"));
    const auto match = twoColumns.match(line);
    return match.hasMatch() ? match.capturedLength(1) : 0;
}

// Where a continued line starts: under the words after "Usage: ", under the
// second column, or under the line's own indent.
qsizetype hangingIndent(const QString& line) {
    if (line.startsWith(QLatin1String("Usage: ")))
        return 7;
    if (const qsizetype column = secondColumn(line); column > 0)
        return column;
    return indentOf(line);
}

// The lines of `text` with the continuation lines of a two-column entry joined
// to the entry: each line as its writer meant it, however it was broken.
QStringList logicalLines(const QString& text) {
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const qsizetype indent = indentOf(line);
        if (!lines.isEmpty() && indent > 2 && indent < line.size() && indent == secondColumn(lines.last()))
            lines.last() += QLatin1Char(' ') + line.mid(indent);
        else
            lines.append(line);
    }
    return lines;
}

// The words of `text` between single blanks; an option in brackets
// ("[--access-code CODE]") stays one word.
QStringList wordsOf(const QString& text) {
    QStringList words{QString()};
    int depth = 0;
    for (const QChar c : text) {
        depth += c == QLatin1Char('[') ? 1 : c == QLatin1Char(']') ? -1 : 0;
        if (c == QLatin1Char(' ') && depth <= 0)
            words.append(QString());
        else
            words.last() += c;
    }
    return words;
}

void wrapLine(const QString& line, qsizetype limit, QString& out) {
    qsizetype hanging = hangingIndent(line);
    if (hanging > limit / 2) // a narrow terminal: continue just inside the line's own indent
        hanging = std::min<qsizetype>(indentOf(line) + 4, limit / 2);
    QString current = line.left(indentOf(line));
    bool empty = true; // no word on the current output line yet
    for (const QString& word : wordsOf(line.mid(indentOf(line)))) {
        if (!empty && current.size() + 1 + word.size() > limit) {
            out += current + QLatin1Char('\n');
            current = QString(hanging, QLatin1Char(' '));
            empty = true;
        }
        if (!empty)
            current += QLatin1Char(' ');
        current += word;
        empty = word.isEmpty() && empty;
    }
    out += current;
}

} // namespace

int outputColumns() {
    winsize size{};
    if (::isatty(STDOUT_FILENO) == 1 && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

QString wrapText(const QString& text, int columns) {
    const qsizetype limit = std::max(columns - 1, 10);
    QString out;
    const QStringList lines = logicalLines(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].size() <= limit)
            out += lines[i];
        else
            wrapLine(lines[i], limit, out);
        if (i + 1 < lines.size())
            out += QLatin1Char('\n');
    }
    return out;
}

void printHelp(const QString& text) {
    printOut(wrapText(text, outputColumns()));
}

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
        printHelp(helpText());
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
