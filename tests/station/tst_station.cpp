// The station in this process over simulated cables, each on a virtual clock:
// radios put on a cable are updated once per seating (a radio restarting
// after its update is not updated again, one taken off and put back is),
// every attempt is logged, a cable without a radio waits and one without
// signal says so, adapters come and go while the station runs, and a stop lets
// running updates end or abandons them.
#include "fillable_disk.h"
#include "station/cable_words.h"
#include "station/station_words.h"
#include "virtual_station.h"

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <unistd.h>

using namespace rqv5;
using namespace rqv5::test;

namespace {

using sim::Kind;

QList<QJsonObject> records(const VirtualStation& s) {
    QList<QJsonObject> list;
    QFile f(s.log.path());
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty())
                list << QJsonDocument::fromJson(line).object();
    return list;
}

// A radio that restarts into its new firmware, silent for `ms`.
sim::RadioOptions restartingRadio(int ms) {
    sim::RadioOptions radio;
    radio.silentAfterEnd = sim::millis(ms);
    return radio;
}

// The log is tried again only when the test says so (retryLog()).
StationConfig retriedByHand(StationConfig config) {
    config.logRetryMs = 60 * 60 * 1000;
    return config;
}

bool writing(VirtualCable& cable) {
    return cable.radio().count(Kind::PG) >= 40;
}

} // namespace

class StationTest : public QObject {
    Q_OBJECT

private slots:
    // A radio left on is updated once, also while it restarts silent for less
    // than the rearm time; taken off and another put on, that one is updated too.
    void oneUpdatePerSeating() {
        VirtualStation s;
        VirtualCable& cable = s.addCable("/sim/cable1");
        cable.putOnAt(1000, restartingRadio(2000));
        cable.takeOffAt(3 * UpdateSpanMs);
        cable.putOnAt(3 * UpdateSpanMs + 10000);
        QVERIFY(s.start(VirtualStation::portsConfig({"/sim/cable1"})));

        QVERIFY(s.runUntil(3 * UpdateSpanMs - 1));
        QCOMPARE(s.updates(0), 1); // left on, restarted within the rearm time: not updated again
        QCOMPARE(s.slot(0).state, SlotState::Completed);
        QCOMPARE(s.slot(0).last->outcome.text, QStringLiteral("Completed."));

        QVERIFY(s.runUntil(3 * UpdateSpanMs + 5000));
        QCOMPARE(s.slot(0).state, SlotState::Waiting);
        // The outcome is kept until the next update starts.
        QCOMPARE(s.slot(0).last->outcome.text, QStringLiteral("Completed."));
        QVERIFY(s.runUntil(5 * UpdateSpanMs));
        QCOMPARE(s.updates(0), 2);
        QCOMPARE(s.station->totals().passed, 2);
        QVERIFY(!s.slot(0).restartedTooSoon);
        QCOMPARE(updatedFlashMismatch(cable.radioFlash(1), embeddedImage()), QString());
        QCOMPARE(updatedFlashMismatch(cable.radioFlash(2), embeddedImage()), QString());

        const QList<QJsonObject> log = records(s);
        QCOMPARE(log.size(), 4);
        QCOMPARE(log[0].value("event").toString(), QStringLiteral("start"));
        QCOMPARE(log[1].value("event").toString(), QStringLiteral("end"));
        QCOMPARE(log[1].value("attempt"), log[0].value("attempt"));
        QCOMPARE(log[1].value("outcome").toString(), QStringLiteral("Completed."));
        QVERIFY(log[2].value("attempt") != log[0].value("attempt"));
    }

    // The radio's start record is in the log before the first byte of its
    // update reaches the radio. The update begins with an identify, as the
    // probes do: the identify written just before the first other command is
    // the update's.
    void startRecordBeforeTheFirstByte() {
        VirtualStation s;
        VirtualCable& cable = s.addCable("/sim/cable1");
        cable.putOnAt(1000);
        const auto startsOnFile = [&s] {
            int starts = 0;
            for (const QJsonObject& record : records(s))
                starts += record.value("event").toString() == QStringLiteral("start");
            return starts;
        };
        // The start records on file at each identify, up to the first other command.
        QList<int> atIdentify;
        bool updating = false;
        cable.onWrite([&](const QByteArray& bytes) {
            if (updating)
                return;
            if (bytes == Link::IdentifyCommand)
                atIdentify.append(startsOnFile());
            else
                updating = true;
        });
        QVERIFY(s.start(VirtualStation::portsConfig({"/sim/cable1"})));
        QVERIFY(s.runUntil(UpdateSpanMs));
        QCOMPARE(s.updates(0), 1);
        QVERIFY(updating);
        // The probes that seated the radio found no record; the update's identify found it.
        QVERIFY2(atIdentify.size() >= 3, qPrintable(QString::number(atIdentify.size())));
        QCOMPARE(atIdentify.at(atIdentify.size() - 2), 0);
        QCOMPARE(atIdentify.last(), 1);
    }

