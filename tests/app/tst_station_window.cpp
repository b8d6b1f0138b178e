// The station window on the offscreen platform, over the station core and
// simulated cables on virtual clocks: a tile follows its cable (waiting,
// updating, completed with the CRC-32 written, taken off with the outcome
// kept, a failure with its diagnosis asking for attention, a radio of another
// region remembered), Pause (also Alt+P) holds new radios back until Resume
// and says so on the tiles and in a banner, another firmware file is refused
// with its line or written to the next radio, closing while radios are
// updated asks first and names their cables, every Tab stop shows its focus,
// and the tiles read in a dark palette and fit every screen from 1024 x 600.
#include "app/station_window.h"
#include "app/station_window_run.h"
#include "app/tile_flow.h"
#include "app/widgets.h"
#include "bus/bus_names.h"
#include "bus/image_swap.h"
#include "bus/remote_station.h"
#include "bus/station_bus.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/run_record.h"
#include "firmware.h"
#include "image/image_file.h"
#include "private_bus.h"
#include "received_feed.h"
#include "recorded_message.h"
#include "skip_outside_ci.h"
#include "srecord_writer.h"
#include "station/cable_words.h"
#include "station/station_words.h"
#include "virtual_station.h"
#include "window_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <memory>
#include <sys/stat.h>

using namespace rqv5;
using namespace rqv5::test;

namespace {

using sim::Kind;

// Simulated cables, the station over them and its window, with recorders in
// place of the dialogs.
struct Bench : VirtualStation {
    std::unique_ptr<StationWindow> window;
    ScriptedCloseQuestion* question = nullptr;
    QList<RecordedMessage> messages;
    QString firmwareFile; // what the file dialog answers

    // `count` cables, cable1 on /sim/cable1 and so on; `pulled`: their adapters are not there;
    // `names`: the cables' names in place of cable1, cable2, ...
    bool start(int count, bool pulled = false, const QStringList& names = {}) {
        StationConfig config;
        for (int i = 1; i <= count; ++i) {
            VirtualCable& cable = addCable(QStringLiteral("/sim/cable%1").arg(i));
            if (pulled)
                cable.pullAt(0);
            config.ports.append(
                {i <= names.size() ? names[i - 1] : QStringLiteral("cable%1").arg(i), 0, cable.socket});
        }
        if (!log.open(dir.filePath(QStringLiteral("updates.jsonl"))).ok())
            return false;
        config.image = imageIdentity(embeddedImage(), QStringLiteral("built-in"));
        station = std::make_unique<Station>(embeddedImage(), config, log, access());
        StationWindowEnvironment env;
        env.messages = [this](const QString& text, const QString& title, MessageIcon icon) {
            RecordedMessage m;
            m.text = text;
            m.title = title;
            m.icon = icon;
            messages.append(m);
        };
        auto scripted = std::make_unique<ScriptedCloseQuestion>();
        question = scripted.get();
        env.closeQuestion = std::move(scripted);
        env.chooseFirmwareFile = [this](QWidget*) { return firmwareFile; };
        window = std::make_unique<StationWindow>(*station, log.path(), std::move(env));
        window->show();
        station->start();
        return true;
    }

    SlotTile& tile(int i) const { return *window->tile(i); }
    VirtualCable& cable(int i) { return *cables.at(std::size_t(i)); }
};

// `slot` on `tile` as the window lays a cable out: who it is, and its words
// from its view.
void present(SlotTile& tile, const SlotStatus& slot, const TileNotes& notes = {},
             StationHold hold = StationHold::None) {
    tile.present({slot.shownName(), slot.name, slot.device, slot.socket, slot.outcomes},
                 tileText(cableView(slot, hold, notes.rearmAfterMs), notes), notes);
}

// The write well under way.
bool writing(VirtualCable& cable) {
    return cable.radio().count(Kind::PG) >= 40;
}

// A firmware file of S2 records and an S9 end, one line per entry.
QString writeFile(const QTemporaryDir& dir, const QList<QByteArray>& lines,
                  const QString& name = QStringLiteral("firmware.mot")) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    for (const QByteArray& line : lines)
        f.write(line + "\r\n");
    return path;
}

// Dialogs answered by no one: a test that opens one fails rather than blocks.
StationWindowEnvironment quietEnvironment() {
    StationWindowEnvironment env;
    env.messages = [](const QString& text, const QString&, MessageIcon) { QFAIL(qPrintable(text)); };
    env.closeQuestion = std::make_unique<ScriptedCloseQuestion>();
    env.chooseFirmwareFile = [](QWidget*) { return QString(); };
    return env;
}

// What the window says is kept in `shown`; the file dialog answers `path`.
StationWindowEnvironment recordingEnvironment(QList<RecordedMessage>& shown, const QString& path) {
    StationWindowEnvironment env;
    env.messages = [&shown](const QString& text, const QString& title, MessageIcon icon) {
        RecordedMessage m;
        m.text = text;
        m.title = title;
        m.icon = icon;
        shown << m;
    };
    env.closeQuestion = std::make_unique<ScriptedCloseQuestion>();
    env.chooseFirmwareFile = [path](QWidget*) { return path; };
    return env;
}

// WCAG's contrast ratio of two colours, 1 to 21.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto lin = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    return p;
}

QString crcHex(std::uint32_t crc) {
    return QString::number(crc, 16).rightJustified(8, QLatin1Char('0'));
}

// A radio's result: completed, or failed at `step` with `text`.
RadioResult result(UpdateStep step, const QString& text = QStringLiteral("Completed."), double seconds = 46) {
    RadioResult r;
    r.outcome = {step, text, step == UpdateStep::Done ? QString() : QStringLiteral("the port failed")};
    r.seconds = seconds;
    return r;
}

SlotStatus slotIn(SlotState state, std::optional<RadioResult> last = std::nullopt) {
    SlotStatus slot;
    slot.name = QStringLiteral("cable1");
    slot.state = state;
    slot.last = std::move(last);
    return slot;
}

QList<QJsonObject> records(const QString& path) {
    QList<QJsonObject> list;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty())
                list << QJsonDocument::fromJson(line).object();
    return list;
}

// The layouts and the tiles' flow done: what is posted, and the flow's
// relayout due once the events at hand are handled.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Where a tile cuts a label it shows: shorter than its words need, narrower
// than its words (but for an elided one), or beyond the tile. Empty: none.
QString cutLabel(const SlotTile& tile) {
    for (const QLabel* label : tile.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&tile) || (label->text().isEmpty() && !label->pixmap()))
            continue;
        const int needs =
            label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        const bool narrow = !label->wordWrap() && !qobject_cast<const ElidedLabel*>(label) &&
                            label->width() < label->sizeHint().width();
        const QRect at(label->mapTo(&tile, QPoint(0, 0)), label->size());
        if (label->height() < needs || narrow || !tile.rect().contains(at))
            return QStringLiteral("%1 %2x%3 at %4,%5 needs %6: %7")
                .arg(label->objectName())
                .arg(label->width())
                .arg(label->height())
                .arg(at.x())
                .arg(at.y())
                .arg(needs)
                .arg(label->text());
    }
    return {};
}

const QList<TileLook> AllLooks = {TileLook::Unplugged, TileLook::NoSignal,  TileLook::Waiting,
                                  TileLook::Updating,  TileLook::Completed, TileLook::Failed,
                                  TileLook::NotUpdated};

} // namespace

Q_DECLARE_METATYPE(rqv5::TileNotes)
Q_DECLARE_METATYPE(rqv5::StationHold)
Q_DECLARE_METATYPE(rqv5::CableView)

// A station over simulated cables in this process, published on a bus of the
// test's own (under `policy`): what a window attached over the bus shows.
struct BusStation {
    PrivateBus privateBus;
    VirtualStation v;
    std::unique_ptr<bus::StationBus> published;

    explicit BusStation(const QString& policy = PrivateBus::openPolicy()) : privateBus(policy) {}
    // Starts the station on `cables` cables and publishes it; false if either fails.
    bool start(int cables = 1) {
        QStringList ports;
        for (int i = 0; i < cables; ++i)
            ports << v.addCable(QStringLiteral("/dev/ttyUSB%1").arg(i)).socket;
        if (!privateBus.ok() || !v.start(VirtualStation::portsConfig(ports)))
            return false;
        published = std::make_unique<bus::StationBus>(*v.station, v.log.path());
        return published->publish(privateBus.connect());
    }
};

// Starts `station` on `cables` cables in a test function, which skips where
// there is no dbus-daemon (never in CI).
#define RQV5_START_BUS_STATION(station, cables)                                                              \
    do {                                                                                                     \
        if (!(station).privateBus.installed())                                                               \
            RQV5_SKIP_OUTSIDE_CI("dbus-daemon is not installed");                                            \
        QVERIFY2((station).start(cables), qPrintable((station).privateBus.errors()));                        \
    } while (false)

class StationWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The state a station names on the bus is the tile's heading; a name this
    // program does not know (a newer station's) is unknown, never another
    // state.
    void receivedStateWorded_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("heading");
        QTest::newRow("known") << "in_use"
                               << "In use";
        QTest::newRow("a newer station's") << "being_calibrated"
                                           << "Unknown";
        QTest::newRow("empty") << ""
                               << "Unknown";
    }
    void receivedStateWorded() {
        QFETCH(QString, name);
        QFETCH(QString, heading);
        test::ReceivedFeed feed(test::ReceivedFeed::cableNamed(name));
        StationWindow window(feed, nullptr, quietEnvironment());
        QCOMPARE(window.tileCount(), 1);
        QCOMPARE(window.tile(0)->stateLabel->text(), heading);
    }

    // Three failures in a row on one cable while another completes point at
    // the cable: its tile says to check it. Each tile shows its cable's last
    // outcomes as dots.
    void failingCableFlagged() {
        Bench b;
        QVERIFY(b.start(2));
        sim::RadioOptions failing;
        failing.faultsFor(Kind::PG).ngFirst = 10;
        b.cable(1).putOnAt(1000);
        for (int i = 0; i < 3; ++i) {
            b.cable(0).putOnAt(1000 + i * 30000, failing);
            b.cable(0).takeOffAt(1000 + i * 30000 + 20000);
        }
        QVERIFY(b.runUntil(UpdateSpanMs + 30000));
        QCOMPARE(b.slot(0).failed, 3);
        QCOMPARE(b.slot(1).passed, 1);
        QVERIFY2(b.tile(0).hintLabel->text().contains(
                     QStringLiteral("Check this cable: 3 failed in a row while other cables completed")),
                 qPrintable(b.tile(0).hintLabel->text()));
        QVERIFY(!b.tile(1).hintLabel->text().contains(QStringLiteral("Check this cable")));
        // The outcomes as dots: three failures, one completed.
        QCOMPARE(b.tile(0).historyLabel->text().count(QChar(0x25cf)), 3);
        QCOMPARE(b.tile(1).historyLabel->text().count(QChar(0x25cf)), 1);
    }

    // A cable's tile through a radio's whole life, and a failing one's.
    void tileFollowsItsCable() {
        Bench b;
        QVERIFY(b.start(1));
        SlotTile& tile = b.tile(0);
        QVERIFY(b.runUntil(500));
        QCOMPARE(tile.look(), TileLook::Waiting);
        QCOMPARE(tile.stateLabel->text(), QStringLiteral("Waiting for a radio"));
        QCOMPARE(tile.nameLabel->fullText(), QStringLiteral("cable1"));
        QCOMPARE(tile.deviceLabel->fullText(), QStringLiteral("/sim/cable1"));
        QVERIFY(b.window->firmwareButton->isEnabled());

        b.cable(0).putOnAt(1000);
        QVERIFY(b.cable(0).runUntil(UpdateSpanMs, writing));
        QCOMPARE(b.slot(0).step, UpdateStep::Write);
        QVERIFY(b.slot(0).row > 0xC800);
        QCOMPARE(tile.look(), TileLook::Updating);
        QCOMPARE(tile.stateLabel->text(), QStringLiteral("Updating"));
        QVERIFY(tile.progressBar->isVisible());
        QVERIFY(tile.progressBar->value() > 0 && tile.progressBar->value() < 100);
        QVERIFY2(tile.detailLabel->text().startsWith(
                     QStringLiteral("write %1 % \u00b7 00:").arg(tile.progressBar->value())),
                 qPrintable(tile.detailLabel->text()));
        QVERIFY(!b.window->firmwareButton->isEnabled()); // no other image while a radio is written
        QCOMPARE(b.window->firmwareButton->toolTip(),
                 QStringLiteral("Another image can be chosen once no radio is being updated"));

        QVERIFY(b.runUntil(UpdateSpanMs));
        QCOMPARE(b.updates(0), 1);
        QCOMPARE(tile.look(), TileLook::Completed);
        QCOMPARE(tile.stateLabel->text(), QStringLiteral("Completed."));
        QVERIFY(tile.detailLabel->text().startsWith(QStringLiteral("in 00:")));
        QVERIFY2(tile.detailLabel->text().endsWith(
                     QStringLiteral(" \u00b7 CRC-32 %1").arg(crcHex(b.station->config().image.crc32))),
                 qPrintable(tile.detailLabel->text()));
        QVERIFY(!tile.attention());
        QVERIFY(!tile.progressBar->isVisible());
        QCOMPARE(tile.countsLabel->text(), QStringLiteral("passed 1 \u00b7 failed 0"));
        QVERIFY2(
            b.window->totalsLabel->text().startsWith(QStringLiteral("Passed 1   Failed 0   Yield 100 %")),
            qPrintable(b.window->totalsLabel->text()));
        QVERIFY(b.window->firmwareButton->isEnabled());

        // Taken off: waiting again, the last outcome still shown.
        b.cable(0).takeOffAt(UpdateSpanMs + 1000);
        QVERIFY(b.runUntil(UpdateSpanMs + 5000));
        QCOMPARE(tile.look(), TileLook::Waiting);
        QVERIFY2(tile.hintLabel->text().startsWith(QStringLiteral("Last radio: completed in ")),
                 qPrintable(tile.hintLabel->text()));

        sim::RadioOptions failing;
        failing.faultsFor(Kind::PG).ngFirst = 10;
        b.cable(0).putOnAt(UpdateSpanMs + 10000, failing);
        QVERIFY(b.runUntil(3 * UpdateSpanMs));
        QCOMPARE(b.updates(0), 2);
        QCOMPARE(tile.look(), TileLook::Failed);
        QVERIFY(!b.slot(0).last->outcome.passed());
        QCOMPARE(tile.stateLabel->text(), QStringLiteral("Write failed."));
        // In plain words, with what to do; the protocol's detail is in the log.
        QCOMPARE(tile.detailLabel->text(),
                 QStringLiteral("The radio refused to store its firmware (10 tries)"));
        QCOMPARE(
            tile.hintLabel->text(),
            QStringLiteral("The radio has no working firmware; take it off and put it back to try again"));
        QCOMPARE(tile.countsLabel->text(), QStringLiteral("passed 1 \u00b7 failed 1"));
        // The failure stands out until somebody looks at it.
        QVERIFY(tile.attention());
        QTest::mouseClick(&tile, Qt::LeftButton);
        QVERIFY(!tile.attention());
        QCOMPARE(tile.look(), TileLook::Failed);
        QVERIFY(b.window->totalsLabel->text().startsWith(QStringLiteral("Passed 1   Failed 1   Yield 50 %")));

        b.cable(0).takeOffAt(3 * UpdateSpanMs + 1000);
        QVERIFY(b.runUntil(3 * UpdateSpanMs + 5000));
        QCOMPARE(tile.look(), TileLook::Waiting);
        QCOMPARE(tile.hintLabel->text(), QStringLiteral("Last radio: the radio refused to store its firmware "
                                                        "(10 tries): the radio has no working firmware"));
    }

    // Pause lets no new radio begin, and the tiles and a banner say so; Resume
    // lets the waiting one begin. The button, or Alt+P.
    void pauseAndResume_data() {
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("button") << false;
        QTest::newRow("Alt+P") << true;
    }

    void pauseAndResume() {
        QFETCH(bool, keyboard);
        Bench b;
        QVERIFY(b.start(1));
        QVERIFY(b.runUntil(500));
        QCOMPARE(b.tile(0).look(), TileLook::Waiting);
        b.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(b.window.get()));
        const auto press = [&] {
            if (keyboard)
                QTest::keyClick(b.window.get(), Qt::Key_P, Qt::AltModifier);
            else
                b.window->pauseButton->click();
        };
        press();
        QTRY_VERIFY(b.station->paused()); // a shortcut clicks its button a moment later
        QCOMPARE(b.window->pauseButton->text(), QStringLiteral("&Resume"));
        QVERIFY(b.window->bannerLabel->isVisible());
        QCOMPARE(b.window->bannerLabel->text(),
                 QStringLiteral("Paused: no new radio starts; press Resume (Alt+P)"));

        b.cable(0).putOnAt(1000);
        QVERIFY(b.runUntil(10000)); // many probes: the radio answers each, and is not started
        QVERIFY(b.cable(0).identifyTimes().size() > 10);
        QCOMPARE(b.tile(0).look(), TileLook::Waiting);
        // Not "Waiting for a radio", nor an empty paused cable: the radio starts on resume.
        QCOMPARE(b.tile(0).stateLabel->text(), QStringLiteral("Radio on, paused"));
        QCOMPARE(b.tile(0).hintLabel->text(), QStringLiteral("Starts when you resume"));
        QCOMPARE(b.updates(0), 0);
        QCOMPARE(QFileInfo(b.log.path()).size(), 0);

        press();
        QTRY_VERIFY(!b.station->paused());
        QCOMPARE(b.window->pauseButton->text(), QStringLiteral("&Pause"));
        QVERIFY(!b.window->bannerLabel->isVisible());
        QVERIFY(b.runUntil(UpdateSpanMs));
        QCOMPARE(b.updates(0), 1);
        QCOMPARE(b.tile(0).stateLabel->text(), QStringLiteral("Completed."));
    }

    // A refused file leaves the image as it was and names its line; an
    // accepted one is what the next radio gets.
    void firmwareFile_data() {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QString>("refusal"); // empty: accepted

        const QByteArray data = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10");
        QByteArray badSum = s2Record(0xC0010, data);
        badSum.back() = badSum.back() == '0' ? '1' : '0';
        QTest::newRow("checksum wrong")
            << QList<QByteArray>{s2Record(0xC0000, data), badSum, "S9030000FC"} << QStringLiteral("line 2");
        QTest::newRow("no end record") << QList<QByteArray>{s2Record(0xC0000, data), s2Record(0xE0400, data)}
                                       << QStringLiteral("line 3");
        QTest::newRow("accepted") << QList<QByteArray>{s2Record(0xC0000, data), s2Record(0xE0400, data),
                                                       "S9030000FC"}
                                  << QString();
    }

    void firmwareFile() {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QString, refusal);
        Bench b;
        QVERIFY(b.start(1));
        b.firmwareFile = writeFile(b.dir, lines);
        QVERIFY(b.runUntil(500));
        QCOMPARE(b.tile(0).look(), TileLook::Waiting);
        const ImageIdentity builtIn = b.station->config().image;
        const QString shownBefore = b.window->imageLabel->fullText();
        QVERIFY(shownBefore.startsWith(QStringLiteral("Image: built-in firmware   CRC-32 ")));

        b.window->firmwareButton->click();
        MemoryImage loaded;
        std::int16_t loadError = 0;
        const bool accepted = LoadImageFile(b.firmwareFile, loaded, loadError).loaded();
        QCOMPARE(accepted, refusal.isEmpty());
        // The file is read on a thread of its own, and the answer comes back.
        QTRY_VERIFY(b.window->firmwareButton->isEnabled());
        if (!accepted) {
            QCOMPARE(b.messages.size(), 1);
            QCOMPARE(b.messages[0].title, QStringLiteral("Firmware refused"));
            QCOMPARE(b.messages[0].icon, MessageIcon::Warning);
            QVERIFY2(b.messages[0].text.startsWith(QStringLiteral("firmware.mot was refused: ") + refusal),
                     qPrintable(b.messages[0].text));
            QCOMPARE(b.station->config().image, builtIn);
            QCOMPARE(b.window->imageLabel->fullText(), shownBefore);
            return;
        }
        QVERIFY(b.messages.isEmpty());
        QCOMPARE(b.station->config().image, imageIdentity(loaded, b.firmwareFile));
        QCOMPARE(b.window->imageLabel->fullText(),
                 QStringLiteral("Image: firmware.mot   CRC-32 %1")
                     .arg(QString::number(imageIdentity(loaded, {}).crc32, 16).rightJustified(8, '0')));

        b.cable(0).putOnAt(1000);
        QVERIFY(b.runUntil(UpdateSpanMs));
        QCOMPARE(b.updates(0), 1);
        QCOMPARE(b.tile(0).stateLabel->text(), QStringLiteral("Completed."));
        QVERIFY(b.tile(0).detailLabel->text().endsWith(crcHex(imageIdentity(loaded, {}).crc32)));
        QCOMPARE(updatedFlashMismatch(b.cable(0).radioFlash(1), loaded), QString());
    }

    // Closing while a radio is updated asks; keeping on lets it complete and
    // the window stay, "Close and stop" abandons it and the window closes once
    // it has stopped.
    void closeWhileUpdating_data() {
        QTest::addColumn<bool>("close");
        QTest::newRow("keep updating") << false;
        QTest::newRow("close and stop") << true;
    }

    void closeWhileUpdating() {
        QFETCH(bool, close);
        Bench b;
        QVERIFY(b.start(1));
        b.cable(0).putOnAt(1000);
        QVERIFY(b.cable(0).runUntil(UpdateSpanMs, writing));

        QVERIFY(!b.window->close());
        QCOMPARE(b.question->asked, 1);
        QVERIFY(b.question->shown());
        QVERIFY2(b.window->closeQuestionTexts().text.startsWith(
                     QStringLiteral("A radio is being updated on cable1. If you close now")),
                 qPrintable(b.window->closeQuestionTexts().text));
        QVERIFY(b.window->isVisible());
        QCOMPARE(b.station->updatesRunning(), 1); // the update goes on under the question
        QSignalSpy finished(b.station.get(), &Station::finished);
        b.question->answer(close);

        if (!close) {
            QVERIFY(b.runUntil(UpdateSpanMs));
            QCOMPARE(b.updates(0), 1);
            QVERIFY(b.window->isVisible());
            QCOMPARE(b.tile(0).stateLabel->text(), QStringLiteral("Completed."));
            // Nothing updating: closes without asking, once the station has finished.
            b.window->close();
            QCOMPARE(b.question->asked, 1);
            QTRY_COMPARE(finished.size(), 1);
            QTRY_VERIFY(!b.window->isVisible());
            return;
        }
        QTRY_COMPARE(finished.size(), 1);
        QTRY_VERIFY(!b.window->isVisible());
        QVERIFY(b.slot(0).last->interrupted);
        QCOMPARE(b.tile(0).stateLabel->text(), QStringLiteral("Interrupted."));
        QCOMPARE(b.question->asked, 1);
    }

    // The program's run of the window: closing it with the cables probing
    // finishes the station first (the window stays, its tiles saying so) and
    // the run's end is the log's last record; "Close and stop" in the middle
    // of an update ends the run abandoned, as a second Ctrl-C does.
    void closingEndsTheRun_data() {
        QTest::addColumn<bool>("updating");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("exitStatus");
        QTest::newRow("probing") << false << "stopped" << int(cli::ExitSuccess);
        QTest::newRow("close and stop") << true << "abandoned" << int(cli::ExitInterrupted);
    }

    void closingEndsTheRun() {
        QFETCH(bool, updating);
        QFETCH(QString, how);
        QFETCH(int, exitStatus);
        VirtualStation bench;
        QStringList ports;
        for (int i = 1; i <= 3; ++i)
            ports << bench.addCable(QStringLiteral("/sim/cable%1").arg(i)).socket;
        cli::CheckedStation checked;
        checked.image = embeddedImage();
        checked.config = VirtualStation::portsConfig(ports);
        checked.config.image = imageIdentity(checked.image, QStringLiteral("built-in"));
        checked.logPath = bench.dir.filePath(QStringLiteral("updates.jsonl"));
        checked.log = std::make_unique<AttemptLog>();
        QVERIFY(checked.log->open(checked.logPath).ok());
        QVERIFY(checked.log
                    ->beginRun(cli::runStartOf(QStringLiteral("station"), QStringLiteral("bench"),
                                               checked.config.image, checked.config.options,
                                               checked.config.ports))
                    .ok());
        if (updating)
            bench.cables[0]->putOnAt(1000);

        StationWindowRun run;
        run.access = bench.access();
        auto scripted = std::make_unique<ScriptedCloseQuestion>();
        ScriptedCloseQuestion* question = scripted.get();
        run.environment.closeQuestion = std::move(scripted);
        run.environment.messages = [](const QString&, const QString&, MessageIcon) {};
        // The question is the window's, gone once the run is over.
        int asked = 0;
        bool shownAfterClose = false;
        QString stateAfterClose;
        run.started = [&](StationWindow& window, Station&) {
            const bool there =
                updating ? bench.cables[0]->runUntil(UpdateSpanMs, writing) : bench.runUntil(2000);
            window.close();
            asked = question->asked;
            if (updating && there && question->shown())
                question->answer(true);
            shownAfterClose = window.isVisible();
            stateAfterClose = window.tile(1)->stateLabel->text();
        };
        QCOMPARE(runStationWindow(checked, std::move(run)), exitStatus);
        QCOMPARE(asked, updating ? 1 : 0);
        QVERIFY(shownAfterClose);
        QCOMPARE(stateAfterClose, QStringLiteral("Stopping: no new radio"));

        const QList<QJsonObject> log = records(checked.logPath);
        QVERIFY(!log.isEmpty());
        QCOMPARE(log.first().value("event").toString(), QStringLiteral("run_start"));
        QCOMPARE(log.last().value("event").toString(), QStringLiteral("run_end"));
        QCOMPARE(log.last().value("how").toString(), how);
        int starts = 0, ends = 0;
        for (const QJsonObject& record : log) {
            starts += record.value("event").toString() == QLatin1String("start");
            ends += record.value("event").toString() == QLatin1String("end");
        }
        QCOMPARE(starts, updating ? 1 : 0);
        QCOMPARE(ends, starts);
    }

    // Each state its own colour, text that reads on it, in a light and a dark
    // palette; the tile paints the palette's tint.
    void tileColorsReadable_data() {
        QTest::addColumn<QPalette>("palette");
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        QTest::newRow("light") << fusion->standardPalette();
        QTest::newRow("dark") << darkPalette();
    }

    void tileColorsReadable() {
        QFETCH(QPalette, palette);
        for (const TileLook look : AllLooks) {
            const TileColors colors = tileColors(look, palette);
            QVERIFY2(contrast(colors.text, colors.background) >= 4.5, qPrintable(QString::number(int(look))));
            QVERIFY2(contrast(colors.accent, palette.color(QPalette::Window)) >= 2.0,
                     qPrintable(QString::number(int(look))));
            for (const TileLook other : AllLooks)
                if (other != look) {
                    const QColor a = colors.background, o = tileColors(other, palette).background;
                    const int distance = std::abs(a.red() - o.red()) + std::abs(a.green() - o.green()) +
                                         std::abs(a.blue() - o.blue());
                    QVERIFY2(distance >= 30,
                             qPrintable(QStringLiteral("%1 %2").arg(int(look)).arg(int(other))));
                }
        }

        SlotTile tile;
        tile.setPalette(palette);
        tile.resize(320, 150);
        SlotStatus slot;
        slot.name = QStringLiteral("cable1");
        slot.state = SlotState::Waiting;
        present(tile, slot);
        const QImage shot = tile.grab().toImage();
        QCOMPARE(shot.pixelColor(6, shot.height() / 2), tileColors(TileLook::Waiting, palette).background);
    }

    // A tile's words from its slot, the window's notes and the station's hold.
    void tileWords_data() {
        QTest::addColumn<SlotStatus>("slot");
        QTest::addColumn<TileNotes>("notes");
        QTest::addColumn<StationHold>("hold");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("hint");

        SlotStatus pulled = slotIn(SlotState::Unplugged, result(UpdateStep::Write, "Write failed."));
        pulled.last->outcome.diagnosisCode = DiagnosisCode::PortFailed;
        QTest::newRow("pulled mid-write") << pulled << TileNotes{} << StationHold::None << "Unplugged"
                                          << "The adapter is not there"
                                          << "The radio has no working firmware; plug it in\nLast radio: "
                                             "the adapter went away during the write";
        SlotStatus pulledEarly = slotIn(SlotState::Unplugged, result(UpdateStep::Connect, "Connect failed."));
        pulledEarly.last->outcome.diagnosisCode = DiagnosisCode::PortFailed;
        QTest::newRow("pulled before the erase")
            << pulledEarly << TileNotes{} << StationHold::None << "Unplugged"
            << "The adapter is not there"
            << "Plug it in\nLast radio: the adapter went away during the switch to loading firmware";
        SlotStatus held = slotIn(SlotState::Unplugged);
        held.detail = QStringLiteral("the port failed: /dev/ttyUSB0: busy");
        held.portFailure =
            PortOpenFailure{0, QStringLiteral("/dev/ttyUSB0"), PortOpenFailure::Reason::Busy, {}};
        QTest::newRow("port held by another program")
            << held << TileNotes{} << StationHold::None << "Unplugged"
            << "Another program holds the port"
            << "Close that program";
        QTest::newRow("no signal") << slotIn(SlotState::NoSignal) << TileNotes{} << StationHold::None
                                   << "No signal"
                                   << "Not even the cable's echo comes back"
                                   << "Check the cable and the adapter";
        QTest::newRow("off after a write failed")
            << slotIn(SlotState::Waiting, result(UpdateStep::Write, "Write failed.")) << TileNotes{}
            << StationHold::None << "Waiting for a radio"
            << ""
            << "Last radio: the update failed during the write: the radio has no working firmware";
        QTest::newRow("paused") << slotIn(SlotState::Waiting) << TileNotes{} << StationHold::Paused
                                << "Paused: no new radio"
                                << ""
                                << "";
        SlotStatus radioOn = slotIn(SlotState::Waiting);
        radioOn.radioOn = true;
        QTest::newRow("paused, a radio on")
            << radioOn << TileNotes{} << StationHold::Paused << "Radio on, paused"
            << ""
            << "Starts when you resume";
        QTest::newRow("stopping") << slotIn(SlotState::Waiting) << TileNotes{} << StationHold::Stopping
                                  << "Stopping: no new radio"
                                  << ""
                                  << "";
        TileNotes written;
        written.crc32 = 0x0a78b032;
        QTest::newRow("completed") << slotIn(SlotState::Completed, result(UpdateStep::Done)) << written
                                   << StationHold::Paused << "Completed."
                                   << "in 00:46 \u00b7 CRC-32 0a78b032"
                                   << "";
        SlotStatus write = slotIn(SlotState::Failed, result(UpdateStep::Write, "Write failed."));
        write.last->outcome.diagnosisCode = DiagnosisCode::RefusedPacket;
        write.last->outcome.tries = 10;
        QTest::newRow("write refused") << write << TileNotes{} << StationHold::None << "Write failed."
                                       << "The radio refused to store its firmware (10 tries)"
                                       << "The radio has no working firmware; take it off and put it back to "
                                          "try again";
        SlotStatus region = slotIn(SlotState::Waiting);
        region.notUpdated = SlotState::RegionError;
        QTest::newRow("region error taken off")
            << region << TileNotes{} << StationHold::None << "Waiting for a radio"
            << ""
            << "Last radio: the radio is for another region, not updated";
        TileNotes unfinished;
        unfinished.unfinished = UnfinishedAttempt{
            "a1",  "bench", "cable1", "/dev/ttyUSB0", QDateTime(QDate(2026, 3, 4), QTime(9, 12), Qt::UTC),
            false, {}};
        QTest::newRow("unfinished at start")
            << slotIn(SlotState::Waiting) << unfinished << StationHold::None << "Waiting for a radio"
            << ""
            << QStringLiteral("An update begun here at %1 never ended. The program stopped during the "
                              "update, so the radio "
                              "may have no working firmware: put it back on to update it")
                   .arg(QLocale().toString(unfinished.unfinished->time.toLocalTime(), QLocale::ShortFormat));
    }

    void tileWords() {
        QFETCH(SlotStatus, slot);
        QFETCH(TileNotes, notes);
        QFETCH(StationHold, hold);
        const TileText text = tileText(cableView(slot, hold, notes.rearmAfterMs), notes);
        QTEST(text.state, "state");
        QTEST(text.detail, "detail");
        QTEST(text.hint, "hint");
        // The tile shows the same words.
        SlotTile tile;
        present(tile, slot, notes, hold);
        QCOMPARE(tile.stateLabel->text(), text.state);
        QCOMPARE(tile.detailLabel->text(), text.detail);
        QCOMPARE(tile.hintLabel->text(), text.hint);
        QCOMPARE(tile.countsLabel->text(), text.counts);
    }

    // The times a tile shows come from the view: the running update's, the
    // ended one's.
    void tileTimeFromView_data() {
        QTest::addColumn<CableView>("view");
        QTest::addColumn<QString>("detail");
        CableView write;
        write.look = CableLook::Updating;
        write.state = CableState::Updating;
        write.step = UpdateStep::Write;
        write.percent = 40;
        write.elapsedMs = 65400;
        QTest::newRow("writing") << write << QStringLiteral("write 40 % \u00b7 01:05");
        CableView erase = write;
        erase.step = UpdateStep::Erase;
        erase.percent = 0;
        erase.elapsedMs = 3000;
        QTest::newRow("erasing") << erase
                                 << QStringLiteral("%1 \u00b7 00:03").arg(updateStepShown(UpdateStep::Erase));
        CableView done;
        done.look = CableLook::Completed;
        done.state = CableState::Completed;
        done.outcome = RadioOutcome::Completed;
        done.step = UpdateStep::Done;
        done.elapsedMs = 125600;
        QTest::newRow("completed") << done << QStringLiteral("in 02:06");
    }

    void tileTimeFromView() {
        QFETCH(CableView, view);
        QTEST(tileText(view, TileNotes{}).detail, "detail");
    }

    // A radio of another region stays the cable's last radio once taken off.
    void regionErrorStays() {
        Bench b;
        QVERIFY(b.start(1));
        sim::RadioOptions otherRegion;
        otherRegion.identifyCode = "RE";
        b.cable(0).putOnAt(1000, otherRegion);
        QVERIFY(b.runUntil(5000));
        QCOMPARE(b.tile(0).look(), TileLook::NotUpdated);
        QCOMPARE(b.tile(0).stateLabel->text(), QStringLiteral("Wrong region"));
        b.cable(0).takeOffAt(6000);
        QVERIFY(b.runUntil(15000));
        QCOMPARE(b.tile(0).look(), TileLook::Waiting);
        QCOMPARE(b.tile(0).hintLabel->text(),
                 QStringLiteral("Last radio: the radio is for another region, not updated"));
    }

    // Every Tab stop draws a ring of the palette's highlight round itself.
    void focusRingOnEveryTabStop() {
        Bench b;
        QVERIFY(b.start(1));
        QVERIFY(b.runUntil(500));
        b.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(b.window.get()));
        QList<QWidget*> stops;
        for (QWidget* w = b.window->nextInFocusChain(); w != b.window.get(); w = w->nextInFocusChain())
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
                stops << w;
        QVERIFY(stops.contains(b.window->pauseButton));
        QVERIFY(stops.contains(b.window->firmwareButton));
        const QColor ring = b.window->palette().color(QPalette::Highlight);
        for (QWidget* stop : stops) {
            stop->setFocus(Qt::TabFocusReason);
            QVERIFY(stop->hasFocus());
            const QImage shot = stop->grab().toImage();
            QVERIFY2(shot.pixelColor(0, shot.height() / 2) == ring &&
                         shot.pixelColor(1, shot.height() / 2) == ring,
                     qPrintable(stop->objectName()));
        }
    }

    // Every tile is reached from the keyboard: Tab into the tiles, the arrows
    // between them along the flow's rows and columns, the selected one ringed
    // in the highlight; Enter or Space on a failure is looking at it, as a
    // click is, and being selected alone is not.
    void keyboardReachesEveryTile_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }

    void keyboardReachesEveryTile() {
        QFETCH(int, key);
        constexpr int Cables = 6;
        Bench b;
        QVERIFY(b.start(Cables, true)); // adapters not there
        QVERIFY(b.runUntil(500));
        b.window->resize(1366, 768 - 64);
        QTRY_COMPARE(b.window->size(), QSize(1366, 768 - 64));
        settle();
        b.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(b.window.get()));
        const int columns = b.window->findChild<TileFlow*>()->columns();
        QVERIFY(columns > 1 && columns < Cables);

        b.window->firmwareButton->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), b.window->tile(0));
        const QColor ring = b.window->palette().color(QPalette::Highlight);
        const auto ringed = [&](int i) {
            const QImage shot = b.window->tile(i)->grab().toImage();
            return shot.pixelColor(0, shot.height() / 2) == ring &&
                   shot.pixelColor(1, shot.height() / 2) == ring;
        };
        QVERIFY(ringed(0));
        QVERIFY(!ringed(1));
        const auto press = [&](Qt::Key arrow) { QTest::keyClick(QApplication::focusWidget(), arrow); };
        press(Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), b.window->tile(1));
        QVERIFY(ringed(1));
        press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), b.window->tile(1 + columns));
        press(Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), b.window->tile(columns));
        press(Qt::Key_Left); // the row's first: no further
        QCOMPARE(QApplication::focusWidget(), b.window->tile(columns));
        press(Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), b.window->tile(0));
        for (int i = 1; i < Cables; ++i) {
            press(i % columns == 0 ? Qt::Key_Down : Qt::Key_Right);
            if (i % columns == 0)
                for (int c = 1; c < columns; ++c)
                    press(Qt::Key_Left);
            QCOMPARE(QApplication::focusWidget(), b.window->tile(i));
        }

        // A failure nobody has looked at yet, then selected and acknowledged.
        SlotStatus failed = slotIn(SlotState::Failed, result(UpdateStep::Write, "Write failed."));
        TileNotes notes;
        notes.attention = true;
        present(*b.window->tile(2), failed, notes);
        QVERIFY(b.window->tile(2)->attention());
        QSignalSpy looked(b.window->tile(2), &SlotTile::lookedAt);
        b.window->tile(2)->setFocus(Qt::TabFocusReason);
        QVERIFY(b.window->tile(2)->hasFocus());
        QCOMPARE(looked.size(), 0);
        QTest::keyClick(b.window->tile(2), Qt::Key(key));
        QCOMPARE(looked.size(), 1);
    }

    // The banner that says no new radio starts takes the log's place in the
    // header: pausing and resuming leave every tile where it was.
    void bannerKeepsTilesStill() {
        constexpr int Cables = 6;
        Bench b;
        QVERIFY(b.start(Cables));
        QVERIFY(b.runUntil(500));
        b.window->resize(1366, 768 - 64);
        QTRY_COMPARE(b.window->size(), QSize(1366, 768 - 64));
        settle();
        b.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(b.window.get()));
        const auto geometries = [&] {
            QList<QRect> all;
            for (int i = 0; i < Cables; ++i)
                all << b.window->tile(i)->geometry();
            return all;
        };
        const QList<QRect> before = geometries();
        const QRect totalsBefore = b.window->totalsLabel->geometry();
        const QRect pauseBefore = b.window->pauseButton->geometry();
        QTest::keyClick(b.window.get(), Qt::Key_P, Qt::AltModifier);
        QTRY_VERIFY(b.station->paused());
        settle();
        QVERIFY(b.window->bannerLabel->isVisible());
        QCOMPARE(b.tile(0).stateLabel->text(), QStringLiteral("Paused: no new radio"));
        QCOMPARE(geometries(), before);
        // Resume in Pause's place: the header stays where it is too.
        QCOMPARE(b.window->pauseButton->text(), QStringLiteral("&Resume"));
        QCOMPARE(b.window->pauseButton->geometry(), pauseBefore);
        QCOMPARE(b.window->totalsLabel->geometry(), totalsBefore);
        QVERIFY(b.window->bannerLabel->width() >= b.window->bannerLabel->sizeHint().width());
        QTest::keyClick(b.window.get(), Qt::Key_P, Qt::AltModifier);
        QTRY_VERIFY(!b.station->paused());
        settle();
        QVERIFY(!b.window->bannerLabel->isVisible());
        QVERIFY(b.window->logLabel->isVisible());
        QCOMPARE(geometries(), before);
    }

    // On the smallest screen the header still tells two images apart: the
    // file name's end and the CRC-32 are shown whole.
    void imageToldApartAt1024() {
        Bench b;
        QVERIFY(b.start(4));
        QVERIFY(b.runUntil(500));
        const QByteArray data = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10");
        b.firmwareFile = writeFile(
            b.dir, {s2Record(0xC0000, data), "S9030000FC"},
            QStringLiteral("rqv5-firmware-release-candidate-for-the-northern-region-2026-03-04-b.mot"));
        b.window->firmwareButton->click();
        QTRY_COMPARE(b.station->config().image.source, b.firmwareFile); // read on a thread of its own
        QVERIFY(b.messages.isEmpty());
        b.window->resize(1024, 600 - 64);
        QTRY_COMPARE(b.window->size(), QSize(1024, 600 - 64));
        settle();
        const QString shown = b.window->imageLabel->text();
        QVERIFY2(shown.contains(QStringLiteral("2026-03-04-b.mot")), qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral("CRC-32 %1").arg(crcHex(b.station->config().image.crc32))),
                 qPrintable(shown));
        QVERIFY(b.window->imageLabel->toolTip().contains(b.firmwareFile));
    }

    // Alt+F asks for another firmware file.
    void altFChoosesFirmware() {
        Bench b;
        QVERIFY(b.start(1));
        QVERIFY(b.runUntil(500));
        int asked = 0;
        b.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(b.window.get()));
        QVERIFY(b.window->firmwareButton->isEnabled());
        QObject::connect(b.window->firmwareButton, &QPushButton::clicked, [&] { ++asked; });
        QTest::keyClick(b.window.get(), Qt::Key_F, Qt::AltModifier);
        QTRY_COMPARE(asked, 1); // a shortcut clicks its button as if pressed: a moment later
    }

    // Updates of an earlier run that never ended show on their cables' tiles
    // until a radio is updated there.
    void unfinishedOnItsTile() {
        Bench b;
        QVERIFY(b.start(2));
        QVERIFY(b.runUntil(500));
        const UnfinishedAttempt attempt{"a1",
                                        "bench",
                                        "cable2",
                                        QStringLiteral("/sim/cable2"),
                                        QDateTime::currentDateTimeUtc().addSecs(-3600),
                                        false,
                                        {}};
        b.window->showUnfinished({attempt});
        QVERIFY2(b.tile(1).hintLabel->text().startsWith(QStringLiteral("An update begun here at ")),
                 qPrintable(b.tile(1).hintLabel->text()));
        QCOMPARE(b.tile(0).hintLabel->text(), QString());
        b.cable(1).putOnAt(1000);
        QVERIFY(b.runUntil(UpdateSpanMs));
        QCOMPARE(b.updates(1), 1);
        b.cable(1).takeOffAt(UpdateSpanMs + 1000);
        QVERIFY(b.runUntil(UpdateSpanMs + 5000));
        QCOMPARE(b.tile(1).look(), TileLook::Waiting);
        QVERIFY2(b.tile(1).hintLabel->text().startsWith(QStringLiteral("Last radio: completed in ")),
                 qPrintable(b.tile(1).hintLabel->text()));
    }

    // The log moved away by its rotation while the station runs: the window
    // says so, as the terminal does, and the records go on at the log's path.
    void logMovedIsShown() {
        Bench b;
        QVERIFY(b.start(1));
        b.window->followLogNotices(b.log);
        QVERIFY(b.runUntil(500));
        QVERIFY(b.window->noticeLabel->isHidden());
        QVERIFY(QFile::rename(b.log.path(), b.log.path() + ".1"));
        b.cable(0).putOnAt(1000);
        QVERIFY(b.runUntil(UpdateSpanMs));
        QCOMPARE(b.updates(0), 1);
        QTRY_VERIFY(b.window->noticeLabel->isVisible());
        QCOMPARE(
            b.window->noticeLabel->text(),
            QStringLiteral("The log %1 was moved or removed; the records go on in the file now at that path.")
                .arg(b.log.path()));
        QVERIFY(QFile::exists(b.log.path()));
    }

    // Radios per hour only once the figure means something.
    void radiosPerHour_data() {
        QTest::addColumn<int>("passed");
        QTest::addColumn<int>("failed");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<double>("shown"); // < 0: not shown
        QTest::newRow("one radio, first seconds") << 1 << 0 << 0 << -1.0;
        QTest::newRow("three radios, nine minutes") << 3 << 0 << 9 << -1.0;
        QTest::newRow("two radios, an hour") << 2 << 0 << 60 << -1.0;
        QTest::newRow("three radios, ten minutes") << 3 << 0 << 10 << 18.0;
        QTest::newRow("failures count as radios") << 1 << 2 << 30 << 2.0;
    }

    void radiosPerHour() {
        QFETCH(int, passed);
        QFETCH(int, failed);
        QFETCH(int, minutes);
        QFETCH(double, shown);
        StationTotals totals;
        totals.passed = passed;
        totals.failed = failed;
        const std::optional<double> perHour = totals.perHourShown(qint64(minutes) * 60000);
        QCOMPARE(perHour.has_value(), shown >= 0);
        if (perHour)
            QCOMPARE(*perHour, shown);
    }

    // The window fits every screen from 1024 x 600 up: its minimum size is
    // within the screen, no tile's words reach beyond the width (the tiles
    // scroll downwards only), a long firmware file name widens nothing, and on
    // a large screen the words grow with the tiles.
    void fitsTheScreen_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("cables");
        QTest::addColumn<int>("statePixels"); // the state's words at least this large
        QTest::newRow("1024x600, 4") << QSize(1024, 600) << 4 << 26;
        QTest::newRow("1024x600, 16") << QSize(1024, 600) << 16 << 26;
        QTest::newRow("1366x768, 16") << QSize(1366, 768) << 16 << 26;
        QTest::newRow("1920x1080, 4") << QSize(1920, 1080) << 4 << 52;
        QTest::newRow("1920x1080, 16") << QSize(1920, 1080) << 16 << 30;
    }

    void fitsTheScreen() {
        QFETCH(QSize, screen);
        QFETCH(int, cables);
        QFETCH(int, statePixels);
        QStringList byId; // the names udev gives USB serial adapters, long as they are
        for (int i = 0; i < cables; ++i)
            byId << QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9K3L%1QZ-if00-port0").arg(i);
        Bench b;
        QVERIFY(b.start(cables, true, byId)); // adapters not there
        QVERIFY(b.runUntil(500));
        QCOMPARE(b.window->tileCount(), cables);
        // A firmware file of a long name.
        const QByteArray data = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10");
        b.firmwareFile = writeFile(
            b.dir, {s2Record(0xC0000, data), "S9030000FC"},
            QStringLiteral("rqv5-firmware-release-candidate-for-the-northern-region-2026-03-04-b.mot"));
        b.window->firmwareButton->click();
        // Read on a thread of its own, then taken.
        QTRY_VERIFY(b.window->imageLabel->fullText().contains(QStringLiteral("northern-region")));
        QVERIFY(b.messages.isEmpty());
        for (int i = 0; i < cables; ++i) {
            SlotStatus failed = slotIn(SlotState::Failed, result(UpdateStep::Write, "Write failed."));
            failed.name = byId[i];
            present(*b.window->tile(i), failed);
        }

        const QSize available = screen - QSize(0, 64); // less a title bar and a panel
        const QSize minimum = b.window->minimumSizeHint().expandedTo(b.window->minimumSize());
        QVERIFY2(minimum.width() <= available.width() && minimum.height() <= available.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(minimum.width()).arg(minimum.height())));
        b.window->resize(available);
        QTRY_COMPARE(b.window->size(), available);
        QTest::qWait(50); // the layout settles
        QCOMPARE(b.window->width(), available.width());
        QVERIFY(!b.window->tilesArea->horizontalScrollBar()->isVisible());
        const int shownWidth = b.window->tilesArea->viewport()->width();
        for (int i = 0; i < cables; ++i) {
            QLabel* state = b.window->tile(i)->stateLabel;
            const QRect at(state->mapTo(b.window->tilesArea->viewport(), QPoint(0, 0)), state->size());
            QVERIFY2(at.left() >= 0 && at.right() < shownWidth, qPrintable(QString::number(i)));
            QVERIFY(state->width() >= state->sizeHint().width() || state->wordWrap());
            QVERIFY(state->height() >= state->heightForWidth(state->width()));
            QVERIFY(QFontInfo(state->font()).pixelSize() >= statePixels);
        }
        for (QPushButton* button : {b.window->pauseButton, b.window->firmwareButton})
            QVERIFY(button->geometry().right() < b.window->width());
        // The long name gives way; the image's CRC-32 stays whole.
        const QString crc = QStringLiteral("   CRC-32 %1").arg(crcHex(b.station->config().image.crc32));
        QVERIFY2(b.window->imageLabel->text().endsWith(crc), qPrintable(b.window->imageLabel->text()));
    }

    // Sixteen failed cables at 1366 x 768, each with advice of the longest:
    // every tile shows what to do, whole, with no scrolling; what happened is
    // in its tooltip, and on the tile once it is selected.
    void failedTilesShowTheirAdvice_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("inARow");
        QTest::newRow("refused, first failure") << int(DiagnosisCode::RefusedPacket) << 1;
        QTest::newRow("stopped answering, second in a row") << int(DiagnosisCode::TimedOut) << 2;
    }

    void failedTilesShowTheirAdvice() {
        QFETCH(int, code);
        QFETCH(int, inARow);
        constexpr int Cables = 16;
        Bench b;
        QVERIFY(b.start(Cables, true)); // adapters not there
        QVERIFY(b.runUntil(500));
        SlotStatus failed = slotIn(SlotState::Failed);
        failed.name = QStringLiteral("1-1.4.2");
        failed.device = QStringLiteral("/dev/ttyUSB12");
        failed.passed = 118;
        failed.failed = 3;
        RadioResult result;
        result.outcome = {UpdateStep::Write, QStringLiteral("Write failed."),
                          QStringLiteral("PG chunk C0000: the reply stopped short"), DiagnosisCode(code)};
        failed.last = result;
        failed.failuresInARow = inARow;
        failed.checkCable = inARow >= 3;
        failed.outcomes = {true, true, true, true, true, true, true, false, false, false};
        TileNotes notes;
        notes.attention = true;
        const TileText words = tileText(cableView(failed, StationHold::None, 0), notes);
        QVERIFY(!words.detail.isEmpty() && !words.hint.isEmpty());
        for (int i = 0; i < Cables; ++i)
            present(*b.window->tile(i), failed, notes);
        b.window->resize(1366, 768 - 64); // the screen less a title bar and a panel
        QTRY_COMPARE(b.window->size(), QSize(1366, 768 - 64));
        settle();
        QVERIFY(!b.window->tilesArea->verticalScrollBar()->isVisible());
        const QRect shown = b.window->tilesArea->viewport()->rect();
        for (int i = 0; i < Cables; ++i) {
            SlotTile* tile = b.window->tile(i);
            QVERIFY(shown.contains(
                QRect(tile->mapTo(b.window->tilesArea->viewport(), QPoint(0, 0)), tile->size())));
            QVERIFY2(cutLabel(*tile).isEmpty(), qPrintable(QString::number(i) + ": " + cutLabel(*tile)));
            QVERIFY(tile->hintLabel->isVisible());
            QCOMPARE(tile->hintLabel->text(), words.hint);
            QVERIFY(tile->toolTip().contains(words.detail));
            QVERIFY(tile->toolTip().contains(words.hint));
        }
        // Selected, the tile says what happened too, still whole: it grows over
        // its neighbours, which stay where they are, and is as before once left.
        QList<QRect> before;
        for (int i = 0; i < Cables; ++i)
            before << b.window->tile(i)->geometry();
        SlotTile* selected = b.window->tile(5);
        b.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(b.window.get()));
        selected->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(selected->detailLabel->isVisible());
        QCOMPARE(selected->detailLabel->text(), words.detail);
        QTRY_VERIFY2(cutLabel(*selected).isEmpty(), qPrintable(cutLabel(*selected)));
        for (int i = 0; i < Cables; ++i)
            if (i != 5)
                QCOMPARE(b.window->tile(i)->geometry(), before[i]);
        QCOMPARE(selected->x(), before[5].x());
        QCOMPARE(selected->width(), before[5].width());
        QVERIFY(!b.window->tilesArea->verticalScrollBar()->isVisible());
        b.window->pauseButton->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!selected->detailLabel->isVisible());
        QCOMPARE(selected->geometry(), before[5]);
    }

    // Sixteen cables, each showing a failure with what to do (the tallest
    // tile), fit a 1366 x 768 screen without scrolling; twenty-five scroll.
    // The state's words are large enough to read from across the bench.
    void sixteenTilesFit_data() {
        QTest::addColumn<int>("cables");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("16") << 16 << false;
        QTest::newRow("25") << 25 << true;
    }

    void sixteenTilesFit() {
        QFETCH(int, cables);
        QFETCH(bool, scrolls);
        Bench b;
        QVERIFY(b.start(cables, true)); // adapters not there
        QVERIFY(b.runUntil(500));
        for (int i = 0; i < cables; ++i)
            QCOMPARE(b.window->tile(i)->look(), TileLook::Unplugged);
        SlotStatus failed;
        failed.name = QStringLiteral("1-1.4.2");
        failed.device = QStringLiteral("/dev/ttyUSB12");
        failed.state = SlotState::Failed;
        failed.passed = 118;
        failed.failed = 3;
        RadioResult result;
        result.outcome = {UpdateStep::Write, QStringLiteral("Write failed."),
                          QStringLiteral("PG chunk C0000: answered NG, 5 attempts"),
                          DiagnosisCode::RefusedPacket, 5};
        failed.last = result;
        // A failure in words with what to do, the cable's history beside it.
        failed.failuresInARow = 1;
        failed.outcomes = {true, true, true, true, true, true, true, true, false, false};
        TileNotes notes;
        for (int i = 0; i < cables; ++i)
            present(*b.window->tile(i), failed, notes);
        // The screen less a title bar and a panel.
        b.window->resize(1366, 768 - 64);
        QTest::qWait(50);
        QCOMPARE(b.window->tilesArea->verticalScrollBar()->isVisible(), scrolls);
        QCOMPARE(b.window->tileCount(), cables);
        const QFontInfo state(b.window->tile(0)->stateLabel->font());
        QVERIFY(state.pixelSize() >= 20);
        const QRect shown = b.window->tilesArea->viewport()->rect();
        for (int i = 0; i < 16; ++i) {
            SlotTile* tile = b.window->tile(i);
            const QRect at(tile->mapTo(b.window->tilesArea->viewport(), QPoint(0, 0)), tile->size());
            QVERIFY2(shown.contains(at) || scrolls, qPrintable(QString::number(i)));
            QVERIFY(tile->hintLabel->height() >= tile->hintLabel->heightForWidth(tile->hintLabel->width()));
        }
    }

    // A window attached over the bus shows a running update's time going on,
    // an ended update's tile and the totals in the very words of the
    // station's own window.
    void attachedTileWords() {
        BusStation s;
        RQV5_START_BUS_STATION(s, 1);
        PrivateBus& privateBus = s.privateBus;
        VirtualStation& v = s.v;
        bus::RemoteStation remote(privateBus.connect());
        StationWindow window(remote, nullptr);
        QTRY_COMPARE(window.tileCount(), 1);
        VirtualCable& cable = *v.cables[0];
        cable.putOnAt(1000);
        // Held in the write: its time goes on as on the station's own window.
        QVERIFY(cable.runUntil(90000, [](VirtualCable& c) { return c.radio().count(sim::Kind::PG) >= 80; }));
        QCOMPARE(v.slot(0).state, SlotState::Updating);
        QTRY_VERIFY_WITH_TIMEOUT(window.tile(0)->detailLabel->text().startsWith(QLatin1String("write ")),
                                 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!window.tile(0)->detailLabel->text().endsWith(QLatin1String("00:00")),
                                 10000);
        QVERIFY(v.runUntil(180000));
        QCOMPARE(v.slot(0).state, SlotState::Completed);
        // The image the update wrote, as the station's own window says it.
        TileNotes written;
        written.crc32 = v.station->config().image.crc32;
        const TileText here = tileText(v.station->view(0), written);
        QTRY_COMPARE(window.tile(0)->stateLabel->text(), here.state);
        QTRY_COMPARE(window.tile(0)->detailLabel->text(), here.detail);
        QCOMPARE(window.tile(0)->hintLabel->text(), here.hint);
        QCOMPARE(window.tile(0)->countsLabel->text(), here.counts);
        QTRY_COMPARE(window.totalsLabel->text(), windowTotalsText(v.station->totals()));
    }

    // The window attached to a station on a bus hands the chosen file over;
    // what the station refuses is worded as the station's own window words
    // it, and a refusal by the bus's policy says who may and how to be let in.
    void attachedFirmware_data() {
        QTest::addColumn<QString>("policy");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const QByteArray image = s2Record(0xC0000, QByteArray(16, '\x11')) + "\r\n" +
                                 s2Record(0xE0400, QByteArray(16, '\x11')) + "\r\nS9030000FC\r\n";
        QTest::newRow("an image") << PrivateBus::openPolicy() << image << ""
                                  << "";
        QTest::newRow("not an image")
            << PrivateBus::openPolicy() << QByteArray("hello\r\n") << "Firmware refused"
            << "other.s19 was refused: ";
        QTest::newRow("refused by policy")
            << PrivateBus::openPolicy() +
                   QStringLiteral("<policy context=\"default\"><deny send_interface=\"%1\" "
                                  "send_member=\"SwapImage\"/></policy>")
                       .arg(bus::StationInterface)
            << image << "Firmware not changed"
            << "Only root and the members of the group rqv5flash may change the station's firmware. Ask an "
               "administrator to add you (sudo adduser ";
    }

    void attachedFirmware() {
        QFETCH(QString, policy);
        QFETCH(QByteArray, contents);
        QFETCH(QString, title);
        QFETCH(QString, text);
        BusStation s(policy);
        RQV5_START_BUS_STATION(s, 1);
        PrivateBus& privateBus = s.privateBus;
        VirtualStation& v = s.v;
        const ImageIdentity before = v.station->config().image;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("other.s19"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        QList<RecordedMessage> shown;
        bus::RemoteStation remote(privateBus.connect());
        StationWindow window(remote, nullptr, recordingEnvironment(shown, path));
        QTRY_VERIFY(window.firmwareButton->isEnabled());
        window.firmwareButton->click();
        if (title.isEmpty()) {
            QTRY_COMPARE(v.station->config().image.source, path);
            QTRY_VERIFY(window.imageLabel->fullText().contains(crc32Text(v.station->config().image.crc32)));
            QVERIFY(shown.isEmpty());
            return;
        }
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).title, title);
        QVERIFY2(shown.at(0).text.startsWith(text), qPrintable(shown.at(0).text));
        QVERIFY(shown.at(0).text.size() > text.size());
        QCOMPARE(v.station->config().image, before);
    }

    // The same window over the station in this process and over the bus, the
    // station in one state: every tile, the totals, the banner and the image
    // in the same words. A cable that completed, one whose radio refused its
    // write (its dots, what to do), and the station paused with a radio on.
    void sameWordsOverEitherFeed_data() {
        QTest::addColumn<bool>("failing");
        QTest::addColumn<bool>("paused");
        QTest::newRow("completed") << false << false;
        QTest::newRow("write refused") << true << false;
        QTest::newRow("paused, a radio on") << false << true;
    }

    void sameWordsOverEitherFeed() {
        QFETCH(bool, failing);
        QFETCH(bool, paused);
        BusStation s;
        RQV5_START_BUS_STATION(s, 2);
        PrivateBus& privateBus = s.privateBus;
        VirtualStation& v = s.v;
        StationWindow here(*v.station, v.log.path(), quietEnvironment());
        bus::RemoteStation remote(privateBus.connect());
        StationWindow there(remote, nullptr, quietEnvironment());
        QTRY_COMPARE(there.tileCount(), 2);
        if (paused)
            here.pauseButton->click();
        sim::RadioOptions radio;
        if (failing)
            radio.faultsFor(Kind::PG).ngFirst = 10;
        v.cables[0]->putOnAt(1000, radio);
        QVERIFY(v.runUntil(UpdateSpanMs + 30000));
        QCOMPARE(v.slot(0).state, paused    ? SlotState::Waiting
                                  : failing ? SlotState::Failed
                                            : SlotState::Completed);
        for (int i = 0; i < 2; ++i) {
            const SlotTile& a = *here.tile(i);
            const SlotTile& b = *there.tile(i);
            QTRY_COMPARE(b.stateLabel->text(), a.stateLabel->text());
            QTRY_COMPARE(b.detailLabel->text(), a.detailLabel->text());
            QTRY_COMPARE(b.hintLabel->text(), a.hintLabel->text());
            QCOMPARE(b.countsLabel->text(), a.countsLabel->text());
            QCOMPARE(b.historyLabel->text(), a.historyLabel->text());
            QCOMPARE(b.nameLabel->fullText(), a.nameLabel->fullText());
            QCOMPARE(b.look(), a.look());
            QCOMPARE(b.attention(), a.attention());
        }
        QCOMPARE(here.tile(0)->historyLabel->text().count(QChar(0x25cf)), paused ? 0 : 1);
        QCOMPARE(here.tile(0)->attention(), failing);
        QTRY_COMPARE(there.totalsLabel->text(), here.totalsLabel->text());
        QCOMPARE(there.bannerLabel->text(), here.bannerLabel->text());
        QCOMPARE(there.bannerLabel->isVisibleTo(&there), here.bannerLabel->isVisibleTo(&here));
        QCOMPARE(here.bannerLabel->isVisibleTo(&here), paused);
        QCOMPARE(there.imageLabel->fullText(), here.imageLabel->fullText());
        QCOMPARE(there.logLabel->fullText(), here.logLabel->fullText());
        QCOMPARE(there.settingsLabel->text(), here.settingsLabel->text());
        QCOMPARE(there.pauseButton->text(), here.pauseButton->text());
    }

    // A file the station does not take is worded alike whether the station
    // reads it in this process or is handed it over the bus: which file and
    // which line, or what else is wrong with it.
    void refusalsAlikeOverEitherFeed_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("why");
        const QByteArray data(16, '\x22');
        QByteArray badSum = s2Record(0xC0010, data);
        badSum.back() = badSum.back() == '0' ? '1' : '0';
        QTest::newRow("not an image") << QByteArray("hello\r\n") << "";
        QTest::newRow("checksum wrong") << s2Record(0xC0000, data) + "\r\n" + badSum + "\r\nS9030000FC\r\n"
                                        << "line 2";
        QTest::newRow("empty") << QByteArray() << "";
        // Nobody writes to it: neither window waits for a writer, the station
        // gives up on it after its time.
        QTest::newRow("a pipe") << QByteArray("fifo") << "no end of the file within";
    }

    void refusalsAlikeOverEitherFeed() {
        QFETCH(QByteArray, contents);
        QFETCH(QString, why);
        BusStation s;
        RQV5_START_BUS_STATION(s, 1);
        PrivateBus& privateBus = s.privateBus;
        VirtualStation& v = s.v;
        const QString path = v.dir.filePath(QStringLiteral("other.s19"));
        if (contents == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
            file.close();
        }
        const ImageIdentity before = v.station->config().image;
        QList<RecordedMessage> shown;
        bus::RemoteStation remote(privateBus.connect());
        StationWindow here(*v.station, v.log.path(), recordingEnvironment(shown, path));
        StationWindow there(remote, nullptr, recordingEnvironment(shown, path));
        QTRY_VERIFY(there.firmwareButton->isEnabled());
        here.firmwareButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 3 * bus::ImageSwap::ReadTimeoutMs);
        there.firmwareButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, 3 * bus::ImageSwap::ReadTimeoutMs);
        QCOMPARE(shown.at(1).title, shown.at(0).title);
        QCOMPARE(shown.at(1).text, shown.at(0).text);
        QCOMPARE(shown.at(0).title, QStringLiteral("Firmware refused"));
        QVERIFY2(shown.at(0).text.startsWith(QStringLiteral("other.s19 was refused: ") + why),
                 qPrintable(shown.at(0).text));
        QCOMPARE(v.station->config().image, before);
        QVERIFY(here.firmwareButton->isEnabled());
    }

    // Pause on a window over the bus pauses the station, by its button or
    // Alt+P; a pause the bus's policy refuses says who may and how to be let
    // in, and the station goes on.
    void attachedPause_data() {
        QTest::addColumn<QString>("policy");
        QTest::addColumn<bool>("keyboard");
        QTest::addColumn<QString>("refusal"); // empty: paused
        const QString denied = PrivateBus::openPolicy() +
                               QStringLiteral("<policy context=\"default\"><deny send_interface=\"%1\" "
                                              "send_member=\"Pause\"/></policy>")
                                   .arg(bus::StationInterface);
        QTest::newRow("button") << PrivateBus::openPolicy() << false << "";
        QTest::newRow("Alt+P") << PrivateBus::openPolicy() << true << "";
        QTest::newRow("refused by policy")
            << denied << true
            << "Only root and the members of the group rqv5flash may pause the station. Ask an administrator "
               "to add you (sudo adduser ";
    }

    void attachedPause() {
        QFETCH(QString, policy);
        QFETCH(bool, keyboard);
        QFETCH(QString, refusal);
        BusStation s(policy);
        RQV5_START_BUS_STATION(s, 1);
        PrivateBus& privateBus = s.privateBus;
        VirtualStation& v = s.v;
        QList<RecordedMessage> shown;
        bus::RemoteStation remote(privateBus.connect());
        StationWindow window(remote, nullptr, recordingEnvironment(shown, {}));
        window.show();
        QTRY_VERIFY(window.pauseButton->isEnabled());
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        if (keyboard)
            QTest::keyClick(&window, Qt::Key_P, Qt::AltModifier);
        else
            window.pauseButton->click();
        if (!refusal.isEmpty()) {
            QTRY_COMPARE(shown.size(), 1);
            QCOMPARE(shown.at(0).title, QStringLiteral("Not paused"));
            QVERIFY2(shown.at(0).text.startsWith(refusal), qPrintable(shown.at(0).text));
            QVERIFY(!v.station->paused());
            QCOMPARE(window.pauseButton->text(), QStringLiteral("&Pause"));
            return;
        }
        QTRY_VERIFY(v.station->paused());
        QTRY_COMPARE(remote.station().hold, StationHold::Paused);
        QTRY_COMPARE(window.pauseButton->text(), QStringLiteral("&Resume"));
        QVERIFY(window.bannerLabel->isVisible());
        QCOMPARE(window.bannerLabel->text(),
                 QStringLiteral("Paused: no new radio starts; press Resume (Alt+P)"));
        QVERIFY(shown.isEmpty());
        // Closing the view leaves the station as it is.
        QVERIFY(window.close());
        QVERIFY(v.station->paused());
        QVERIFY(!v.station->hasFinished());
    }

    // The station a window shows goes away: the window says so and waits;
    // when a station comes back, with other cables, the window shows it.
    void attachedWaitsForTheStation() {
        PrivateBus privateBus;
        if (!privateBus.installed())
            RQV5_SKIP_OUTSIDE_CI("dbus-daemon is not installed");
        QVERIFY2(privateBus.ok(), qPrintable(privateBus.errors()));
        auto first = std::make_unique<VirtualStation>();
        QVERIFY(first->start(
            VirtualStation::portsConfig({first->addCable(QStringLiteral("/dev/ttyUSB0")).socket,
                                         first->addCable(QStringLiteral("/dev/ttyUSB1")).socket})));
        auto published = std::make_unique<bus::StationBus>(*first->station, first->log.path());
        QVERIFY(published->publish(privateBus.connect()));
        bus::RemoteStation remote(privateBus.connect());
        StationWindow window(remote, nullptr, quietEnvironment());
        window.show();
        QTRY_COMPARE(window.tileCount(), 2);
        QTRY_VERIFY(window.pauseButton->isEnabled());
        QVERIFY(!window.bannerLabel->isVisible());

        published.reset();
        QTRY_VERIFY(window.bannerLabel->isVisible());
        QCOMPARE(window.bannerLabel->text(),
                 QStringLiteral("The station has stopped; waiting for it to start again"));
        QVERIFY(!window.pauseButton->isEnabled());
        QVERIFY(!window.firmwareButton->isEnabled());
        QVERIFY(window.isVisible());

        VirtualStation second;
        QVERIFY(second.start(
            VirtualStation::portsConfig({second.addCable(QStringLiteral("/dev/ttyUSB7")).socket})));
        bus::StationBus again(*second.station, second.log.path());
        QVERIFY(again.publish(privateBus.connect()));
        QTRY_VERIFY(window.pauseButton->isEnabled());
        QVERIFY(!window.bannerLabel->isVisible());
        QVERIFY(window.tile(0)->isVisible());
        QVERIFY(window.tile(1)->isHidden()); // the first station's second cable is not this one's
        QCOMPARE(window.tile(0)->nameLabel->toolTip(), QStringLiteral("/dev/ttyUSB7"));
    }
};

QTEST_MAIN(StationWindowTest)
#include "tst_station_window.moc"
