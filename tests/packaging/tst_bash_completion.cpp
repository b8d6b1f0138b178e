// The bash completion the package installs, run in bash as the shell runs it:
// the words on the command line so far in, the candidates it offers out.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Loads the completion, sets up the line as bash would for a Tab press at its
// end and prints what the completion offers, one per line.
const char* const kDriver = R"sh(
source "$1" || exit 3
shift
COMP_WORDS=("$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE="${COMP_WORDS[*]}"
COMP_POINT=${#COMP_LINE}
_rqv5flash
printf '%s\n' "${COMPREPLY[@]}"
)sh";

// Runs kDriver in a real bash: "driver" becomes $0, the completion file $1 and the words $2
// onward, which the driver's shift turns into COMP_WORDS. For {"rqv5flash","update","COM"} that
// gives COMP_CWORD 2. The working directory decides which files filename completion can see.
QStringList complete(const QStringList& words, const QString& workingDirectory) {
    QProcess bash;
    bash.setWorkingDirectory(workingDirectory);
    bash.start(QStringLiteral("bash"),
               QStringList{QStringLiteral("-c"), QString::fromLatin1(kDriver), QStringLiteral("driver"),
                           QStringLiteral(RQV5_SOURCE_DIR "/packaging/rqv5flash.bash-completion")} +
                   words);
    // A timeout after 10 s, a crash or a nonzero exit (3 when the completion cannot be sourced)
    // returns one marker string holding bash's stderr, so QCOMPARE shows why it failed.
    if (!bash.waitForFinished(10000) || bash.exitStatus() != QProcess::NormalExit || bash.exitCode() != 0)
        return {QStringLiteral("<bash failed: ") + QString::fromLocal8Bit(bash.readAllStandardError()) +
                QLatin1Char('>')};
    // printf leaves a trailing newline, and with COMPREPLY empty it prints a lone newline;
    // removing the empty strings makes "no candidates" an empty list.
    QStringList offered = QString::fromLocal8Bit(bash.readAllStandardOutput()).split(QLatin1Char('\n'));
    offered.removeAll(QString());
    // The order of COMPREPLY is not under test, so both sides are compared sorted.
    offered.sort();
    return offered;
}

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// {1, 10} gives "COM1", "COM10".
QStringList comPorts(const QList<int>& numbers) {
    QStringList ports;
    for (int n : numbers)
        ports << QStringLiteral("COM%1").arg(n);
    return ports;
}

} // namespace

