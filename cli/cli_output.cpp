#include "cli_output.h"

#include "words/translate.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <cstdio>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace rqv5::cli {

QCommandLineOption jsonOption() {
    return {QStringLiteral("json"), translate("cli_output", "Print one JSON object.")};
}

namespace {

bool write(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    const bool written = std::fwrite(bytes.constData(), 1, size, stream) == size;
    return std::fflush(stream) == 0 && written;
}

qsizetype indentOf(const QString& line) {
    qsizetype n = 0;
    while (n < line.size() && line[n] == QLatin1Char(' '))
        ++n;
    return n;
}

// A character a terminal draws two columns wide: kana, kanji, hangul, the
// full-width forms.
bool isWide(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF && u != 0x303F) ||
           (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) ||
           (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6);
}

qsizetype columnsOf(const QString& text) {
    qsizetype n = 0;
    for (const QChar c : text)
        n += displayColumns(c);
    return n;
}

// The help's first line: "Usage: " as the language words it.
QString usageLabel() {
    return translate("cli_output", "Usage: ");
}

// The column of the second of a line's two columns (its first ends in two
// blanks), or 0 for a line of one column.
qsizetype secondColumn(const QString& line) {
    static const QRegularExpression twoColumns(QStringLiteral("^( *\\S.*?  +)\\S"));
    const auto match = twoColumns.match(line);
    return match.hasMatch() ? columnsOf(match.captured(1)) : 0;
}

// Where a continued line starts: under the words after "Usage: ", under the
// second column, or under the line's own indent.
qsizetype hangingIndent(const QString& line) {
    if (line.startsWith(usageLabel()))
        return columnsOf(usageLabel());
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
        if (!lines.isEmpty() && indent > 2 && indent < line.size() && indent == secondColumn(lines.last())) {
            // Japanese has no blank to break at: a break between two of its
            // characters joins without one.
            const QString rest = line.mid(indent);
            const bool unspaced =
                !lines.last().isEmpty() && isWide(lines.last().back()) && isWide(rest.front());
            lines.last() += (unspaced ? QString() : QStringLiteral(" ")) + rest;
        } else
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

// Japanese runs on without blanks: a line may break between two characters
// where either is wide, but not before closing punctuation nor after opening.
bool breaksBefore(const QString& word, qsizetype i) {
    static const QString noBreakBefore =
        QStringLiteral("\u3001\u3002\uFF0C\uFF0E\u30FB\uFF1A\uFF1B\uFF1F\uFF01\uFF09\u300D\u300F\u3011"
                       "\u30FC\u3063\u3083\u3085\u3087\u30C3\u30E3\u30E5\u30E7\u30A1\u30A3\u30A5\u30A7"
                       "\u30A9\u3041\u3043\u3045\u3047\u3049,.:;!?)]'\"");
    static const QString noBreakAfter = QStringLiteral("\uFF08\u300C\u300E\u3010([");
    const QChar before = word[i - 1], after = word[i];
    return (isWide(before) || isWide(after)) && !noBreakBefore.contains(after) &&
           !noBreakAfter.contains(before);
}

struct Piece {
    QString text;
    bool spaced; // a blank stood before it
};

QList<Piece> piecesOf(const QString& text) {
    QList<Piece> pieces;
    for (const QString& word : wordsOf(text)) {
        qsizetype from = 0;
        for (qsizetype i = 1; i < word.size(); ++i)
            if (breaksBefore(word, i)) {
                pieces.append({word.mid(from, i - from), from == 0});
                from = i;
            }
        pieces.append({word.mid(from), from == 0});
    }
    return pieces;
}

void wrapLine(const QString& line, qsizetype limit, QString& out) {
    qsizetype hanging = hangingIndent(line);
    if (hanging > limit / 2) // a narrow terminal: continue just inside the line's own indent
        hanging = std::min<qsizetype>(indentOf(line) + 4, limit / 2);
    QString current = line.left(indentOf(line));
    qsizetype width = columnsOf(current);
    bool empty = true; // no word on the current output line yet
    for (const Piece& piece : piecesOf(line.mid(indentOf(line)))) {
        const qsizetype gap = !empty && piece.spaced ? 1 : 0;
        const qsizetype pieceWidth = columnsOf(piece.text);
        if (!empty && width + gap + pieceWidth > limit) {
            out += current + QLatin1Char('\n');
            current = QString(hanging, QLatin1Char(' '));
            width = hanging;
            empty = true;
        }
        if (!empty && piece.spaced) {
            current += QLatin1Char(' ');
            ++width;
        }
        current += piece.text;
        width += pieceWidth;
        empty = piece.text.isEmpty() && empty;
    }
    out += current;
}

} // namespace

