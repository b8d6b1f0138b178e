// The command line on a terminal as a user sees it: a pseudo-terminal with its
// window size set, its output played on a model of the screen. Live lines fit
// the window and follow it when it is resized, messages stay above the live
// lines, and help is wrapped to the window.
#include "pty_available.h"
#include "pty_simulator.h"
#include "terminal.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using namespace rqv5::test;

namespace {

// The rows of the screen that are a radio's live line: they alone hold a bar.
QStringList liveRows(const QStringList& rows) {
    QStringList live;
    for (const QString& row : rows)
        if (row.contains(QLatin1String("  [")))
            live << row;
    return live;
}

int rowOf(const QStringList& rows, const QString& text) {
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].contains(text))
            return i;
    return -1;
}

int longest(const QList<QByteArray>& lines) {
    qsizetype most = 0;
    for (const QByteArray& line : lines)
        most = std::max(most, line.size());
    return int(most);
}

// A pseudo-terminal nobody can open: its slave side is still locked, so opening
// it fails with an I/O error although it is a terminal.
class LockedTerminal {
public:
    LockedTerminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && ::grantpt(master_) == 0)
            device_ = QString::fromLocal8Bit(::ptsname(master_));
    }
    ~LockedTerminal() {
        if (master_ >= 0)
            ::close(master_);
    }
    QString device() const { return device_; }

private:
    int master_ = -1;
    QString device_;
};

const QStringList Paced{"--baud", "57600", "--frame-us", "1000"};

// Cables as udev names them by id, each a link to a simulated cable.
class ByIdCables {
public:
    explicit ByIdCables(const QStringList& serials, const QStringList& options = {}) {
        for (const QString& serial : serials) {
            sims.push_back(std::make_unique<PtySimulator>(options + QStringList{"--cable-only"}));
            const QString link =
                dir.filePath(QStringLiteral("usb-FTDI_FT232R_USB_UART_%1-if00-port0").arg(serial));
            if (sims.back()->started() && QFile::link(sims.back()->device(), link))
                links << link;
        }
    }
    bool ok() const { return links.size() == int(sims.size()); }

    QTemporaryDir dir;
    std::vector<std::unique_ptr<PtySimulator>> sims;
    QStringList links;
};

// End records in the station's log so far.
int logEnds(const QString& path) {
    QFile log(path);
    return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("\"event\":\"end\"")) : 0;
}

// The rows of `rows` from the one that starts with `start` to the next cable's,
// as one text: a cable's line and the advice wrapped below it.
QString cableText(const QStringList& rows, const QString& start) {
    QString text;
    for (int i = rows.size() - 1; i >= 0; --i)
        if (rows[i].startsWith(start)) {
            text = rows[i];
            for (int j = i + 1; j < rows.size() && rows[j].startsWith("    "); ++j)
                text += ' ' + rows[j];
            break;
        }
    return text.simplified();
}

const QRegularExpression ColourCode(QStringLiteral("\x1b\\[[0-9;]*m"));

} // namespace

class CliTerminalTest : public QObject {
    Q_OBJECT

private slots:
    void init() { RQV5_REQUIRE_PTY(); }

    // A radio's live line is wider than these windows. Were it not cut, it would
    // wrap onto a second row, and every redraw, moving back up one row per radio,
    // would leave a stale row behind.
    void liveLinesFitTheWindow_data() {
        QTest::addColumn<int>("columns");
        QTest::newRow("40 columns") << 40;
        QTest::newRow("60 columns") << 60;
    }

    void liveLinesFitTheWindow() {
        QFETCH(int, columns);
        PtySimulator radio(Paced + QStringList{"--exit-after", "pg:6"});
        QVERIFY(radio.started());
        TerminalRun terminal(24, columns, false);
        QVERIFY(terminal.ok());
        QVERIFY(terminal.start({"update", radio.device()}));
        QCOMPARE(terminal.finish(), 1);                 // the radio left after its sixth chunk
        QVERIFY(terminal.output.count("\x1b[1A") >= 2); // redrawn in place
        TerminalScreen screen(columns);
        screen.feed(terminal.output);
        const QStringList rows = screen.rows();
        QCOMPARE(liveRows(rows).size(), 1);
        QVERIFY2(liveRows(rows).first().startsWith(radio.device() + "  Write failed."),
                 qPrintable(rows.join('\n')));
        QVERIFY(rows.contains("0 of 1 radios completed."));
    }

