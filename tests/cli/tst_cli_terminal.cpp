// The command line on a terminal as a user sees it: the program on a
// pseudo-terminal with its window size set, its output played on a model of
// the screen. Live lines fit the window and follow it when it is resized,
// messages stay above the live lines, help is wrapped to the window, and the
// station's cables are told apart at 50 columns. What the station's lines say
// at each width is shown in process (tst_station_front).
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

// Cables as udev names them (by id, by path), each a link made here to a
// simulated cable: a pseudo-terminal's number is taken again once its program
// ends, the link is not.
class Cables {
public:
    explicit Cables(const QStringList& names, const QStringList& options = {}) {
        for (const QString& name : names) {
            sims.push_back(std::make_unique<PtySimulator>(options + QStringList{"--cable-only"}));
            const QString link = dir.filePath(name);
            if (sims.back()->started() && QFile::link(sims.back()->device(), link))
                links << link;
        }
    }
    bool ok() const { return links.size() == int(sims.size()); }

    QTemporaryDir dir;
    std::vector<std::unique_ptr<PtySimulator>> sims;
    QStringList links;
};

} // namespace

class CliTerminalTest : public QObject {
    Q_OBJECT

private slots:
    void init() { RQV5_REQUIRE_PTY(); }

    // A radio's live line is wider than the window, which narrows while the
    // radio is written: every line drawn is cut to the window as it is then,
    // and redrawn in place, so the screen shows the radio's line once.
    void updateFollowsTheWindow() {
        PtySimulator radio(Paced + QStringList{"--exit-after", "pg:20"});
        QVERIFY(radio.started());
        TerminalRun terminal(24, 100, false);
        QVERIFY(terminal.start({"update", radio.device()}));
        QVERIFY(terminal.readUntil([](const QByteArray& out) { return out.contains("  write "); }));
        const qsizetype resizedAt = terminal.output.size();
        QVERIFY(terminal.resize(24, 40));
        QCOMPARE(terminal.finish(), 1); // the radio left after its twentieth chunk

        const QList<QByteArray> before = terminal.output.left(resizedAt).split('\n');
        QVERIFY(longest(before) > 50);                  // the whole line, while the window was wide
        QVERIFY(terminal.output.count("\x1b[1A") >= 2); // redrawn in place
        // The last drawing of the lines, after the program ended, is in the new width.
        const QByteArray last = terminal.output.mid(terminal.output.lastIndexOf("\x1b[1A"));
        const QByteArray line = last.mid(last.indexOf("\x1b[2K") + 4).split('\r').first();
        QVERIFY2(line.startsWith(radio.device().toUtf8()), last.constData());
        QCOMPARE(line.size(), 40);
        const QStringList rows = terminal.screenAsShown();
        QCOMPARE(liveRows(rows).size(), 1);
        QVERIFY2(liveRows(rows).first().startsWith(radio.device() + "  Write failed."), qPrintable(rows.join('\n')));
        QVERIFY(rows.contains("0 of 1 radios completed."));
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

    // The station on a 50-column terminal, its cables given as by-path links
    // (four USB sockets) and by-id links whose serial numbers differ only in
    // their middle, and a PORT not there yet: each cable's device is said once
    // above the block, each line names its cable apart from the others (a
    // socket as "USB 1.4.2") and says its state; the PORT not there yet and
    // Ctrl-C are said above the block; Ctrl-C with nothing running ends the
    // station at once with status 0.
    void stationCablesToldApart() {
        const QStringList sockets{"1.4.2", "1.4.3", "1.4.10", "2.1"};
        const QStringList serials{"A10KL8M1", "A10QX8M1"};
        QStringList links;
        for (const QString& socket : sockets)
            links << QStringLiteral("pci-0000:00:14.0-usb-0:%1:1.0-port0").arg(socket);
        for (const QString& serial : serials)
            links << QStringLiteral("usb-FTDI_FT232R_USB_UART_%1-if00-port0").arg(serial);
        Cables cables(links);
        QVERIFY(cables.ok());
        const QString missing = cables.dir.filePath("usb-FTDI_FT232R_USB_UART_C30Q7ZZ3-if00-port0");
        TerminalRun terminal(24, 50, true);
        QVERIFY(terminal.start(QStringList{"station", "--log", cables.dir.filePath("updates.jsonl"), "--rearm-after",
                                           "0.6"} +
                               cables.links + QStringList{missing}));
        QVERIFY(terminal.readUntil([](const QByteArray& out) { return out.count("waiting for a radio") >= 6; }));
        QVERIFY(cables.sims[0]->putOn().endsWith("on"));
        const QStringList lines{"USB 1.4.2  +completed",           "USB 1.4.3  +waiting for a radio",
                                "USB 1.4.10 +waiting for a radio", "USB 2.1    +waiting for a radio",
                                "A10KL8M1   +waiting for a radio", "A10QX8M1   +waiting for a radio",
                                "C30Q7ZZ3   +unplugged"};
        QStringList rows;
        const auto allShown = [&](const QByteArray&) {
            rows = terminal.screen(50);
            return std::all_of(lines.begin(), lines.end(), [&](const QString& line) {
                return rows.filter(QRegularExpression('^' + line)).size() == 1;
            });
        };
        QVERIFY2(terminal.readUntil(allShown), qPrintable(rows.join('\n')));
        QVERIFY2(rows.filter(QRegularExpression("^passed 1  failed 0  yield 100 %")).size() == 1,
                 qPrintable(rows.join('\n')));
        ::kill(pid_t(terminal.process.processId()), SIGINT);
        QCOMPARE(terminal.finish(), 0);
        QVERIFY(terminal.output.count("A\r\x1b[2K") >= 2); // redrawn in place

        rows = terminal.screen(50);
        rows.removeAll(QString());
        const QString all = rows.join('\n');
        QVERIFY2(rows[0].startsWith("rqv5flash "), qPrintable(all));
        for (const QString& link : cables.links)
            QCOMPARE(terminal.output.count(link.toUtf8()), 1);
        QCOMPARE(terminal.output.count("cable USB 1.4.2:"), 1);
        // Said above the block: the PORT not there yet, and Ctrl-C.
        const int first = rowOf(rows, "USB 1.4.2  ");
        const QString said = rows.mid(0, first).join(' ');
        QCOMPARE(said.count("not there yet; its cable is shown unplugged until it appears"), 1);
        QCOMPARE(rows.mid(0, first).filter("rqv5flash: stopping").size(), 1);
        QVERIFY2(rows.filter(QRegularExpression("^passed 1  failed 0  yield 100 %")).size() == 1, qPrintable(all));
    }
};

QTEST_GUILESS_MAIN(CliTerminalTest)
#include "tst_cli_terminal.moc"
