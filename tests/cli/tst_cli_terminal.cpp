// The command line on a terminal as a user sees it: a pseudo-terminal with its
// window size set, its output played on a model of the screen. Live lines fit
// the window and follow it when it is resized, messages stay above the live
// lines, and help is wrapped to the window.
#include "pty_available.h"
#include "pty_simulator.h"
#include "terminal.h"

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
        QVERIFY2(live[0].startsWith(radio.device() + "  Interrupted."), qPrintable(all));
        QVERIFY2(live[1].startsWith(locked.device() + "  Error"), qPrintable(all));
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
};

QTEST_GUILESS_MAIN(CliTerminalTest)
#include "tst_cli_terminal.moc"