    // The width is read again at every redraw: after the window narrows, the
    // lines drawn are cut to the new width.
    void liveLinesFollowAResize() {
        PtySimulator radio(Paced + QStringList{"--exit-after", "pg:20"});
        QVERIFY(radio.started());
        TerminalRun terminal(24, 100, false);
        QVERIFY(terminal.start({"update", radio.device()}));
        const QByteArray writing = "  write ";
        QVERIFY(terminal.readUntil([&](const QByteArray& out) { return out.contains(writing); }));
        const qsizetype resizedAt = terminal.output.size();
        QVERIFY(terminal.resize(24, 30));
        QCOMPARE(terminal.finish(), 1);

        const QList<QByteArray> before = terminal.output.left(resizedAt).split('\n');
        QVERIFY(longest(before) > 50); // the whole line, while the window was wide
        // The last drawing of the lines, after the program ended, is in the new width.
        const QByteArray last = terminal.output.mid(terminal.output.lastIndexOf("\x1b[1A"));
        const QByteArray line = last.mid(last.indexOf("\x1b[2K") + 4).split('\r').first();
        QVERIFY2(line.startsWith(radio.device().toUtf8()), last.constData());
        QCOMPARE(line.size(), 30);
    }

    // A window widened while the station runs: the totals, wrapped to three
    // rows before, take one, and nothing of the old block stays below it.
    void stationBlockAfterWidening() {
        ByIdCables cables({"A10K3ZQ1"});
        QVERIFY(cables.ok());
        TerminalRun terminal(24, 50, true);
        QVERIFY(terminal.start(
            {"station", "--log", cables.dir.filePath("updates.jsonl"), "--rearm-after", "0.6", cables.links[0]}));
        QVERIFY(terminal.readUntil([](const QByteArray& out) { return out.contains("waiting for a radio"); }));
        QVERIFY(terminal.resize(24, 100));
        const qsizetype resizedAt = terminal.output.size();
        QVERIFY(cables.sims[0]->putOn().endsWith("on"));
        QVERIFY(terminal.readUntil(
            [&](const QByteArray& out) { return out.mid(resizedAt).contains("passed 1  failed 0"); }));
        const QStringList rows = terminal.screen(100);
        const QString all = rows.join('\n');
        QCOMPARE(rows.filter("boot block left as it is").size(), 1);
        QVERIFY2(rows.filter(QRegularExpression("^passed ")).size() == 1, qPrintable(all));
        ::kill(pid_t(terminal.process.processId()), SIGINT);
        QCOMPARE(terminal.finish(), 0);
    }

    // Messages that come while the live lines run (a wrong access code, a port
    // that cannot be opened, Ctrl-C) appear above the lines, once, and stay.
    void messagesStayAboveTheLiveLines() {
        PtySimulator radio(Paced);
        QVERIFY(radio.started());
        LockedTerminal locked;
        QVERIFY(!locked.device().isEmpty());
        TerminalRun terminal(24, 120, true);
        QVERIFY(terminal.start({"update", "--access-code", "1234", radio.device(), locked.device()}));
        QVERIFY(terminal.readUntil([](const QByteArray& out) { return out.contains("cannot be opened"); }));
        QVERIFY(terminal.readUntil([](const QByteArray& out) { return out.contains("  write "); }));
        ::kill(pid_t(terminal.process.processId()), SIGINT);
        QCOMPARE(terminal.finish(), 130);

        TerminalScreen screen(120);
        screen.feed(terminal.output);
        const QStringList rows = screen.rows();
        const QString all = rows.join('\n');
        const QStringList live = liveRows(rows);
        QCOMPARE(live.size(), 2);
        // The names are padded to the longest: /dev/pts/9 beside /dev/pts/11.
        const QRegularExpression interrupted("^" + QRegularExpression::escape(radio.device()) +
                                             " +Interrupted\\..*");
        const QRegularExpression error("^" + QRegularExpression::escape(locked.device()) + " +Error .*");
        QVERIFY2(interrupted.match(live[0]).hasMatch(), qPrintable(all));
        QVERIFY2(error.match(live[1]).hasMatch(), qPrintable(all));
        const int firstLive = rowOf(rows, live[0]);
        for (const QString& message : {QStringLiteral("--access-code is not the access code"),
                                       locked.device() + ": cannot be opened (",
                                       QStringLiteral("interrupted; stopping every radio")}) {
            QCOMPARE(all.count(message), 1);
            QVERIFY2(rowOf(rows, message) < firstLive, qPrintable(message + "\n" + all));
        }
        // Below the table: the radio stopped mid-write needs another update.
        const int note = rowOf(rows, "has no working firmware");
        QVERIFY2(note > rowOf(rows, "0 of 2 radios completed; interrupted."), qPrintable(all));
        QVERIFY(rows[note].contains(radio.device()));
        QVERIFY(!rows[note].contains(locked.device()));
    }

