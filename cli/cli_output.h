#pragma once

#include "words/said.h"

#include <QCommandLineParser>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace rqv5::cli {

// Results go to standard output, diagnostics to standard error, both as UTF-8.
void printOut(const QString& text);
// printOut(), telling whether all of `text` reached the output: false once the
// output is closed (a pipe whose reader ended, as `| head -1` does) or failed.
bool printOutChecked(const QString& text);
// The standard output can take nothing more: its reader is gone.
bool outputClosed();
void printErr(const QString& text);
void printJson(const QJsonObject& object);

// The width of the terminal on standard output in columns, or 80 when it is no
// terminal or does not say.
int outputColumns();
// `text` with every line longer than `columns` - 1 terminal columns broken
// between words (or between two Japanese characters). A continued line keeps its indent; a line in two
// columns ("  --json Print ...") continues under its second column; a line already continued that way is
// first joined to the line it continues.
QString wrapText(const QString& text, int columns);
// How many columns a terminal gives `text`: two for a kana, a kanji or any
// other wide character, one for the rest.
qsizetype displayColumns(const QString& text);
// The columns one character takes: 2 for a wide one (kana, kanji, the first
// half of a pair beyond the first plane), 0 for a pair's second half, else 1.
int displayColumns(QChar c);

// The start (the end) of `text` that fits in `columns` terminal columns; a
// wide character that would not fit whole is left out.
QString leftColumns(const QString& text, qsizetype columns);
QString rightColumns(const QString& text, qsizetype columns);

// `text` followed by blanks up to `columns` terminal columns.
QString padColumns(const QString& text, qsizetype columns);

// A help text on standard output, wrapped to the terminal.
void printHelp(const QString& text);

// "rqv5flash: <message>" on standard error and the hint where help is; returns
// the usage exit status.
int usageError(const QString& message, const QString& command = {});

// The --json option of a command that prints one JSON object.
QCommandLineOption jsonOption();

// A command's parser: GNU-style options, and its own --help whose text starts
// with the command's synopsis.
struct CommandParser {
    CommandParser(QString command, QString synopsis, QString description);

    QCommandLineParser parser;
    QString command;
    QString synopsis;

    // Parses `arguments` (the command's name first). Returns -1 to go on, or the
    // exit status to end with: 0 after --help, 2 after a usage error.
    int parse(const QStringList& arguments);
    // The same without printing anything: the parser's complaint, or nothing
    // when the arguments parsed; helpRequested() then tells whether --help was given.
    std::optional<Said> read(const QStringList& arguments);
    bool helpRequested() const;
    QString helpText() const;

private:
    QCommandLineOption help_;
};

} // namespace rqv5::cli
