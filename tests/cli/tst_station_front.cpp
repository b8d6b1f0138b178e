// The station's terminal front in this process: a station over simulated
// cables on virtual clocks, shown on a pseudo-terminal whose output is played
// on a model of the screen, and its JSON events. What the lines say and how
// they are laid out at a width, the live block redrawn in place when the
// window is resized, messages above the block, and the events one a line.
#include "bus/local_feed.h"
#include "cli/live_lines.h"
#include "cli/station_lines.h"
#include "cli/station_request.h"
#include "cli/station_stop.h"
#include "cli/station_view.h"
#include "pty_available.h"
#include "received_feed.h"
#include "station/advice.h"
#include "terminal_screen.h"
#include "virtual_station.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace rqv5;
using namespace rqv5::cli;
using namespace rqv5::test;

namespace {

const QString CableA = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3ZQ1-if00-port0");
const QString CableB = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_B20X9YQ2-if00-port0");

// A radio that refuses every packet of its firmware: its write fails.
sim::RadioOptions refusingRadio() {
    sim::RadioOptions radio;
    radio.faults[std::size_t(sim::Kind::PG)].ngFirst = 10;
    return radio;
}

bool writing(VirtualCable& cable) {
    return cable.radio().count(sim::Kind::PG) >= 40;
}

QStringList withoutEmptyRows(QStringList rows) {
    rows.removeAll(QString());
    return rows;
}

int rowOf(const QStringList& rows, const QString& text) {
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].contains(text))
            return i;
    return -1;
}

// The rows from the last that starts with `start` to the next cable's, as one
// text: a cable's line and the advice wrapped below it.
QString cableText(const QStringList& rows, const QString& start) {
    QString text;
    for (qsizetype i = rows.size() - 1; i >= 0; --i)
        if (rows[i].startsWith(start)) {
            text = rows[i];
            for (qsizetype j = i + 1; j < rows.size() && rows[j].startsWith("    "); ++j)
                text += ' ' + rows[j];
            break;
        }
    return text.simplified();
}

// NO_COLOR as a test wants it, put back as it was after.
class NoColour {
public:
    explicit NoColour(const QString& value)
        : was_(qgetenv("NO_COLOR")), had_(qEnvironmentVariableIsSet("NO_COLOR")) {
        if (value.isEmpty())
            qunsetenv("NO_COLOR");
        else
            qputenv("NO_COLOR", value.toUtf8());
    }
    ~NoColour() {
        if (had_)
            qputenv("NO_COLOR", was_);
        else
            qunsetenv("NO_COLOR");
    }

private:
    QByteArray was_;
    bool had_;
};

// A station over virtual cables with its terminal front on a pseudo-terminal
// (standard output and standard error both, as a terminal window has them)
// and its JSON events in memory.
class Front {
public:
    Front(int rows, int columns) : terminal(rows, columns) {
        json_ = ::open_memstream(&jsonText_, &jsonSize_);
    }
    ~Front() {
        view.reset();
        feed.reset();
        events.reset();
        s.station.reset();
        std::fclose(json_);
        std::free(jsonText_);
    }
    Front(const Front&) = delete;
    Front& operator=(const Front&) = delete;

    VirtualCable& cable(const QString& port) { return s.cable(port) ? *s.cable(port) : s.addCable(port); }

    // Starts the station on the cables added so far, each given as a port.
    bool start() {
        QStringList ports;
        for (const auto& c : s.cables)
            ports << c->socket;
        return terminal.ok() &&
               s.start(VirtualStation::portsConfig(ports), embeddedImage(), [this, ports](Station& station) {
                   events.emplace(station, json_);
                   feed.emplace(station, s.log.path());
                   view = StationView::create(*feed, terminal.stream(), {false, !ports.isEmpty()},
                                              terminal.stream());
                   // What the log says of itself goes above the block, as the program has it.
                   s.log.setNoticeHandler([view = view.get()](const QString& text) {
                       QMetaObject::invokeMethod(view, [view, text] {
                           view->message(QStringLiteral("rqv5flash: %1\n").arg(text));
                       });
                   });
               });
    }
    // Tells the station to finish (abandoning what runs, when asked), lets it
    // end and closes the view, as the program does on its way out.
    bool stop(bool abandon = false) {
        QSignalSpy finished(s.station.get(), &Station::finished);
        s.station->finish();
        if (abandon)
            s.station->abandon(StopReason::Interrupted);
        for (const auto& c : s.cables)
            if (!c->runUntil(c->nowMs() + UpdateSpanMs))
                return false;
        if (finished.isEmpty() && !finished.wait(10000))
            return false;
        view->close();
        return true;
    }

