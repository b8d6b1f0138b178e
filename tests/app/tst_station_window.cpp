// The station window on the offscreen platform, over the station core and
// simulated cables on virtual clocks: a tile follows its cable (waiting,
// updating, completed, taken off with the outcome kept, a failure with its
// diagnosis), Pause holds new radios back until Resume, another firmware file
// is refused with its line or written to the next radio, closing while radios
// are updated asks first, and the tiles read in a dark palette and fit a
// 1366 x 768 screen.
#include "app/station_window.h"
#include "firmware.h"
#include "image/image_file.h"
#include "recorded_message.h"
#include "srecord_writer.h"
#include "virtual_station.h"
#include "window_fixture.h"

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
#include <algorithm>
#include <cmath>
#include <memory>

using namespace rqv5;
using namespace rqv5::test;

namespace {

using sim::Kind;

// A virtual minute and a half: a whole update at 57600 baud, and time to spare.
constexpr std::int64_t UpdateSpanMs = 90000;

// Simulated cables, the station over them and its window, with recorders in
// place of the dialogs.
struct Bench : VirtualStation {
    std::unique_ptr<StationWindow> window;
    ScriptedCloseQuestion* question = nullptr;
    QList<RecordedMessage> messages;
    QString firmwareFile; // what the file dialog answers