    // A radio taken off counts as gone after the rearm time given, not later:
    // the next radio, put on a few seconds after, is updated.
    void rearmTimeAsGiven_data() {
        QTest::addColumn<int>("rearmMs");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<int>("updates");
        QTest::newRow("3 s, next radio 5 s later") << 3000 << 5000 << 2;
        QTest::newRow("3 s, next radio 2 s later: still the first") << 3000 << 2000 << 1;
        QTest::newRow("1.5 s, next radio 2 s later") << 1500 << 2000 << 2;
    }

    void rearmTimeAsGiven() {
        QFETCH(int, rearmMs);
        QFETCH(int, gapMs);
        QFETCH(int, updates);
        VirtualStation s;
        VirtualCable& cable = s.addCable("/sim/cable1");
        cable.putOnAt(1000);
        cable.takeOffAt(UpdateSpanMs);
        cable.putOnAt(UpdateSpanMs + gapMs);
        StationConfig config = VirtualStation::portsConfig({"/sim/cable1"});
        config.timing.rearmAfterMs = rearmMs;
        QVERIFY(s.start(config));
        QVERIFY(s.runUntil(3 * UpdateSpanMs));
        QCOMPARE(s.updates(0), updates);
    }

    // A radio that restarts slower than the rearm time is updated again, and
    // the cable says so once: radios here may need a longer rearm time.
    void restartedTooSoon() {
        VirtualStation s;
        VirtualCable& cable = s.addCable("/sim/cable1");
        cable.putOnAt(1000, restartingRadio(4000));
        QVERIFY(s.start(VirtualStation::portsConfig({"/sim/cable1"})));
        QVERIFY(
            cable.runUntil(2 * UpdateSpanMs, [](VirtualCable& c) { return c.radio().count(Kind::ED) >= 2; }));
        QVERIFY(cable.runUntil(cable.nowMs() + 1000)); // the second update's end
        QCOMPARE(s.updates(0), 2);
        QVERIFY(s.slot(0).restartedTooSoon);
        // The second seating is on record, naming the update the radio had just had.
        QString firstAttempt;
        QList<QJsonObject> soon;
        for (const QJsonObject& record : records(s)) {
            if (firstAttempt.isEmpty() && record[QStringLiteral("event")].toString() == QStringLiteral("end"))
                firstAttempt = record[QStringLiteral("attempt")].toString();
            if (record[QStringLiteral("event")].toString() == QStringLiteral("too_soon"))
                soon << record;
        }
        QCOMPARE(soon.size(), 1);
        QCOMPARE(soon[0][QStringLiteral("updated_attempt")].toString(), firstAttempt);
    }

    // The period between probes counts from one probe's start to the next, so
    // an empty cable, whose probe waits out its whole deadline, is probed
    // twice a second.
    void probePeriodFromTheStart() {
        VirtualStation s;
        VirtualCable& cable = s.addCable("/sim/cable1");
        QVERIFY(s.start(VirtualStation::portsConfig({"/sim/cable1"})));
        QVERIFY(s.runUntil(10000));
        const QList<std::int64_t> times = cable.identifyTimes();
        QVERIFY(times.size() >= 19);
        for (int i = 1; i < times.size(); ++i)
            QVERIFY2(times[i] - times[i - 1] == 500, qPrintable(QString::number(times[i] - times[i - 1])));
    }

    // An adapter plugged in while the station runs gets a cable of its own, its
    // radio updated; pulled out the cable stays, unplugged, and plugged in again
    // as another device it is the same cable.
    void adaptersComeAndGo() {
        VirtualStation s;
        StationConfig config;
        config.timing = virtualTiming();
        config.adapterScanMs = 10;
        QVERIFY(s.start(config));
        QVERIFY(s.station->slotList().isEmpty());

        VirtualCable& cable = s.addCable("usb-0:1.4.2:1.0-port0");
        cable.putOnAt(500);
        s.adapters.append({cable.socket,
                           QStringLiteral("USB 1.4.2"),
                           QStringLiteral("/sim/ttyUSB0"),
                           {},
                           QStringLiteral("USB 1.4.2")});
        s.station->scanAdapters();
        QCOMPARE(s.station->slotList().size(), 1);
        QCOMPARE(s.slot(0).name, QStringLiteral("USB 1.4.2"));
        QVERIFY(cable.runUntil(UpdateSpanMs));
        QCOMPARE(s.slot(0).state, SlotState::Completed);
        QCOMPARE(updatedFlashMismatch(cable.radioFlash(1), embeddedImage()), QString());

        s.adapters.clear();
        s.station->scanAdapters();
        QVERIFY(cable.runUntil(UpdateSpanMs + 2000));
        QCOMPARE(s.slot(0).state, SlotState::Unplugged);
        QCOMPARE(s.slot(0).device, QString());

        s.adapters.append({cable.socket,
                           QStringLiteral("USB 1.4.2"),
                           QStringLiteral("/sim/ttyUSB3"),
                           {},
                           QStringLiteral("USB 1.4.2")});
        s.station->scanAdapters();
        QVERIFY(cable.runUntil(2 * UpdateSpanMs));
        QCOMPARE(s.station->slotList().size(), 1);
        QCOMPARE(s.slot(0).device, QStringLiteral("/sim/ttyUSB3"));
        // Its port failed and it is a fresh seating: the radio on it is updated again.
        QCOMPARE(s.updates(0), 2);
    }