    QStringList screen() { return terminal.screen(); }
    // Whether a row of the screen matches `row` once the block has been drawn
    // again (ten times a second, on the real clock); the screen then in `rows`.
    bool shows(const QRegularExpression& row, QStringList* rows = nullptr) {
        QStringList shown;
        const bool seen = QTest::qWaitFor([&] {
            shown = screen();
            return shown.indexOf(row) >= 0;
        });
        if (rows)
            *rows = shown;
        return seen;
    }
    QByteArray output() { return terminal.output(); }
    QList<QJsonObject> jsonEvents(QStringList* invalid = nullptr) {
        std::fflush(json_);
        QList<QJsonObject> list;
        for (const QByteArray& line : QByteArray(jsonText_, qsizetype(jsonSize_)).split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonDocument document = QJsonDocument::fromJson(line);
            if (document.isObject())
                list << document.object();
            else if (invalid)
                *invalid << QString::fromUtf8(line);
        }
        return list;
    }
    QList<QJsonObject> jsonEvents(const QString& event) {
        QList<QJsonObject> found;
        for (const QJsonObject& o : jsonEvents())
            if (o.value("event").toString() == event)
                found << o;
        return found;
    }
    QList<QJsonObject> logRecords() {
        QFile file(s.log.path());
        QList<QJsonObject> list;
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& line : file.readAll().split('\n'))
                if (!line.isEmpty())
                    list << QJsonDocument::fromJson(line).object();
        return list;
    }

    VirtualStation s;
    PtyTerminal terminal;
    std::optional<StationJsonEvents> events;
    std::optional<bus::LocalFeed> feed;
    std::unique_ptr<StationView> view;

private:
    std::FILE* json_ = nullptr;
    char* jsonText_ = nullptr;
    size_t jsonSize_ = 0;
};

} // namespace

class StationFrontTest : public QObject {
    Q_OBJECT

private slots:
    void init() { RQV5_REQUIRE_PTY(); }