    // `count` cables, cable1 on /sim/cable1 and so on; `pulled`: their adapters are not there.
    bool start(int count, bool pulled = false) {
        StationConfig config;
        for (int i = 1; i <= count; ++i) {
            VirtualCable& cable = addCable(QStringLiteral("/sim/cable%1").arg(i));
            if (pulled)
                cable.pullAt(0);
            config.ports.append({QStringLiteral("cable%1").arg(i), 0, cable.socket});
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

// The write well under way.
bool writing(VirtualCable& cable) {
    return cable.radio().count(Kind::PG) >= 40;
}

// A firmware file of S2 records and an S9 end, one line per entry.
QString writeFile(const QTemporaryDir& dir, const QList<QByteArray>& lines) {
    const QString path = dir.filePath(QStringLiteral("firmware.mot"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    for (const QByteArray& line : lines)
        f.write(line + "\r\n");
    return path;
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

const QList<TileLook> AllLooks = {TileLook::Unplugged, TileLook::NoSignal,  TileLook::Waiting,
                                  TileLook::Updating,  TileLook::Completed, TileLook::Failed,
                                  TileLook::NotUpdated};

} // namespace

class StationWindowTest : public QObject {
    Q_OBJECT

private slots:
    // A cable's tile through a radio's whole life, and a failing one's.
    void tileFollowsItsCable() {
        Bench b;
        QVERIFY(b.start(1));
        SlotTile& tile = b.tile(0);
        QVERIFY(b.runUntil(500));
        QCOMPARE(tile.look(), TileLook::Waiting);
        QCOMPARE(tile.lblState->text(), QStringLiteral("Waiting for a radio"));
        QCOMPARE(tile.lblName->text(), QStringLiteral("cable1"));
        QCOMPARE(tile.lblDevice->text(), QStringLiteral("/sim/cable1"));
        QVERIFY(b.window->cmdFirmware->isEnabled());

        b.cable(0).putOnAt(1000);
        QVERIFY(b.cable(0).runUntil(UpdateSpanMs, writing));
        QCOMPARE(b.slot(0).step, UpdateStep::Write);
        QVERIFY(b.slot(0).row > 0xC800);
        QCOMPARE(tile.look(), TileLook::Updating);
        QCOMPARE(tile.lblState->text(), QStringLiteral("Updating"));
        QVERIFY(tile.barUpdate->isVisible());
        QVERIFY(tile.barUpdate->value() > 0 && tile.barUpdate->value() < 100);
        QVERIFY2(tile.lblDetail->text().startsWith(
                     QStringLiteral("write %1 % \u00b7 00:").arg(tile.barUpdate->value())),
                 qPrintable(tile.lblDetail->text()));
        QVERIFY(!b.window->cmdFirmware->isEnabled()); // no other image while a radio is written

        QVERIFY(b.runUntil(UpdateSpanMs));
        QCOMPARE(b.updates(0), 1);
        QCOMPARE(tile.look(), TileLook::Completed);
        QCOMPARE(tile.lblState->text(), QStringLiteral("Completed."));
        QVERIFY(tile.lblDetail->text().startsWith(QStringLiteral("in 00:")));
        QVERIFY(!tile.barUpdate->isVisible());
        QCOMPARE(tile.lblCounts->text(), QStringLiteral("passed 1 \u00b7 failed 0"));
        QVERIFY2(b.window->lblTotals->text().startsWith(QStringLiteral("Passed 1   Failed 0   Yield 100 %")),
                 qPrintable(b.window->lblTotals->text()));
        QVERIFY(b.window->cmdFirmware->isEnabled());

        // Taken off: waiting again, the last outcome still shown.
        b.cable(0).takeOffAt(UpdateSpanMs + 1000);
        QVERIFY(b.runUntil(UpdateSpanMs + 5000));
        QCOMPARE(tile.look(), TileLook::Waiting);
        QVERIFY2(tile.lblHint->text().startsWith(QStringLiteral("Last radio: Completed. in 00:")),
                 qPrintable(tile.lblHint->text()));

        sim::RadioOptions failing;
        failing.faultsFor(Kind::PG).ngFirst = 10;
        b.cable(0).putOnAt(UpdateSpanMs + 10000, failing);
        QVERIFY(b.runUntil(3 * UpdateSpanMs));
        QCOMPARE(b.updates(0), 2);
        QCOMPARE(tile.look(), TileLook::Failed);
        QVERIFY(!b.slot(0).last->outcome.passed());
        QCOMPARE(tile.lblState->text(), QStringLiteral("Write failed."));
        QVERIFY(!b.slot(0).last->diagnosis().isEmpty());
        QCOMPARE(tile.lblDetail->text(), b.slot(0).last->diagnosis());
        QCOMPARE(tile.lblHint->text(), QStringLiteral("Take the radio off and put it back to try again"));
        QCOMPARE(tile.lblCounts->text(), QStringLiteral("passed 1 \u00b7 failed 1"));
        QVERIFY(b.window->lblTotals->text().startsWith(QStringLiteral("Passed 1   Failed 1   Yield 50 %")));

        b.cable(0).takeOffAt(3 * UpdateSpanMs + 1000);
        QVERIFY(b.runUntil(3 * UpdateSpanMs + 5000));
        QCOMPARE(tile.look(), TileLook::Waiting);
        QCOMPARE(tile.lblHint->text(), QStringLiteral("Last radio: Write failed."));
    }

    // Pause lets no new radio begin; Resume lets the waiting one begin.
    void pauseAndResume() {
        Bench b;
        QVERIFY(b.start(1));
        QVERIFY(b.runUntil(500));
        QCOMPARE(b.tile(0).look(), TileLook::Waiting);
        b.window->cmdPause->click();
        QVERIFY(b.station->paused());
        QCOMPARE(b.window->cmdPause->text(), QStringLiteral("Resume"));

        b.cable(0).putOnAt(1000);
        QVERIFY(b.runUntil(10000)); // many probes: the radio answers each, and is not started
        QVERIFY(b.cable(0).identifyTimes().size() > 10);
        QCOMPARE(b.tile(0).look(), TileLook::Waiting);
        QCOMPARE(b.updates(0), 0);
        QCOMPARE(QFileInfo(b.log.path()).size(), 0);

        b.window->cmdPause->click();
        QVERIFY(!b.station->paused());
        QCOMPARE(b.window->cmdPause->text(), QStringLiteral("Pause"));
        QVERIFY(b.runUntil(UpdateSpanMs));
        QCOMPARE(b.updates(0), 1);
        QCOMPARE(b.tile(0).lblState->text(), QStringLiteral("Completed."));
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
        const QString shownBefore = b.window->lblImage->text();
        QVERIFY(shownBefore.startsWith(QStringLiteral("Image: built-in firmware   CRC-32 ")));

        b.window->cmdFirmware->click();
        MemoryImage loaded;
        std::int16_t loadError = 0;
        const bool accepted = LoadImageFile(b.firmwareFile, loaded, loadError).loaded();
        QCOMPARE(accepted, refusal.isEmpty());
        if (!accepted) {
            QCOMPARE(b.messages.size(), 1);
            QCOMPARE(b.messages[0].title, QStringLiteral("Firmware refused"));
            QCOMPARE(b.messages[0].icon, MessageIcon::Warning);
            QVERIFY2(b.messages[0].text.startsWith(QStringLiteral("firmware.mot was refused: ") + refusal),
                     qPrintable(b.messages[0].text));
            QCOMPARE(b.station->config().image, builtIn);
            QCOMPARE(b.window->lblImage->text(), shownBefore);
            return;
        }
        QVERIFY(b.messages.isEmpty());
        QCOMPARE(b.station->config().image, imageIdentity(loaded, b.firmwareFile));
        QCOMPARE(b.window->lblImage->text(),
                 QStringLiteral("Image: firmware.mot   CRC-32 %1")
                     .arg(QString::number(imageIdentity(loaded, {}).crc32, 16).rightJustified(8, '0')));

        b.cable(0).putOnAt(1000);
        QVERIFY(b.runUntil(UpdateSpanMs));
        QCOMPARE(b.updates(0), 1);
        QCOMPARE(b.tile(0).lblState->text(), QStringLiteral("Completed."));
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
        QVERIFY(b.window->isVisible());
        QCOMPARE(b.station->updatesRunning(), 1); // the update goes on under the question
        QSignalSpy finished(b.station.get(), &Station::finished);
        b.question->answer(close);

        if (!close) {
            QVERIFY(b.runUntil(UpdateSpanMs));
            QCOMPARE(b.updates(0), 1);
            QVERIFY(b.window->isVisible());
            QCOMPARE(b.tile(0).lblState->text(), QStringLiteral("Completed."));
            QVERIFY(b.window->close()); // nothing updating: closes without asking
            QCOMPARE(b.question->asked, 1);
            return;
        }
        QTRY_COMPARE(finished.size(), 1);
        QTRY_VERIFY(!b.window->isVisible());
        QVERIFY(b.slot(0).last->interrupted);
        QCOMPARE(b.tile(0).lblState->text(), QStringLiteral("Interrupted."));
        QCOMPARE(b.question->asked, 1);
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
        StationSlot slot;
        slot.name = QStringLiteral("cable1");
        slot.state = SlotState::Waiting;
        tile.present(slot);
        const QImage shot = tile.grab().toImage();
        QCOMPARE(shot.pixelColor(6, shot.height() / 2), tileColors(TileLook::Waiting, palette).background);
    }

    // Sixteen cables, each showing a failure with its diagnosis (the tallest
    // tile), fit a 1366 x 768 screen without scrolling; a seventeenth scrolls.
    // The state's words are large enough to read from across the bench.
    void sixteenTilesFit_data() {
        QTest::addColumn<int>("cables");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("16") << 16 << false;
        QTest::newRow("17") << 17 << true;
    }

    void sixteenTilesFit() {
        QFETCH(int, cables);
        QFETCH(bool, scrolls);
        Bench b;
        QVERIFY(b.start(cables, true)); // adapters not there
        QVERIFY(b.runUntil(500));
        for (int i = 0; i < cables; ++i)
            QCOMPARE(b.window->tile(i)->look(), TileLook::Unplugged);
        StationSlot failed;
        failed.name = QStringLiteral("1-1.4.2");
        failed.device = QStringLiteral("/dev/ttyUSB12");
        failed.state = SlotState::Failed;
        failed.passed = 118;
        failed.failed = 3;
        RadioResult result;
        result.outcome = {UpdateStep::Write, QStringLiteral("Write failed."),
                          QStringLiteral("the radio answered NG to the same packet 5 times")};
        failed.last = result;
        for (int i = 0; i < cables; ++i)
            b.window->tile(i)->present(failed);
        // The screen less a title bar and a panel.
        b.window->resize(1366, 768 - 64);
        QTest::qWait(50);
        QCOMPARE(b.window->scrTiles->verticalScrollBar()->isVisible(), scrolls);
        QCOMPARE(b.window->tileCount(), cables);
        const QFontInfo state(b.window->tile(0)->lblState->font());
        QVERIFY(state.pixelSize() >= 20);
        const QRect shown = b.window->scrTiles->viewport()->rect();
        for (int i = 0; i < 16; ++i) {
            SlotTile* tile = b.window->tile(i);
            const QRect at(tile->mapTo(b.window->scrTiles->viewport(), QPoint(0, 0)), tile->size());
            QVERIFY2(shown.contains(at) || scrolls, qPrintable(QString::number(i)));
            QVERIFY(tile->lblHint->height() >= tile->lblHint->sizeHint().height());
        }
    }
};

QTEST_MAIN(StationWindowTest)
#include "tst_station_window.moc"