class BashCompletionTest : public QObject {
    Q_OBJECT

private slots:
    // The last word is the one being completed; an empty last word stands for Tab pressed after a
    // space.
    void offersCommandsOptionsAndValues_data() {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("offered");

        const QStringList commands{"info", "ports", "update", "station", "log",
                                   "ship", "site",  "help",   "--help",  "--version"};
        QTest::newRow("command") << QStringList{"rqv5flash", ""} << commands;
        // After help only the command names are offered, not help, --help or --version.
        QTest::newRow("help on a command")
            << QStringList{"rqv5flash", "help", ""}
            << QStringList{"info", "ports", "update", "station", "log", "ship", "site"};
        QTest::newRow("site options") << QStringList{"rqv5flash", "site", "--"}
                                      << QStringList{"--config", "--database", "--deadline", "--help", "--json",
                                                    "--not-heard", "--origin", "--serve"};
        QTest::newRow("ship options")
            << QStringList{"rqv5flash", "ship", "--"}
            << QStringList{"--config", "--database", "--deadline", "--help", "--metrics", "--migrate", "--once"};
        QTest::newRow("log options") << QStringList{"rqv5flash", "log", "--"}
                                     << QStringList{"--by",     "--csv",      "--database", "--deadline",
                                                    "--follow", "--help",     "--html",     "--json",
                                                    "--lines",  "--show-sql", "--since",    "--until",
                                                    "--utc"};
        QTest::newRow("log --by") << QStringList{"rqv5flash", "log", "--by", ""}
                                  << QStringList{"cable", "day", "diagnosis", "image", "operator", "station"};
        // Once help has its command, nothing more is offered.
        QTest::newRow("help on one command only")
            << QStringList{"rqv5flash", "help", "info", ""} << QStringList{};
        QTest::newRow("command started") << QStringList{"rqv5flash", "u"} << QStringList{"update"};
        QTest::newRow("program option") << QStringList{"rqv5flash", "--v"} << QStringList{"--version"};
        QTest::newRow("info options")
            << QStringList{"rqv5flash", "info", "-"} << QStringList{"--help", "--image", "--json"};
        QTest::newRow("ports options")
            << QStringList{"rqv5flash", "ports", "--"} << QStringList{"--help", "--json"};
        QTest::newRow("update options")
            << QStringList{"rqv5flash", "update", "--"}
            << QStringList{"--access-code", "--all",  "--baud", "--help",    "--image",
                           "--image-label", "--json", "--log",  "--operator"};
        QTest::newRow("update option after a port")
            << QStringList{"rqv5flash", "update", "COM1", "--a"} << QStringList{"--access-code", "--all"};
        QTest::newRow("station options")
            << QStringList{"rqv5flash", "station", "--"}
            << QStringList{"--access-code", "--baud",        "--bus",        "--config", "--help",
                           "--image",       "--image-label", "--json",       "--log",    "--metrics",
                           "--operator",    "--rearm-after", "--stop-grace", "--window"};
        QTest::newRow("station bus") << QStringList{"rqv5flash", "station", "--bus", ""}
                                     << QStringList{"none", "session", "system"};
        // "0.6" is taken as the argument of --rearm-after, so COM1 is completed as a port: prefix
        // matching over COM1 to COM16 leaves COM1 and COM10 to COM16.
        QTest::newRow("station port") << QStringList{"rqv5flash", "station", "--rearm-after", "0.6", "COM1"}
                                      << comPorts({1, 10, 11, 12, 13, 14, 15, 16});
        // A value only the user can know gets no candidates.
        QTest::newRow("rearm time is the user's to type")
            << QStringList{"rqv5flash", "station", "--rearm-after", ""} << QStringList{};
        // firmware.m matches only firmware.mot among the three files made in the test.
        QTest::newRow("log file for station")
            << QStringList{"rqv5flash", "station", "--log", "firmware.m"} << QStringList{"firmware.mot"};
        QTest::newRow("metrics file for station")
            << QStringList{"rqv5flash", "station", "--metrics", "firmware.m"} << QStringList{"firmware.mot"};
        // Compared as strings after sorting, so "9600" comes after "57600".
        QTest::newRow("baud rates") << QStringList{"rqv5flash", "update", "--baud", ""}
                                    << QStringList{"38400", "57600", "9600"};
        QTest::newRow("baud rate started")
            << QStringList{"rqv5flash", "update", "--baud", "5"} << QStringList{"57600"};
        QTest::newRow("access code is the user's to type")
            << QStringList{"rqv5flash", "update", "--access-code", ""} << QStringList{};
        QTest::newRow("COM numbers") << QStringList{"rqv5flash", "update", "COM"}
                                     << comPorts({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
        QTest::newRow("COM1 and its tens") << QStringList{"rqv5flash", "update", "--baud", "9600", "COM1"}
                                           << comPorts({1, 10, 11, 12, 13, 14, 15, 16});
        // All three files are offered, the uppercase .HEX among them.
        QTest::newRow("image files for info") << QStringList{"rqv5flash", "info", "--image", ""}
                                              << QStringList{"firmware.mot", "firmware.s19", "other.HEX"};
        QTest::newRow("image file started for update")
            << QStringList{"rqv5flash", "update", "--json", "--image", "firmware.s"}
            << QStringList{"firmware.s19"};
        QTest::newRow("log file for update")
            << QStringList{"rqv5flash", "update", "--log", "firmware.m"} << QStringList{"firmware.mot"};
        QTest::newRow("ports takes no other words")
            << QStringList{"rqv5flash", "ports", "x"} << QStringList{};
    }

    void offersCommandsOptionsAndValues() {
        QFETCH(QStringList, words);
        QFETCH(QStringList, offered);
        // A fresh directory holding three empty files keeps filename candidates the same on every
        // machine; QTemporaryDir removes it at scope end.
        QTemporaryDir images;
        QVERIFY(images.isValid());
        for (const char* name : {"firmware.mot", "firmware.s19", "other.HEX"}) {
            QFile file(images.filePath(QString::fromLatin1(name)));
            // Opening for writing creates the empty file; it is closed when file is destroyed at
            // the end of each loop pass.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(complete(words, images.path()), sorted(offered));
    }
};

// QTEST_GUILESS_MAIN gives the test a main with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(BashCompletionTest)
#include "tst_bash_completion.moc"