    // A port that fails frees its cable: the radio on the adapter plugged in
    // again is updated.
    void portLostThenBack() {
        VirtualStation s;
        VirtualCable& cable = s.addCable("/sim/cable1");
        cable.putOnAt(1000);
        cable.pullAt(UpdateSpanMs);
        cable.plugAt(UpdateSpanMs + 5000);
        QVERIFY(s.start(VirtualStation::portsConfig({"/sim/cable1"})));
        QVERIFY(s.runUntil(UpdateSpanMs + 2000));
        QCOMPARE(s.slot(0).state, SlotState::Unplugged);
        QVERIFY(s.slot(0).detail.startsWith(QStringLiteral("the port failed: ")));
        QVERIFY(s.runUntil(3 * UpdateSpanMs));
        QCOMPARE(s.updates(0), 2);
        QCOMPARE(s.slot(0).state, SlotState::Completed);
    }

    // An adapter pulled out in the middle of an update fails that cable's
    // update only; plugged in again, the next radio on it is updated.
    void adapterPulledMidUpdate() {
        VirtualStation s;
        VirtualCable& pulled = s.addCable("/sim/cable1");
        VirtualCable& other = s.addCable("/sim/cable2");
        pulled.putOnAt(1000);
        other.putOnAt(1000);
        QVERIFY(s.start(VirtualStation::portsConfig({"/sim/cable1", "/sim/cable2"})));
        QVERIFY(pulled.runUntil(UpdateSpanMs, writing));
        QVERIFY(other.runUntil(UpdateSpanMs, writing));
        QCOMPARE(s.station->updatesRunning(), 2);
        const std::int64_t at = pulled.nowMs();
        pulled.pullAt(at + 1);
        pulled.takeOffAt(at + 2000);
        pulled.plugAt(at + 5000);
        pulled.putOnAt(at + 6000);
        QVERIFY(pulled.runUntil(at + 3000));
        QCOMPARE(s.updates(0), 1);
        QVERIFY(!s.slot(0).last->passed());
        QVERIFY(s.runUntil(at + UpdateSpanMs));
        QCOMPARE(s.updates(0), 2);
        QCOMPARE(s.slot(0).last->outcome.text, QStringLiteral("Completed."));
        QCOMPARE(updatedFlashMismatch(pulled.radioFlash(2), embeddedImage()), QString());
        QCOMPARE(s.updates(1), 1);
        QCOMPARE(s.slot(1).last->outcome.text, QStringLiteral("Completed."));
    }

    // A radio that answers one probe and then falls silent (a jack brushed in
    // passing) is not taken for a radio: nothing is started.
    void oneAnswerIsNoRadio() {
        VirtualStation s;
        VirtualCable& cable = s.addCable("/sim/cable1");
        sim::RadioOptions brushed;
        brushed.faults[std::size_t(Kind::Identify)].answerFirst = 1;
        cable.putOnAt(1000, brushed);
        QVERIFY(s.start(VirtualStation::portsConfig({"/sim/cable1"})));
        QVERIFY(s.runUntil(20000));
        QVERIFY(cable.radio().count(Kind::Identify) >= 3); // probed on, and answered once
        QCOMPARE(cable.radio().count(Kind::Connect), 0);
        QCOMPARE(s.updates(0), 0);
        QCOMPARE(s.slot(0).state, SlotState::Waiting);
    }

    void radiosNotUpdated_data() {
        QTest::addColumn<QByteArray>("identifyCode");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("outcomeCode");
        QTest::addColumn<QString>("diagnosisCode");
        QTest::addColumn<QString>("answer"); // as recorded: without the identify's echo

        QTest::newRow("region") << QByteArray("RE") << int(SlotState::RegionError)
                                << "the radio is for another region: it answered RE"
                                << "region_error"
                                << "other_region"
                                << "0d 0a 52 45 0d 0a";
        QTest::newRow("another answer")
            << QByteArray("NG") << int(SlotState::Refused) << "the radio answered 0d 0a 4e 47 0d 0a"
            << "identify_failed"
            << "answered"
            << "0d 0a 4e 47 0d 0a";
    }