    // The state a station names on the bus is the cable's line's state word;
    // a name this program does not know (a newer station's) is unknown, never
    // another state.
    void receivedStateWorded_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("line");
        QTest::newRow("known") << "in_use"
                               << "USB0: in use: another program holds the port: close that program";
        QTest::newRow("a newer station's") << "being_calibrated"
                                           << "USB0: unknown";
        QTest::newRow("empty") << ""
                               << "USB0: unknown";
    }
    void receivedStateWorded() {
        QFETCH(QString, name);
        QFETCH(QString, line);
        const test::ReceivedFeed feed(test::ReceivedFeed::cableNamed(name));
        QCOMPARE(cli::plainLine(cli::cableFacts(feed, 0)), line);
    }

    // A block drawn, then the window resized and the block drawn again: the
    // screen shows the block once, each line cut to the window, below what
    // was printed above it. Narrowed, the terminal has wrapped the old lines
    // onto more rows; widened, a block that took more rows takes fewer.
    void blockRedrawnAfterResize_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        const QString wide =
            QStringLiteral("USB 1.4.2   updating     write     45%  00:12  [#########-----------]");
        const QString name = QStringLiteral("USB 2.1     waiting for a radio");
        const QString longest = QString(120, QLatin1Char('x'));
        const QStringList block{wide, name, longest, QString(), QStringLiteral("passed 1  failed 0")};
        QTest::newRow("unchanged at 40") << 40 << 40 << block << block;
        QTest::newRow("unchanged at 60") << 60 << 60 << block << block;
        QTest::newRow("narrowed to 50") << 80 << 50 << block << block;
        QTest::newRow("narrowed to 20") << 100 << 20 << block << block;
        QTest::newRow("widened") << 40 << 100 << block << block;
        // The totals wrapped to three rows at 50 columns take one at 100.
        const QStringList parts{"passed 1",    "failed 0",
                                "yield 100 %", "boot block left as it is",
                                "— radios/h",  "image CRC-32 1a2b3c4d"};
        QTest::newRow("widened, totals in one row") << 50 << 100 << QStringList{name} + packParts(parts, 50)
                                                    << QStringList{name} + packParts(parts, 100);
        QTest::newRow("a shorter block") << 60 << 60 << block << QStringList{name};
    }

    void blockRedrawnAfterResize() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        PtyTerminal terminal(24, from);
        QVERIFY(terminal.ok());
        LiveLines lines(terminal.stream(), terminal.stream());
        lines.above(QStringLiteral("rqv5flash station\n"));
        lines.draw(before);
        lines.draw(before); // in place
        QVERIFY(terminal.resize(24, to));
        lines.draw(after);
        lines.draw(after);
        QStringList expected{QStringLiteral("rqv5flash station")};
        for (const QString& line : after)
            expected << visibleLeft(line, to);
        expected << QString(); // where the cursor waits
        QCOMPARE(terminal.screen(), expected);
        QVERIFY(terminal.output().count("A\r\x1b[2K") >= 1); // drawn again in place
    }

    // A message while the window is narrower than when the block was drawn
    // goes above it, once, and the block below it.
    void messageAfterNarrowing() {
        PtyTerminal terminal(24, 80);
        QVERIFY(terminal.ok());
        LiveLines lines(terminal.stream(), terminal.stream());
        const QStringList block{QString(70, QLatin1Char('a')), QString(60, QLatin1Char('b'))};
        lines.draw(block);
        QVERIFY(terminal.resize(24, 30));
        lines.message(QStringLiteral("rqv5flash: stopping\n"));
        lines.draw(block);
        QCOMPARE(terminal.screen(), (QStringList{"rqv5flash: stopping", QString(30, QLatin1Char('a')),
                                                 QString(30, QLatin1Char('b')), QString()}));
    }

    // The station's block: its header and each cable's device said once above
    // a line per cable and the totals, each cut to the window; a message goes
    // above the block.
    void blockOnATerminal() {
        Front front(24, 50);
        VirtualCable& cable = front.cable("/dev/pts/41");
        cable.putOnAt(1000);
        QVERIFY(front.start());
        QVERIFY(front.s.runUntil(UpdateSpanMs));
        front.view->message(stoppingText(0));
        QVERIFY(front.stop());
        const QStringList rows = withoutEmptyRows(front.screen());
        const QString all = rows.join('\n');
        QVERIFY2(rows[0].startsWith("rqv5flash "), qPrintable(all));
        const int header = rowOf(rows, "cable ");
        QCOMPARE(rows[header], QStringLiteral("cable pts/41: /dev/pts/41")); // the device, once
        QCOMPARE(rows[header + 1], QStringLiteral("rqv5flash: stopping"));
        QVERIFY2(rows[header + 2].startsWith("pts/41    completed"), qPrintable(all));
        QVERIFY2(rows[header + 3].startsWith("passed 1  failed 0  yield 100 %"), qPrintable(all));
        for (const QString& row : rows)
            QVERIFY2(row.size() <= 50, qPrintable(all));
        QCOMPARE(all.count("/dev/pts/41"), 1);
    }

    // A window widened while the station runs: the totals, wrapped to several
    // rows before, take one, and nothing of the old block stays below it.
    void blockFollowsTheWindow() {
        Front front(24, 50);
        VirtualCable& cable = front.cable(CableA);
        cable.putOnAt(10000);
        QVERIFY(front.start());
        QVERIFY(cable.runUntil(5000));
        QVERIFY(front.screen().filter(QRegularExpression("^passed 0  failed 0")).size() == 1);
        QVERIFY(front.terminal.resize(24, 100));
        QVERIFY(cable.runUntil(UpdateSpanMs));
        QVERIFY(front.stop());
        const QStringList rows = front.screen();
        const QString all = rows.join('\n');
        QCOMPARE(rows.filter("boot block left as it is").size(), 1);
        QVERIFY2(
            rows.filter(QRegularExpression("^passed 1  failed 0  yield 100 %  .*boot block left as it is"))
                    .size() == 1,
            qPrintable(all));
    }

    // Cables given by their long by-id links: each line keeps its state, and
    // while a radio is written its percent and time, the name's middle giving
    // way; a failed radio says so, in red, with what to do; NO_COLOR (any
    // value but empty) leaves the colour out.
    void linesKeepTheirState_data() {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("noColour");
        QTest::newRow("50 columns") << 50 << QString();
        QTest::newRow("100 columns") << 100 << QString();
        QTest::newRow("100 columns, NO_COLOR=1") << 100 << "1";
    }

    void linesKeepTheirState() {
        QFETCH(int, columns);
        QFETCH(QString, noColour);
        const NoColour colour(noColour);
        Front front(24, columns);
        VirtualCable& good = front.cable(CableA);
        VirtualCable& bad = front.cable(CableB);
        good.putOnAt(1000);
        bad.putOnAt(1000, refusingRadio());
        QVERIFY(front.start());
        QVERIFY(bad.runUntil(UpdateSpanMs));
        QVERIFY(good.runUntil(UpdateSpanMs, writing));
        QStringList during;
        QVERIFY2(front.shows(QRegularExpression("^A10K3ZQ1 +updating +write +[0-9]+%  [0-9]{2}:[0-9]{2}.*"),
                             &during),
                 qPrintable(during.join('\n')));
        QVERIFY(good.runUntil(UpdateSpanMs));
        QVERIFY(front.stop());

        const QStringList rows = front.screen();
        const QString all = rows.join('\n');
        for (const QString& row : rows + during)
            QVERIFY2(row.size() <= columns, qPrintable(all));
        QVERIFY2(rows.indexOf(QRegularExpression("^A10K3ZQ1 +completed .*")) >= 0, qPrintable(all));
        QVERIFY2(
            cableText(rows, "B20X9YQ2")
                .contains(QRegularExpression("^B20X9YQ2 +failed .*the radio refused to store its firmware "
                                             "\\(10 tries\\): the radio has no working firmware; take it off "
                                             "and put it back to try again")),
            qPrintable(all));
        // The full path, said once above the lines.
        const QByteArray output = front.output();
        QCOMPARE(output.count(CableA.toUtf8()), 1);
        QCOMPARE(output.count(CableB.toUtf8()), 1);
        QCOMPARE(output.contains("\x1b[1;31mfailed"), noColour.isEmpty());
        QCOMPARE(QString::fromUtf8(output).contains(QRegularExpression("\x1b\\[[0-9;]*m")),
                 noColour.isEmpty());
    }

    // Six cables at 50 columns, four on USB sockets given by their by-path
    // links and two by-id links whose serial numbers differ only in their
    // middle: each line names its cable apart from the others, and says its
    // state.
    void namesTellTheCablesApart() {
        Front front(24, 50);
        const QStringList ports{
            "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1.4.2:1.0-port0",
            "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1.4.3:1.0-port0",
            "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1.4.10:1.0-port0",
            "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2.1:1.0-port0",
            "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KL8M1-if00-port0",
            "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10QX8M1-if00-port0",
        };
        for (const QString& port : ports)
            front.cable(port);
        front.cable(ports[0]).putOnAt(1000);
        front.cable(ports[4]).putOnAt(1000, refusingRadio());
        QVERIFY(front.start());
        QVERIFY(front.cable(ports[0]).runUntil(UpdateSpanMs, writing));
        QVERIFY(front.cable(ports[4]).runUntil(UpdateSpanMs));
        for (const QString& port : ports.mid(1, 3) + ports.mid(5))
            QVERIFY(front.cable(port).runUntil(5000));
        const QStringList rows = front.screen();
        const QString all = rows.join('\n');
        const QStringList expected{"USB 1.4.2  +updating  +write .*", "USB 1.4.3  +waiting for a radio",
                                   "USB 1.4.10 +waiting for a radio", "USB 2.1    +waiting for a radio",
                                   "A10KL8M1   +failed .*",           "A10QX8M1   +waiting for a radio"};
        for (const QString& line : expected)
            QVERIFY2(rows.filter(QRegularExpression('^' + line)).size() == 1, qPrintable(line + '\n' + all));
        for (const QString& row : rows)
            QVERIFY2(row.size() <= 50, qPrintable(all));
    }

    // A cable whose radios fail three times in a row while another cable
    // completes one is flagged on its line, and once as an event.
    void failingCableIsFlagged() {
        Front front(24, 100);
        VirtualCable& good = front.cable(CableA);
        VirtualCable& bad = front.cable(CableB);
        good.putOnAt(1000);
        for (int failure = 0; failure < 3; ++failure) {
            bad.putOnAt(10000 + failure * UpdateSpanMs, refusingRadio());
            bad.takeOffAt((failure + 1) * UpdateSpanMs);
        }
        bad.putOnAt(3 * UpdateSpanMs + 10000, refusingRadio()); // left on: its line keeps the flag
        QVERIFY(front.start());
        for (int failure = 1; failure <= 3; ++failure) {
            QVERIFY(bad.runUntil(failure * UpdateSpanMs - 1));
            if (failure == 1) // the other cable completes a radio
                QVERIFY(good.runUntil(UpdateSpanMs));
            QCOMPARE(front.s.slot(1).failed, failure);
            QCOMPARE(front.jsonEvents("cable_flagged").size(), failure >= 3 ? 1 : 0);
            QVERIFY(failure == 3 || !front.output().contains("check this cable"));
        }
        QVERIFY(bad.runUntil(5 * UpdateSpanMs));
        QCOMPARE(front.s.slot(1).failed, 4);
        QVERIFY(good.runUntil(5 * UpdateSpanMs));
        QVERIFY(front.stop());
        const QStringList rows = front.screen();
        const QString all = rows.join('\n');
        QVERIFY2(cableText(rows, "B20X9YQ2")
                     .contains("check this cable: 4 failed in a row while other cables completed"),
                 qPrintable(all));
        QVERIFY2(!cableText(rows, "A10K3ZQ1").contains("check this cable"), qPrintable(all));
        const QList<QJsonObject> flagged = front.jsonEvents("cable_flagged");
        QCOMPARE(flagged.size(), 1);
        QCOMPARE(flagged[0].value("slot").toString(), CableB);
        QCOMPARE(flagged[0].value("failures_in_a_row").toInt(), 3);
    }

    // Updates abandoned in the middle of their write: the radios they leave
    // without firmware are named below the block, with what to do.
    void abandonNamesTheRadiosLeftWithoutFirmware() {
        Front front(24, 100);
        VirtualCable& first = front.cable(CableA);
        VirtualCable& second = front.cable(CableB);
        first.putOnAt(1000);
        second.putOnAt(1000);
        QVERIFY(front.start());
        QVERIFY(first.runUntil(UpdateSpanMs, writing));
        QVERIFY(second.runUntil(UpdateSpanMs, writing));
        QVERIFY(front.shows(QRegularExpression("^A10K3ZQ1 +updating +write .*")));
        QVERIFY(front.shows(QRegularExpression("^B20X9YQ2 +updating +write .*")));
        QVERIFY(front.stop(true));
        const QString all = front.screen().join(' ').simplified();
        QVERIFY2(
            all.contains("rqv5flash: left without working firmware: A10K3ZQ1, B20X9YQ2 — put each back on to "
                         "update it"),
            qPrintable(all));
    }

    // What is said while the block is live (a PORT not there yet, the log
    // moved away by its rotation) stays above it, wrapped between words to a
    // narrow window, and is not drawn over by the next redraw.
    void noticesStayAboveTheBlock() {
        Front front(24, 50);
        VirtualCable& cable = front.cable(CableA);
        cable.putOnAt(10000);
        QVERIFY(front.start());
        const QString missing = front.s.dir.filePath("usb-FTDI_FT232R_USB_UART_C30Q7ZZ3-if00-port0");
        for (const QString& warning : readStationArguments({"station", missing}).request.warnings)
            front.view->message(warning);
        QVERIFY(cable.runUntil(5000));
        QVERIFY(QFile::rename(front.s.log.path(), front.s.log.path() + ".1"));
        QVERIFY(cable.runUntil(UpdateSpanMs));
        QVERIFY(front.stop());
        const QStringList rows = withoutEmptyRows(front.screen());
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

    // Four cables, radios put on one after another, each on while the one
    // before is written: each radio is updated with the image, and each line
    // says so.
    void fourCables() {
        Front front(24, 80);
        const QStringList ports{"/dev/pts/41", "/dev/pts/42", "/dev/pts/43", "/dev/pts/44"};
        for (int i = 0; i < 4; ++i)
            front.cable(ports[i]).putOnAt(1000 + i * 10000);
        QVERIFY(front.start());
        for (const auto& cable : front.s.cables)
            QVERIFY(cable->runUntil(UpdateSpanMs, writing));
        QCOMPARE(front.s.station->updatesRunning(), 4);
        QVERIFY(front.s.runUntil(2 * UpdateSpanMs));
        QCOMPARE(front.s.station->totals().passed, 4);
        QVERIFY(front.stop());
        for (const auto& cable : front.s.cables)
            QCOMPARE(updatedFlashMismatch(cable->radioFlash(1), embeddedImage()), QString());
        const QStringList rows = front.screen();
        for (const QString& port : ports)
            QVERIFY2(rows.indexOf(QRegularExpression("^" + port.mid(5) + " +completed .*")) >= 0,
                     qPrintable(rows.join('\n')));
    }

    // The JSON events: each cable's state as it changes (a radio taken off,
    // another put on; a failed write stays failed while its radio stays on),
    // the log's records as they are written, one object a line, each with its
    // schema: the station's own 1, the log's records 2.
    void jsonEvents() {
        Front front(24, 80);
        VirtualCable& cable = front.cable("/dev/pts/41");
        cable.putOnAt(1000, refusingRadio());
        cable.takeOffAt(UpdateSpanMs);
        cable.putOnAt(UpdateSpanMs + 10000);
        QVERIFY(front.start());
        QVERIFY(cable.runUntil(UpdateSpanMs - 1));
        QCOMPARE(front.s.updates(0), 1); // left on, failed: not started again
        QVERIFY(cable.runUntil(3 * UpdateSpanMs));
        QVERIFY(front.stop());

        QStringList invalid;
        const QList<QJsonObject> events = front.jsonEvents(&invalid);
        QVERIFY2(invalid.isEmpty(), qPrintable(invalid.join('\n')));
        QStringList states;
        for (const QJsonObject& event : events)
            if (event.value("event") == QLatin1String("state")) {
                QCOMPARE(event.value("slot").toString(), QStringLiteral("/dev/pts/41"));
                QCOMPARE(event.value("device").toString(), QStringLiteral("/dev/pts/41"));
                if (states.isEmpty() || states.last() != event.value("state").toString())
                    states << event.value("state").toString();
            }
        QCOMPARE(states, (QStringList{"waiting", "updating", "updated", "waiting", "updating", "updated"}));
        const QList<QJsonObject> ends = front.jsonEvents("end");
        QCOMPARE(ends.size(), 2);
        QCOMPARE(ends[0].value("outcome").toString(), QStringLiteral("Write failed."));
        QCOMPARE(ends[0].value("failed_step").toString(), QStringLiteral("write"));
        QVERIFY(!ends[0].value("diagnosis").toString().isEmpty());
        QCOMPARE(ends[1].value("outcome").toString(), QStringLiteral("Completed."));
        QCOMPARE(updatedFlashMismatch(cable.radioFlash(2), embeddedImage()), QString());
        // The records are the log's lines as written.
        QList<QJsonObject> records;
        for (const QJsonObject& event : events)
            if (event.contains("run") || event.value("event") == QLatin1String("start") ||
                event.value("event") == QLatin1String("end"))
                records << event;
        QList<QJsonObject> logged;
        for (const QJsonObject& record : front.logRecords())
            if (record.value("event") == QLatin1String("start") ||
                record.value("event") == QLatin1String("end"))
                logged << record;
        QCOMPARE(logged.size(), 4);
        for (const QJsonObject& record : logged) {
            QJsonObject unnumbered = record;
            unnumbered.remove("seq");
            bool found = false;
            for (QJsonObject event : records) {
                event.remove("seq");
                found = found || event == unnumbered;
            }
            QVERIFY2(found, QJsonDocument(record).toJson().constData());
        }
        for (const QJsonObject& event : events) {
            const bool record = event.contains("run") || event.value("event").toString() == "start" ||
                                event.value("event").toString() == "end";
            QVERIFY2(event.value("schema").toInt() == (record ? 2 : 1),
                     QJsonDocument(event).toJson().constData());
        }
    }

    // Cables with nothing to update: one with no signal and one whose radio
    // is for another region say so, in the events and on their lines.
    void cablesNotUpdated() {
        Front front(24, 100);
        sim::RadioOptions off;
        off.silent = true; // not even the echo comes back
        sim::RadioOptions region;
        region.identifyCode = "RE";
        front.cable("/dev/pts/41").putOnAt(0, off);
        front.cable("/dev/pts/42").putOnAt(1000, region);
        QVERIFY(front.start());
        QVERIFY(front.s.runUntil(20000));
        QVERIFY(front.stop());
        const QList<QJsonObject> states = front.jsonEvents("state");
        const auto lastState = [&](const QString& slot) {
            QJsonObject last;
            for (const QJsonObject& s : states)
                if (s.value("slot").toString() == slot)
                    last = s;
            return last;
        };
        QCOMPARE(lastState("/dev/pts/41").value("state").toString(), QStringLiteral("no_signal"));
        QCOMPARE(lastState("/dev/pts/42").value("state").toString(), QStringLiteral("region_error"));
        QCOMPARE(lastState("/dev/pts/42").value("detail").toString(),
                 QStringLiteral("the radio is for another region: it answered RE"));
        QCOMPARE(front.jsonEvents("refused").size(), 1);
        QCOMPARE(front.jsonEvents("start").size(), 0);
        const QStringList rows = front.screen();
        QVERIFY2(cableText(rows, "pts/41").contains("no signal"), qPrintable(rows.join('\n')));
        QVERIFY2(cableText(rows, "pts/42").contains("another region"), qPrintable(rows.join('\n')));
    }

    // A radio that restarts slower than the rearm time is taken for a new one
    // and updated again; the station says so once, with the rearm time to
    // set, as a line above the block and as an event.
    void restartedTooSoon() {
        Front front(24, 100);
        VirtualCable& cable = front.cable("/dev/pts/41");
        sim::RadioOptions slow;
        slow.silentAfterEnd = sim::millis(4000); // the rearm time here is 3 s
        cable.putOnAt(1000, slow);
        QVERIFY(front.start());
        QVERIFY(cable.runUntil(2 * UpdateSpanMs,
                               [](VirtualCable& c) { return c.radio().count(sim::Kind::ED) >= 2; }));
        QVERIFY(cable.runUntil(cable.nowMs() + 1000)); // the second update's end
        QCOMPARE(front.s.updates(0), 2);
        QVERIFY(front.stop());
        const QList<QJsonObject> told = front.jsonEvents("restarted_too_soon");
        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0].value("schema").toInt(), 1);
        QCOMPARE(told[0].value("rearm_after").toDouble(), 3.0);
        QCOMPARE(told[0].value("suggested_rearm_after").toInt(), suggestedRearmSeconds(3000));
        const QString all = front.screen().join(' ').simplified();
        QCOMPARE(
            all.count(QStringLiteral("may restart slower than the rearm time (3 s); set --rearm-after %1")
                          .arg(suggestedRearmSeconds(3000))),
            1);
    }
};

QTEST_GUILESS_MAIN(StationFrontTest)
#include "tst_station_front.moc"