    // Help is wrapped to the window, or to 80 columns when it is no terminal.
    void helpFitsTheWindow_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("columns"); // 0: piped
        for (const int columns : {0, 50, 120}) {
            QTest::addRow("help update, %d", columns) << QStringList{"help", "update"} << columns;
            QTest::addRow("update --help, %d", columns) << QStringList{"update", "--help"} << columns;
            QTest::addRow("info --help, %d", columns) << QStringList{"info", "--help"} << columns;
            QTest::addRow("ports --help, %d", columns) << QStringList{"ports", "--help"} << columns;
            QTest::addRow("--help, %d", columns) << QStringList{"--help"} << columns;
        }
    }

    void helpFitsTheWindow() {
        QFETCH(QStringList, arguments);
        QFETCH(int, columns);
        const ProgramRun piped = runProgram(arguments);
        QCOMPARE(piped.status, 0);
        QByteArray help = piped.out;
        if (columns > 0) {
            TerminalRun terminal(24, columns, false);
            QVERIFY(terminal.start(arguments));
            QCOMPARE(terminal.finish(), 0);
            help = terminal.output.replace("\r\n", "\n");
        }
        const int width = columns > 0 ? columns : 80;
        QVERIFY2(longest(help.split('\n')) < width, help.constData());
        // Only the line breaks differ: every word is there, in its order.
        QCOMPARE(help.simplified(), piped.out.simplified());
    }

    // The station's block on a terminal: a line per cable and the totals, each
    // cut to the window, redrawn in place, with Ctrl-C's message above it.
    void stationBlockFitsTheWindow() {
        PtySimulator radio;
        QVERIFY(radio.started());
        QTemporaryDir dir;
        TerminalRun terminal(24, 50, true);
        QVERIFY(terminal.start(
            {"station", "--log", dir.filePath("updates.jsonl"), "--rearm-after", "0.6", radio.device()}));
        QVERIFY(terminal.readUntil([](const QByteArray& out) { return out.contains("passed 1"); }));
        ::kill(pid_t(terminal.process.processId()), SIGINT);
        QCOMPARE(terminal.finish(), 0);
        QVERIFY(terminal.output.count("A\r\x1b[2K") >= 2); // redrawn in place

        TerminalScreen screen(50);
        screen.feed(terminal.output);
        QStringList rows = screen.rows();
        rows.removeAll(QString());
        const QString all = rows.join('\n');
        const QString name = radio.device().section('/', -2); // "pts/4"
        QVERIFY2(rows[0].startsWith("rqv5flash "), qPrintable(all));
        const int cable = rowOf(rows, "cable ");
        QCOMPARE(rows[cable], "cable " + name + ": " + radio.device()); // the device, once
        QCOMPARE(rows[cable + 1], QStringLiteral("rqv5flash: stopping"));
        QVERIFY2(rows[cable + 2].startsWith(name.leftJustified(8) + "  completed"), qPrintable(all));
        QVERIFY2(rows[cable + 3].startsWith("passed 1  failed 0  yield 100 %"), qPrintable(all));
        for (const QString& row : rows)
            QVERIFY2(row.size() <= 50, qPrintable(all));
        QCOMPARE(all.count(radio.device()), 1);
    }

    // Cables given by their long by-id links: each line keeps its state, and
    // while a radio is written its percent and time, the name's middle giving
    // way; a failed radio says so, in red, with what to do; NO_COLOR (any
    // value but empty) leaves the colour out.
    void stationLinesKeepTheirState_data() {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("noColour");
        QTest::newRow("50 columns") << 50 << QString();
        QTest::newRow("100 columns") << 100 << QString();
        QTest::newRow("100 columns, NO_COLOR=1") << 100 << "1";
    }

    void stationLinesKeepTheirState() {
        QFETCH(int, columns);
        QFETCH(QString, noColour);
        ByIdCables cables({"A10K3ZQ1", "B20X9YQ2"}, {"--baud", "230400"});
        QVERIFY(cables.ok());
        const QString log = cables.dir.filePath("updates.jsonl");
        TerminalRun terminal(24, columns, true);
        QProcessEnvironment env = terminalEnvironment();
        env.remove("NO_COLOR");
        if (!noColour.isEmpty())
            env.insert("NO_COLOR", noColour);
        QVERIFY(terminal.start(
            {"station", "--log", log, "--rearm-after", "0.6", cables.links[0], cables.links[1]}, env));
        QVERIFY(
            terminal.readUntil([&](const QByteArray& out) { return out.contains("waiting for a radio"); }));
        QVERIFY(cables.sims[0]->putOn().endsWith("on"));
        QVERIFY(cables.sims[1]->putOn({"--ng", "pg:10"}).endsWith("on"));
        // The write under way: a snapshot of the screen.
        const QRegularExpression writing(QStringLiteral("updating +write +[0-9]+%  [0-9]{2}:[0-9]{2}"));
        QStringList during;
        QVERIFY2(terminal.readUntil([&](const QByteArray&) {
            during = terminal.screen(columns);
            return logEnds(log) >= 1 &&
                   during.indexOf(QRegularExpression("A10K3ZQ1 +" + writing.pattern() + ".*")) >= 0;
        }),
                 qPrintable(during.join('\n')));
        QVERIFY(terminal.readUntil([&](const QByteArray&) { return logEnds(log) >= 2; }));
        ::kill(pid_t(terminal.process.processId()), SIGINT);
        QCOMPARE(terminal.finish(), 0);

        const QStringList rows = terminal.screen(columns);
        const QString all = rows.join('\n');
        for (const QString& row : rows + during)
            QVERIFY2(row.size() <= columns, qPrintable(all));
        QVERIFY2(rows.indexOf(QRegularExpression("^A10K3ZQ1 +completed .*")) >= 0, qPrintable(all));
        const int failed = rows.indexOf(QRegularExpression("^B20X9YQ2 +failed .*"));
        QVERIFY2(failed >= 0, qPrintable(all));
        QString advice = rows[failed];
        for (int j = failed + 1; j < rows.size() && rows[j].startsWith("    "); ++j)
            advice += ' ' + rows[j];
        QVERIFY2(advice.simplified().contains(
                     "the radio refused to store its firmware (10 tries): the radio has no "
                     "working firmware; take it off and put it back to try again"),
                 qPrintable(all));
        // The full path, said once above the lines.
        for (const QString& link : cables.links)
            QCOMPARE(terminal.output.count(link.toUtf8()), 1);
        const bool coloured = terminal.output.contains("\x1b[1;31mfailed");
        QCOMPARE(coloured, noColour.isEmpty());
        QCOMPARE(QString::fromUtf8(terminal.output).contains(ColourCode), noColour.isEmpty());
    }

    // A second Ctrl-C abandons the updates in progress: the radios they leave
    // without firmware are named, with what to do.
    void abandonNamesTheRadiosLeftWithoutFirmware() {
        ByIdCables cables({"A10K3ZQ1", "B20X9YQ2"}, Paced);
        QVERIFY(cables.ok());
        TerminalRun terminal(24, 100, true);
        QVERIFY(terminal.start(
            {"station", "--log", cables.dir.filePath("updates.jsonl"), cables.links[0], cables.links[1]}));
        QVERIFY(
            terminal.readUntil([&](const QByteArray& out) { return out.count("waiting for a radio") >= 2; }));
        for (const auto& sim : cables.sims)
            QVERIFY(sim->putOn().endsWith("on"));
        QVERIFY(terminal.readUntil([&](const QByteArray&) {
            return terminal.screen(100).filter(QRegularExpression("updating +write")).size() == 2;
        }));
        ::kill(pid_t(terminal.process.processId()), SIGINT);
        QVERIFY(terminal.readUntil([](const QByteArray& out) { return out.contains("Ctrl-C again"); }));
        ::kill(pid_t(terminal.process.processId()), SIGINT);
        QCOMPARE(terminal.finish(), 130);
        const QString all = terminal.screen(100).join(' ').simplified();
        QVERIFY2(all.contains("rqv5flash: left without working firmware: A10K3ZQ1, B20X9YQ2 — put each back on to "
                              "update it"),
                 qPrintable(all));
    }

    // What is said while the lines are live (a PORT not there yet, the log
    // moved away by its rotation) stays above them, wrapped between words to a
    // narrow window, and is not drawn over by the next redraw.
    void noticesStayAboveTheLines() {
        ByIdCables cables({"A10K3ZQ1"});
        QVERIFY(cables.ok());
        const QString log = cables.dir.filePath("updates.jsonl");
        const QString missing = cables.dir.filePath("usb-FTDI_FT232R_USB_UART_C30Q7ZZ3-if00-port0");
        TerminalRun terminal(24, 50, true);
        QVERIFY(terminal.start({"station", "--log", log, "--rearm-after", "0.6", cables.links[0], missing}));
        QVERIFY(terminal.readUntil([](const QByteArray& out) { return out.contains("waiting for a radio"); }));
        QVERIFY(QFile::rename(log, log + ".1"));
        QVERIFY(cables.sims[0]->putOn().endsWith("on"));
        QVERIFY(terminal.readUntil([&](const QByteArray&) { return logEnds(log) >= 1; }));
        ::kill(pid_t(terminal.process.processId()), SIGINT);
        QCOMPARE(terminal.finish(), 0);
        QStringList rows = terminal.screen(50);
        rows.removeAll(QString());
        const QString all = rows.join('\n');
        for (const QString& row : rows)
            QVERIFY2(row.size() <= 50, qPrintable(all));
        const QString said = rows.join(' ');
        QCOMPARE(said.count("not there yet; its cable is shown unplugged until it appears"), 1);
        QCOMPARE(said.count("was moved or removed; the records go on in the file now at that path"), 1);
        const int moved = rowOf(rows, "moved or removed");
        const int totals = rows.lastIndexOf(QRegularExpression("^passed 1 .*"));
        QVERIFY2(moved >= 0 && totals > moved, qPrintable(all));
    }

    // A cable whose radios fail three times in a row while another cable
    // completes one is flagged on its line.
    void failingCableIsFlagged() {
        ByIdCables cables({"A10K3ZQ1", "B20X9YQ2"});
        QVERIFY(cables.ok());
        const QString log = cables.dir.filePath("updates.jsonl");
        TerminalRun terminal(24, 100, true);
        QVERIFY(terminal.start(
            {"station", "--log", log, "--rearm-after", "0.6", cables.links[0], cables.links[1]}));
        QVERIFY(
            terminal.readUntil([&](const QByteArray& out) { return out.count("waiting for a radio") >= 2; }));
        PtySimulator& bad = *cables.sims[1];
        for (int failure = 1; failure <= 3; ++failure) {
            QVERIFY(bad.putOn({"--ng", "pg:10"}).endsWith("on"));
            QVERIFY(terminal.readUntil(
                [&](const QByteArray&) { return logEnds(log) >= failure + (failure > 1); }));
            if (failure == 1) { // the other cable completes a radio
                QVERIFY(cables.sims[0]->putOn().endsWith("on"));
                QVERIFY(terminal.readUntil([&](const QByteArray&) { return logEnds(log) >= 2; }));
            }
            QVERIFY(bad.takeOff().endsWith("off"));
            QVERIFY(terminal.readUntil([&](const QByteArray&) {
                return terminal.screen(100).indexOf(
                           QRegularExpression("B20X9YQ2 +waiting for a radio.*")) >= 0;
            }));
            QVERIFY(failure == 3 || !terminal.output.contains("check this cable"));
        }
        QVERIFY(bad.putOn({"--ng", "pg:10"}).endsWith("on")); // left on: its line keeps the flag
        QVERIFY(terminal.readUntil([&](const QByteArray&) { return logEnds(log) >= 5; }));
        ::kill(pid_t(terminal.process.processId()), SIGINT);
        QCOMPARE(terminal.finish(), 0);
        const QStringList rows = terminal.screen(100);
        const QString all = rows.join('\n');
        QVERIFY2(cableText(rows, "B20X9YQ2")
                     .contains("check this cable: 4 failed in a row while other cables completed"),
                 qPrintable(all));
        QVERIFY2(!cableText(rows, "A10K3ZQ1").contains("check this cable"),
                 qPrintable(all));
    }
};

QTEST_GUILESS_MAIN(CliTerminalTest)
#include "tst_cli_terminal.moc"