    void radiosNotUpdated() {
        QFETCH(QByteArray, identifyCode);
        QFETCH(int, state);
        QFETCH(QString, detail);
        QFETCH(QString, outcomeCode);
        QFETCH(QString, diagnosisCode);
        QFETCH(QString, answer);

        VirtualStation s;
        VirtualCable& cable = s.addCable("/sim/cable1");
        sim::RadioOptions radio;
        radio.identifyCode = identifyCode;
        cable.putOnAt(1000, radio);
        QVERIFY(s.start(VirtualStation::portsConfig({"/sim/cable1"})));
        QVERIFY(s.runUntil(20000));
        QCOMPARE(int(s.slot(0).state), state);
        QCOMPARE(s.slot(0).detail, detail);
        QCOMPARE(s.updates(0), 0);
        // No attempt, but the seating is on record once, with what the radio answered.
        const QList<QJsonObject> log = records(s);
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0][QStringLiteral("event")].toString(), QStringLiteral("refused"));
        QCOMPARE(log[0][QStringLiteral("slot")].toString(), QStringLiteral("/sim/cable1"));
        QCOMPARE(log[0][QStringLiteral("outcome_code")].toString(), outcomeCode);
        QCOMPARE(log[0][QStringLiteral("diagnosis_code")].toString(), diagnosisCode);
        QCOMPARE(log[0][QStringLiteral("answer")].toString(), answer);
        QCOMPARE(cable.radio().count(Kind::Connect), 0);
    }

    // Another image replaces the one written only between updates: refused
    // while a radio is being updated (which keeps getting the image it began
    // with), written to the next radio once accepted, and logged with it.
    void imageReplacedBetweenUpdates() {
        MemoryImage other = embeddedImage();
        for (const int row : {0xC010, 0xD000, 0xFEFF}) {
            other.ImageData(row, 3) = 0x5A;
            other.RowHasData(row) = MemoryImage::True;
        }
        const ImageIdentity otherIdentity = imageIdentity(other, QStringLiteral("/tmp/other.mot"));
        VirtualStation s;
        VirtualCable& cable = s.addCable("/sim/cable1");
        cable.putOnAt(1000);
        QVERIFY(s.start(VirtualStation::portsConfig({"/sim/cable1"})));
        const ImageIdentity builtIn = s.station->config().image;
        QVERIFY(cable.runUntil(UpdateSpanMs, writing));
        QCOMPARE(s.slot(0).state, SlotState::Updating);
        QVERIFY(!s.station->setImage(other, otherIdentity));
        QCOMPARE(s.station->config().image, builtIn);
        QVERIFY(cable.runUntil(UpdateSpanMs));
        QCOMPARE(s.updates(0), 1);

        QVERIFY(s.station->setImage(other, otherIdentity));
        other = MemoryImage(); // the station holds its own copy
        QCOMPARE(s.station->config().image, otherIdentity);
        cable.takeOffAt(UpdateSpanMs + 1000);
        cable.putOnAt(UpdateSpanMs + 10000);
        QVERIFY(cable.runUntil(3 * UpdateSpanMs));
        QCOMPARE(s.updates(0), 2);
        QCOMPARE(s.station->totals().passed, 2);
        QCOMPARE(updatedFlashMismatch(cable.radioFlash(1), embeddedImage()), QString());
        MemoryImage expected = embeddedImage();
        for (const int row : {0xC010, 0xD000, 0xFEFF})
            expected.ImageData(row, 3) = 0x5A;
        QCOMPARE(updatedFlashMismatch(cable.radioFlash(2), expected), QString());

        const QList<QJsonObject> log = records(s);
        QCOMPARE(log.size(), 4);
        const auto crcOf = [](const QJsonObject& r) { return r.value("image").toObject().value("crc32"); };
        QCOMPARE(crcOf(log[0]), crcOf(log[1]));
        QVERIFY(crcOf(log[2]) != crcOf(log[0]));
        QCOMPARE(log[2].value("image").toObject().value("source").toString(),
                 QStringLiteral("/tmp/other.mot"));
    }

    // A port another program holds is shown in use, with that program where it
    // can be seen, not as an adapter to plug in or a silent cable: as a normal
    // user the port will not open; root opens it all the same, and the other
    // program then takes the bytes meant for the station. Once free, the radio
    // on it is updated.
    void portHeldByAnotherProgram_data() {
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("seen");
        QTest::addColumn<QString>("detail");
        QTest::newRow("will not open, holder unseen")
            << false << false << "another program holds the port: close that program";
        QTest::newRow("will not open, ModemManager seen")
            << false << true << "held by ModemManager (pid 812): stop it or add the rule";
        QTest::newRow("opened as root, minicom seen")
            << true << true << "held by minicom (pid 4242): close it";
    }

    void portHeldByAnotherProgram() {
        QFETCH(bool, opens);
        QFETCH(bool, seen);
        QFETCH(QString, detail);
        VirtualStation s;
        VirtualCable& cable = s.addCable("/sim/cable1");
        auto held = std::make_shared<std::atomic<bool>>(true);
        if (opens) {
            sim::RadioOptions robbed;
            robbed.silent = true; // what comes back is read by the other program
            cable.putOnAt(0, robbed);
            cable.putOnAt(5000);
        } else {
            cable.refuseOpen(PortOpenFailure::Reason::Busy);
            cable.putOnAt(500);
            cable.allowOpenAt(5000);
        }
        cable.at(5000, [held] { *held = false; });
        const PortHolder holder = opens ? PortHolder{4242, "minicom"} : PortHolder{812, "ModemManager"};
        s.holders = [&](const QString&) {
            return seen && *held ? QList<PortHolder>{holder} : QList<PortHolder>();
        };
        QVERIFY(s.start(VirtualStation::portsConfig({"/sim/cable1"})));
        QVERIFY(s.runUntil(4000));
        QCOMPARE(s.slot(0).state, SlotState::InUse);
        QCOMPARE(s.slot(0).detail, detail);
        QVERIFY(s.runUntil(UpdateSpanMs));
        QCOMPARE(s.updates(0), 1);
        QCOMPARE(s.slot(0).state, SlotState::Completed);
    }

    // A device that answers what no radio answers (a GPS streaming its lines)
    // is shown as no radio and probed only every 10 s while it does; once it
    // goes quiet the cable is probed as often as before.
    void notARadioLeftAlone() {
        VirtualStation s;
        VirtualCable& cable = s.addCable("/sim/cable1");
        sim::RadioOptions gps;
        gps.identifyCode = "$GPGGA,123519,4807.038,N";
        cable.putOnAt(0, gps);
        cable.takeOffAt(60000);
        QVERIFY(s.start(VirtualStation::portsConfig({"/sim/cable1"})));
        QVERIFY(s.runUntil(59000));
        QCOMPARE(s.slot(0).state, SlotState::Refused);
        // Seated within the first second, then probed once each 10 s.
        QList<std::int64_t> probes;
        for (const std::int64_t at : cable.identifyTimes())
            if (at > 1000)
                probes << at;
        QVERIFY2(probes.size() >= 5 && probes.size() <= 6, qPrintable(QString::number(probes.size())));
        for (qsizetype i = 1; i < probes.size(); ++i)
            QVERIFY2(probes[i] - probes[i - 1] >= NotRadioProbeMs - 1000,
                     qPrintable(QStringLiteral("%1 %2").arg(probes[i - 1]).arg(probes[i])));
        QVERIFY(s.runUntil(80000));
        QCOMPARE(s.slot(0).state, SlotState::Waiting);
        const int before = int(cable.identifyTimes().size());
        QVERIFY(s.runUntil(85000));
        QVERIFY(cable.identifyTimes().size() - before >= 9); // twice a second again
    }

    void cableWithoutSignal() {
        VirtualStation s;
        VirtualCable& cable = s.addCable("/sim/cable1");
        sim::RadioOptions off;
        off.silent = true; // not even the echo comes back
        cable.putOnAt(0, off);
        QVERIFY(s.start(VirtualStation::portsConfig({"/sim/cable1"})));
        QVERIFY(s.runUntil(5000));
        QCOMPARE(s.slot(0).state, SlotState::NoSignal);
        QCOMPARE(s.slot(0).detail, QStringLiteral("no signal: check the cable and the adapter"));
    }

    // A port given by a device that a by-path link points at is named alike on
    // the screen, in the events and in the log: its device and its socket.
    void givenPortNamedAlike() {
        VirtualStation s;
        VirtualCable& cable = s.addCable("/sim/ttyUSB0");
        cable.putOnAt(1000);
        s.sockets.insert("/sim/ttyUSB0", "pci-0000:00:14.0-usb-0:1.4.2:1.0-port0");
        QVERIFY(s.start(VirtualStation::portsConfig({"/sim/ttyUSB0"})));
        QVERIFY(s.runUntil(UpdateSpanMs));
        QCOMPARE(s.slot(0).name, QStringLiteral("/sim/ttyUSB0 (USB 1.4.2)"));
        QCOMPARE(s.slot(0).shownName(), QStringLiteral("USB 1.4.2"));
        const QList<QJsonObject> log = records(s);
        QCOMPARE(log.size(), 2);
        for (const QJsonObject& record : log) {
            QCOMPARE(record.value("slot").toString(), s.slot(0).name);
            QCOMPARE(record.value("slot_short").toString(), QStringLiteral("USB 1.4.2"));
            QCOMPARE(record.value("device").toString(), QStringLiteral("/sim/ttyUSB0"));
        }
    }

    // A cable's short name is made from all the cables together, also the
    // name its own thread logs it by: alone, a by-id link would be its serial;
    // beside another with the same serial, its maker and model.
    void shortNameFromAllTheCables() {
        VirtualStation s;
        const QString ftdi = "/sim/by-id/usb-FTDI_FT232R_0001-if00-port0";
        const QString prolific = "/sim/by-id/usb-Prolific_PL2303_0001-if00-port0";
        s.addCable(ftdi).putOnAt(1000);
        s.addCable(prolific);
        QVERIFY(s.start(VirtualStation::portsConfig({ftdi, prolific})));
        QVERIFY(s.runUntil(UpdateSpanMs));
        QCOMPARE(s.slot(0).shownName(), QStringLiteral("FTDI_FT232R"));
        QCOMPARE(s.slot(1).shownName(), QStringLiteral("Prolific_PL2303"));
        const QList<QJsonObject> log = records(s);
        QCOMPARE(log.size(), 2);
        for (const QJsonObject& record : log)
            QCOMPARE(record.value("slot_short").toString(), QStringLiteral("FTDI_FT232R"));
    }

    // The station keeps each cable's outcomes: three failures in a row on one
    // cable while another completes a radio point at the cable, told once.
    // Where no other cable completed (its radios fail too, or none came) the
    // failures say nothing of the cable: no flag.
    void failingCableFlagged_data() {
        QTest::addColumn<QString>("other"); // what the other cable does
        QTest::addColumn<bool>("flag");
        QTest::newRow("another completes") << "completes" << true;
        QTest::newRow("another fails too") << "fails" << false;
        QTest::newRow("no other radio") << "none" << false;
    }

    void failingCableFlagged() {
        QFETCH(QString, other);
        QFETCH(bool, flag);
        VirtualStation s;
        VirtualCable& bad = s.addCable("/sim/bad");
        VirtualCable& good = s.addCable("/sim/good");
        sim::RadioOptions refusing;
        refusing.faultsFor(Kind::PG).ngFirst = 10;
        for (int radio = 0; radio < 3; ++radio) {
            bad.putOnAt(1000 + radio * 100000, refusing);
            bad.takeOffAt(90000 + radio * 100000);
        }
        if (other != "none")
            good.putOnAt(95000, other == "fails" ? refusing : sim::RadioOptions{});
        QVERIFY(s.start(VirtualStation::portsConfig({"/sim/bad", "/sim/good"})));
        QSignalSpy flagged(s.station.get(), &Station::cableFlagged);
        QSignalSpy ended(s.station.get(), &Station::updateEnded);
        QVERIFY(s.runUntil(195000));
        QCOMPARE(s.slot(0).outcomes, (QList<bool>{false, false}));
        if (other != "none")
            QCOMPARE(s.slot(1).outcomes, QList<bool>{other == "completes"});
        QVERIFY(!s.slot(0).checkCable);
        QCOMPARE(flagged.size(), 0);
        QVERIFY(s.runUntil(295000));
        QCOMPARE(ended.size(), other == "none" ? 3 : 4);
        QCOMPARE(flagged.size(), flag ? 1 : 0);
        if (flag)
            QCOMPARE(flagged.first().first().toInt(), 0);
        QCOMPARE(s.slot(0).checkCable, flag);
        QCOMPARE(s.slot(0).failuresInARow, 3);
        QCOMPARE(s.station->view(0).flag, flag);
        QCOMPARE(s.station->view(0).failuresInARow, 3);
        QCOMPARE(
            flagText(s.station->view(0)).startsWith(QStringLiteral("check this cable: 3 failed in a row")),
            flag);
        QCOMPARE(adviceText(s.station->view(0)).contains(QStringLiteral("check this cable")), flag);
    }

    // A radio put on while the station is paused is seen, not started: the
    // cable says so, and the radio is updated once the pause ends.
    void radioOnWhilePaused() {
        VirtualStation s;
        VirtualCable& cable = s.addCable("/sim/cable1");
        cable.putOnAt(5000);
        QVERIFY(s.start(VirtualStation::portsConfig({"/sim/cable1"})));
        s.station->setPaused(true);
        QVERIFY(s.runUntil(2000));
        QVERIFY(!s.slot(0).radioOn);
        QCOMPARE(s.station->view(0).state, CableState::NoNewRadio);
        QCOMPARE(s.station->view(0).hold, StationHold::Paused);
        QVERIFY(s.runUntil(8000));
        QVERIFY(s.slot(0).radioOn);
        QCOMPARE(s.slot(0).state, SlotState::Waiting);
        QCOMPARE(s.station->view(0).state, CableState::RadioOnPaused);
        QCOMPARE(s.updates(0), 0);
        s.station->setPaused(false);
        QVERIFY(s.runUntil(8000 + UpdateSpanMs));
        QCOMPARE(s.updates(0), 1);
        QVERIFY(!s.slot(0).radioOn);
    }

    // Whoever paints the station sees each change whole: never a radio that
    // completed shown without its result or with a failed one, never an update
    // running with the last one's result.
    void observerSeesWholeChanges() {
        VirtualStation s;
        VirtualCable& good = s.addCable("/sim/cable1");
        VirtualCable& bad = s.addCable("/sim/cable2");
        good.putOnAt(1000);
        sim::RadioOptions failing;
        failing.faultsFor(Kind::PG).ngFirst = 10;
        bad.putOnAt(1000, failing);
        good.takeOffAt(UpdateSpanMs);
        good.putOnAt(UpdateSpanMs + 5000);
        QVERIFY(s.start(VirtualStation::portsConfig({"/sim/cable1", "/sim/cable2"})));
        QStringList wrong;
        QList<SlotState> seen;
        connect(s.station.get(), &Station::slotChanged, this, [&](SlotIndex i) {
            const SlotStatus& slot = s.slot(i);
            seen << slot.state;
            const bool ok = slot.state == SlotState::Completed  ? slot.last && slot.last->passed()
                            : slot.state == SlotState::Failed   ? slot.last && !slot.last->passed()
                            : slot.state == SlotState::Updating ? !slot.last
                                                                : true;
            if (!ok)
                wrong << QStringLiteral("%1 %2").arg(slot.name).arg(int(slot.state));
        });
        QVERIFY(s.runUntil(3 * UpdateSpanMs));
        QCOMPARE(wrong, QStringList());
        QVERIFY(seen.contains(SlotState::Completed));
        QVERIFY(seen.contains(SlotState::Failed));
        QCOMPARE(s.updates(0), 2);
        QCOMPARE(s.slot(1).failed, 1);
    }

    // A cable's thread counts as finished once it has said so, though it may
    // still be on its way out: the station, told on its own thread, must not
    // wait for a word that never comes again.
    void workerFinishedWhenItSaysSo() {
        QTemporaryDir noAdapters;
        SlotWorker worker({}, {}, virtualTiming(), systemCables(noAdapters.path()), {}, {});
        bool told = false, finished = false;
        connect(
            &worker, &SlotWorker::finished, this,
            [&] {
                told = true;
                finished = worker.isFinished();
            },
            Qt::QueuedConnection);
        // Holds the thread in its last signal while the queued one is handled.
        connect(
            &worker, &SlotWorker::finished, &worker, [] { QThread::msleep(300); }, Qt::DirectConnection);
        worker.start();
        worker.finish();
        QTRY_VERIFY_WITH_TIMEOUT(told, 5000);
        QVERIFY(finished);
    }

    // A station with no update running ends as soon as it is told to finish,
    // also with no cable at all: every cable's thread has said it ends.
    void finishWhileIdle_data() {
        QTest::addColumn<int>("cables");
        QTest::newRow("no cable") << 0;
        QTest::newRow("one cable") << 1;
        QTest::newRow("three cables") << 3;
    }

    void finishWhileIdle() {
        QFETCH(int, cables);
        VirtualStation s;
        QStringList ports;
        for (int i = 0; i < cables; ++i)
            ports << s.addCable(QStringLiteral("/sim/cable%1").arg(i + 1)).socket;
        StationConfig config = VirtualStation::portsConfig(ports);
        QVERIFY(s.start(config));
        QVERIFY(s.runUntil(2000));
        for (const SlotStatus& slot : s.station->slotList())
            QCOMPARE(slot.state, SlotState::Waiting);
        QSignalSpy finished(s.station.get(), &Station::finished);
        s.station->finish();
        QTRY_COMPARE(finished.size(), 1);
    }

    // A full disk never turns a completed radio into an unfinished one and
    // never ends the station: the end record that does not fit is held, no
    // new radio starts, and once the disk has room the end lands whole, as
    // completed, and the next radio is updated. Told to finish while the end
    // is held, the station waits for the log unless it abandons.
    void fullDiskHoldsTheEnd_data() {
        QTest::addColumn<QString>("stop");
        QTest::newRow("goes on") << "";
        QTest::newRow("finish waits") << "finish";
        QTest::newRow("abandon leaves") << "abandon";
    }

    void fullDiskHoldsTheEnd() {
        QFETCH(QString, stop);
        VirtualStation s;
        VirtualCable& cable = s.addCable("/sim/cable1");
        cable.putOnAt(1000);
        cable.takeOffAt(UpdateSpanMs);
        cable.putOnAt(UpdateSpanMs + 5000);
        const auto full = fillableDisk(s.log);
        QVERIFY(s.start(retriedByHand(VirtualStation::portsConfig({"/sim/cable1"}))));
        QSignalSpy failed(s.station.get(), &Station::logFailed);
        QSignalSpy recovered(s.station.get(), &Station::logRecovered);
        QSignalSpy finished(s.station.get(), &Station::finished);
        QVERIFY(cable.runUntil(UpdateSpanMs, writing));
        *full = true;
        QVERIFY(cable.runUntil(UpdateSpanMs));
        QCOMPARE(s.slot(0).state, SlotState::Completed);
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(s.station->heldRecords(), 1);
        QCOMPARE(s.station->logWaitText(), QStringLiteral("waiting for the log: 1 record held"));
        if (stop == "finish")
            s.station->finish();
        if (stop == "abandon")
            s.station->abandon(StopReason::Interrupted);
        // The next radio is on, but none starts while the log takes nothing.
        QVERIFY(cable.runUntil(UpdateSpanMs + 20000));
        QCOMPARE(s.updates(0), 1);
        if (stop == "abandon")
            QTRY_COMPARE(finished.size(), 1);
        else
            QCOMPARE(finished.size(), 0);
        s.station->retryLog(); // still full: nothing changes
        QCOMPARE(recovered.size(), 0);
        QCOMPARE(s.station->heldRecords(), 1);

        *full = false;
        s.station->retryLog();
        QCOMPARE(recovered.size(), 1);
        QCOMPARE(s.station->heldRecords(), 0);
        QVERIFY(s.station->logError().isEmpty());
        const QList<QJsonObject> log = records(s);
        QCOMPARE(log.last().value("event").toString(), QStringLiteral("end"));
        QCOMPARE(log.last().value("outcome_code").toString(), QStringLiteral("completed"));
        if (stop == "finish")
            QTRY_COMPARE(finished.size(), 1);
        QVERIFY(cable.runUntil(3 * UpdateSpanMs));
        QCOMPARE(s.updates(0), stop.isEmpty() ? 2 : 1);
        QCOMPARE(failed.size(), 1); // said once
    }

    // While the log takes nothing it is tried again every 5 s, soon enough that
    // a technician who frees the disk sees radios start at once; not tried
    // once it takes records again.
    void logTriedAgainEveryFewSeconds() {
        QCOMPARE(StationConfig().logRetryMs, 5000);
        VirtualStation s;
        VirtualCable& cable = s.addCable("/sim/cable1");
        cable.putOnAt(1000);
        const auto full = fillableDisk(s.log);
        QVERIFY(s.start(VirtualStation::portsConfig({"/sim/cable1"})));
        QCOMPARE(s.station->logRetryPeriodMs(), 0);
        *full = true;
        QVERIFY(cable.runUntil(30000));
        QTRY_COMPARE(s.station->logRetryPeriodMs(), 5000);
        *full = false;
        s.station->retryLog();
        QCOMPARE(s.station->logRetryPeriodMs(), 0);
    }

    // A radio put on while the log takes nothing is not updated (its start
    // record could not be written); once the file has room again it is.
    void fullDiskBeforeTheStart() {
        VirtualStation s;
        VirtualCable& cable = s.addCable("/sim/cable1");
        cable.putOnAt(1000);
        const auto full = fillableDisk(s.log);
        QVERIFY(s.start(retriedByHand(VirtualStation::portsConfig({"/sim/cable1"}))));
        QSignalSpy recovered(s.station.get(), &Station::logRecovered);
        *full = true;
        QVERIFY(cable.runUntil(30000));
        QCOMPARE(s.updates(0), 0);
        QCOMPARE(s.station->heldRecords(), 0);
        QCOMPARE(s.station->logWaitText(), QStringLiteral("waiting for the log"));
        QCOMPARE(cable.radio().count(Kind::PG), 0); // not a byte of firmware without its record
        QVERIFY(s.slot(0).radioOn);
        QCOMPARE(s.station->view(0).todo, CableTodo::StartsWhenLogTakesRecords);
        *full = false;
        s.station->retryLog();
        QCOMPARE(recovered.size(), 1);
        QVERIFY(cable.runUntil(UpdateSpanMs + 30000));
        QCOMPARE(s.updates(0), 1);
        QCOMPARE(s.slot(0).state, SlotState::Completed);
        QVERIFY(!s.slot(0).radioOn);
    }

    // Finishing lets the running update end and starts no other; abandoning
    // stops it at its next wait.
    void stopping_data() {
        QTest::addColumn<bool>("abandon");
        QTest::newRow("finish") << false;
        QTest::newRow("abandon") << true;
    }

    void stopping() {
        QFETCH(bool, abandon);
        VirtualStation s;
        VirtualCable& first = s.addCable("/sim/cable1");
        VirtualCable& second = s.addCable("/sim/cable2");
        first.putOnAt(1000);
        second.putOnAt(2000); // after the station was told to finish: not started
        QVERIFY(s.start(VirtualStation::portsConfig({"/sim/cable1", "/sim/cable2"})));
        QVERIFY(second.runUntil(1000));
        QVERIFY(first.runUntil(UpdateSpanMs, writing));
        QSignalSpy finished(s.station.get(), &Station::finished);
        s.station->finish();
        QCOMPARE(s.station->updatesRunning(), 1);
        if (abandon)
            s.station->abandon(StopReason::Interrupted);
        QVERIFY(second.runUntil(UpdateSpanMs));
        QVERIFY(first.runUntil(UpdateSpanMs));
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(s.slot(0).last->interrupted, abandon);
        QCOMPARE(s.slot(0).last->passed(), !abandon);
        QCOMPARE(s.slot(0).state, abandon ? SlotState::Interrupted : SlotState::Completed);
        QCOMPARE(s.updates(1), 0);
        const QList<QJsonObject> log = records(s);
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[1].value("outcome").toString(),
                 abandon ? QStringLiteral("Interrupted.") : QStringLiteral("Completed."));
    }
};

QTEST_GUILESS_MAIN(StationTest)
#include "tst_station.moc"