qsizetype displayColumns(const QString& text) {
    return columnsOf(text);
}

int displayColumns(QChar c) {
    // A character beyond the first plane (an emoji, a rarer kanji) comes as
    // two halves: the pair is drawn two columns wide.
    if (c.isHighSurrogate())
        return 2;
    if (c.isLowSurrogate())
        return 0;
    return isWide(c) ? 2 : 1;
}

QString leftColumns(const QString& text, qsizetype columns) {
    qsizetype shown = 0, end = 0;
    for (; end < text.size(); ++end) {
        const int width = displayColumns(text[end]);
        if (shown + width > columns)
            break;
        shown += width;
    }
    // Never half of a pair beyond the first plane.
    if (end > 0 && end < text.size() && text[end].isLowSurrogate())
        --end;
    return text.left(end);
}

QString rightColumns(const QString& text, qsizetype columns) {
    qsizetype shown = 0, begin = text.size();
    for (; begin > 0; --begin) {
        const QChar c = text[begin - 1];
        // A pair counts where its first half is.
        const int width = c.isLowSurrogate() ? 2 : c.isHighSurrogate() ? 0 : displayColumns(c);
        if (shown + width > columns)
            break;
        shown += width;
    }
    if (begin < text.size() && text[begin].isLowSurrogate())
        ++begin;
    return text.mid(begin);
}

QString padColumns(const QString& text, qsizetype columns) {
    return text + QString(std::max<qsizetype>(0, columns - columnsOf(text)), QLatin1Char(' '));
}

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
        if (columnsOf(lines[i]) <= limit)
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

bool printOutChecked(const QString& text) {
    std::clearerr(stdout);
    return write(stdout, text);
}

bool outputClosed() {
    // A pipe whose reader has gone reports an error on its writing end, a
    // terminal that was closed a hang-up; a file never does.
    pollfd out{STDOUT_FILENO, 0, 0};
    return ::poll(&out, 1, 0) == 1 && (out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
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
    printErr(translate("cli_output", "rqv5flash: %1\nTry '%2' for more information.\n").arg(message, help));
    return 2;
}

CommandParser::CommandParser(QString command_, QString synopsis_, QString description)
    : command(std::move(command_)), synopsis(std::move(synopsis_)),
      help_(QStringList{QStringLiteral("h"), QStringLiteral("help")},
            translate("cli_output", "Show this help.")) {
    parser.setApplicationDescription(description);
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser.addOption(help_);
}

namespace {

// The option parser's complaint, said again from what it found: Qt words it in
// its own context, which Qt's translations cover, and hands out only the
// words. Not marked for lupdate: the program's translation must not cover Qt's.
Said parserComplaint(const QCommandLineParser& parser, const QStringList& arguments) {
    const char* const context = "QCommandLineParser";
    const QString words = parser.errorText();
    // A missing or unexpected value stops the parse at its argument; its name
    // is the argument as given, without a value after '='.
    for (const QString& argument : arguments)
        for (const QString& name : {argument, argument.left(argument.indexOf(QLatin1Char('=')))})
            for (const char* source : {"Missing value after '%1'.", "Unexpected value after '%1'."})
                if (Said said = Said(context, source).arg(name); said.shown() == words)
                    return said;
    const QStringList unknown = parser.unknownOptionNames();
    if (unknown.size() == 1)
        return Said(context, "Unknown option '%1'.").arg(unknown.constFirst());
    if (unknown.size() > 1)
        return Said(context, "Unknown options: %1.").arg(unknown.join(QStringLiteral(", ")));
    return Said::plain(words);
}

} // namespace

std::optional<Said> CommandParser::read(const QStringList& arguments) {
    if (!parser.parse(arguments))
        return parserComplaint(parser, arguments);
    return std::nullopt;
}

bool CommandParser::helpRequested() const {
    return parser.isSet(help_);
}

int CommandParser::parse(const QStringList& arguments) {
    if (const auto error = read(arguments))
        return usageError(error->shown(), command);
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
    return usageLabel() + QStringLiteral("rqv5flash %1 %2\n").arg(command, synopsis) + text;
}

} // namespace rqv5::cli
