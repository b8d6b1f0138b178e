// The manual page and the bash completion against the program itself: every
// command and every long option that `rqv5flash --help` and
// `rqv5flash COMMAND --help` list is documented and completed, so neither falls
// behind when the command line grows.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

const QString kProgram = QStringLiteral(RQV5_PROGRAM);
const QString kCompletion = QStringLiteral(RQV5_SOURCE_DIR "/packaging/rqv5flash.bash-completion");
const QString kManual = QStringLiteral(RQV5_SOURCE_DIR "/packaging/rqv5flash.1.in");

QString run(const QStringList& arguments) {
    QProcess program;
    program.start(kProgram, arguments);
    if (!program.waitForFinished(10000) || program.exitStatus() != QProcess::NormalExit ||
        program.exitCode() != 0)
        return {};
    return QString::fromUtf8(program.readAllStandardOutput());
}

// The words of the help's "Commands:" section.
QStringList commandsIn(const QString& help) {
    QStringList commands;
    const qsizetype start = help.indexOf(QLatin1String("\nCommands:\n"));
    if (start < 0)
        return commands;
    const QString section =
        help.mid(start + 11, help.indexOf(QLatin1String("\n\n"), start + 11) - start - 11);
    for (const QString& line : section.split(QLatin1Char('\n')))
        commands << line.trimmed().section(QLatin1Char(' '), 0, 0);
    return commands;
}

// The long options of the help's "Options:" section.
QStringList optionsIn(const QString& help) {
    QStringList options;
    const qsizetype start = help.indexOf(QLatin1String("\nOptions:\n"));
    if (start < 0)
        return options;
    static const QRegularExpression option(QStringLiteral("^\\s+(?:-\\w, )?(--[a-z][a-z-]*)"),
                                           QRegularExpression::MultilineOption);
    for (auto it = option.globalMatch(help.mid(start)); it.hasNext();)
        options << it.next().captured(1);
    return options;
}

QStringList complete(const QStringList& words) {
    QProcess bash;
    bash.start(QStringLiteral("bash"),
               QStringList{QStringLiteral("-c"),
                           QStringLiteral("source \"$1\" && shift && COMP_WORDS=(\"$@\") && "
                                          "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _rqv5flash && "
                                          "printf '%s\\n' \"${COMPREPLY[@]}\""),
                           QStringLiteral("driver"), kCompletion} +
                   words);
    if (!bash.waitForFinished(10000) || bash.exitCode() != 0)
        return {};
    return QString::fromUtf8(bash.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString manual() {
    QFile file(kManual);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // roff writes a minus sign in an option as \-.
    return QString::fromUtf8(file.readAll()).replace(QLatin1String("\\-"), QLatin1String("-"));
}

} // namespace

class CommandDocsTest : public QObject {
    Q_OBJECT

private slots:
    void knowsEveryCommand() {
        const QStringList commands = commandsIn(run({QStringLiteral("--help")}));
        QVERIFY2(!commands.isEmpty(), "rqv5flash --help lists no commands");
        const QStringList completed = complete({QStringLiteral("rqv5flash"), QString()});
        const QString page = manual();
        for (const QString& command : commands) {
            QVERIFY2(completed.contains(command), qPrintable(command + QStringLiteral(" is not completed")));
            QVERIFY2(page.contains(QStringLiteral(".B rqv5flash ") + command) ||
                         page.contains(QStringLiteral(".B ") + command + QLatin1Char('\n')),
                     qPrintable(command + QStringLiteral(" is not in the manual page")));
        }
    }

    // One row for the program and one for each command its help lists.
    void knowsEveryOption_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("rqv5flash") << QString();
        for (const QString& command : commandsIn(run({QStringLiteral("--help")})))
            QTest::newRow(qPrintable(QStringLiteral("rqv5flash ") + command)) << command;
    }

    void knowsEveryOption() {
        QFETCH(QString, command);
        QStringList arguments{QStringLiteral("--help")};
        QStringList words{QStringLiteral("rqv5flash")};
        if (!command.isEmpty()) {
            arguments.prepend(command);
            words << command;
        }
        const QStringList options = optionsIn(run(arguments));
        QVERIFY2(options.contains(QStringLiteral("--help")), "the help lists no options");

        const QStringList completed = complete(words << QStringLiteral("--"));
        const QString page = manual();
        for (const QString& option : options) {
            QVERIFY2(completed.contains(option), qPrintable(option + QStringLiteral(" is not completed")));
            QVERIFY2(page.contains(option),
                     qPrintable(option + QStringLiteral(" is not in the manual page")));
        }
    }
};

QTEST_GUILESS_MAIN(CommandDocsTest)
#include "tst_command_docs.moc"
