// The station in this process, against the simulator program on
// pseudo-terminals: radios put on a cable are updated once per seating, every
// attempt is logged, a cable without a radio waits and one without signal
// says so, and a stop lets running updates end or abandons them.
#include "firmware.h"
#include "pty_available.h"
#include "pty_pair.h"
#include "station_rig.h"

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <functional>
#include <memory>

using namespace rqv5;
using namespace rqv5::test;

namespace {

constexpr int UpdateMs = 60000;

struct Bench : SimulatedStation {
    // Cables with no radio on them.
    bool start(int count, const std::function<void(StationConfig&)>& change = {},
               const QStringList& cableOptions = {}) {
        StationConfig config;
        config.timing = quickTiming();
        config.image = imageIdentity(embeddedImage(), QStringLiteral("built-in"));
        if (!startCables(count, config, cableOptions))
            return false;
        if (change)
            change(config);
        station = std::make_unique<Station>(embeddedImage(), config, log);
        station->start();
        return true;
    }

    static bool waitFor(const std::function<bool()>& condition, int ms = UpdateMs) {
        return SimulatedStation::waitFor(condition, ms);
    }

    QList<QJsonObject> records() const {
        QList<QJsonObject> list;
        QFile f(log.path());
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (!line.isEmpty())
                    list << QJsonDocument::fromJson(line).object();
        return list;
    }
};

int countUpdates(const Bench& b, int slot) {
    return b.updates(slot);
}

} // namespace

class StationTest : public QObject {
    Q_OBJECT

private slots:
    void init() { RQV5_REQUIRE_PTY(); }

    void oneUpdatePerSeating() {
        Bench b;
        QVERIFY(b.start(1));
        QVERIFY(b.waitFor([&] { return b.slot(0).state == SlotState::Waiting; }, 5000));

        QCOMPARE(b.cables[0]->putOn(), QByteArray("radio 1 on"));
        QVERIFY(b.waitFor([&] { return countUpdates(b, 0) == 1; }));
        QCOMPARE(b.slot(0).last->outcome.text, QStringLiteral("Completed."));
        QCOMPARE(b.slot(0).state, SlotState::Updated);
        // Left on the cable: not updated again.
        QTest::qWait(1500);
        QCOMPARE(countUpdates(b, 0), 1);

        QCOMPARE(b.cables[0]->takeOff(), QByteArray("radio 1 off"));
        QVERIFY(b.waitFor([&] { return b.slot(0).state == SlotState::Waiting; }, 5000));
        // The outcome is kept until the next update starts.
        QCOMPARE(b.slot(0).last->outcome.text, QStringLiteral("Completed."));
        QCOMPARE(b.cables[0]->putOn(), QByteArray("radio 2 on"));
        QVERIFY(b.waitFor([&] { return countUpdates(b, 0) == 2; }));
        QCOMPARE(b.station->totals().passed, 2);

        b.cables[0]->stop();
        QCOMPARE(updatedFlashMismatch(b.cables[0]->radioFlash(1), embeddedImage()), QString());
        QCOMPARE(updatedFlashMismatch(b.cables[0]->radioFlash(2), embeddedImage()), QString());

        const QList<QJsonObject> records = b.records();
        QCOMPARE(records.size(), 4);
        QCOMPARE(records[0].value("event").toString(), QStringLiteral("start"));
        QCOMPARE(records[1].value("event").toString(), QStringLiteral("end"));
        QCOMPARE(records[1].value("attempt"), records[0].value("attempt"));
        QCOMPARE(records[1].value("outcome").toString(), QStringLiteral("Completed."));
        QVERIFY(records[2].value("attempt") != records[0].value("attempt"));
    }

    void radiosNotUpdated_data() {
        QTest::addColumn<QStringList>("radio");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("detail");

        QTest::newRow("region") << QStringList{"--identify-code", "RE"} << int(SlotState::RegionError)
                                << "the radio is for another region: it answered RE";
        QTest::newRow("another answer") << QStringList{"--identify-code", "NG"} << int(SlotState::Refused)
                                        << "the radio answered 51 5a 7e 52 51 2d 56 35 0d 0d 0a 4e 47 0d 0a";
    }

    void radiosNotUpdated() {
        QFETCH(QStringList, radio);
        QFETCH(int, state);
        QFETCH(QString, detail);

        Bench b;
        QVERIFY(b.start(1));
        QVERIFY(b.cables[0]->putOn(radio).endsWith("on"));
        QVERIFY(b.waitFor([&] { return int(b.slot(0).state) == state; }, 5000));
        QCOMPARE(b.slot(0).detail, detail);
        QTest::qWait(500);
        QCOMPARE(countUpdates(b, 0), 0);
        QVERIFY(b.records().isEmpty());
        b.cables[0]->stop();
        QCOMPARE(b.cables[0]->summary().value("connect"), QByteArray("0"));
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
        Bench b;
        QVERIFY(b.start(1, {}, {"--baud", "230400"})); // paced, so the swap comes mid-write
        const ImageIdentity builtIn = b.station->config().image;
        QVERIFY(b.cables[0]->putOn().endsWith("on"));
        QVERIFY(b.waitFor([&] { return b.slot(0).step == UpdateStep::Write && b.slot(0).row > 0xC400; }));
        QVERIFY(!b.station->setImage(other, otherIdentity));
        QCOMPARE(b.station->config().image, builtIn);
        QVERIFY(b.waitFor([&] { return countUpdates(b, 0) == 1; }));

        QVERIFY(b.station->setImage(other, otherIdentity));
        other = MemoryImage(); // the station holds its own copy
        QCOMPARE(b.station->config().image, otherIdentity);
        QCOMPARE(b.cables[0]->takeOff(), QByteArray("radio 1 off"));
        QVERIFY(b.waitFor([&] { return b.slot(0).state == SlotState::Waiting; }, 5000));
        QCOMPARE(b.cables[0]->putOn(), QByteArray("radio 2 on"));
        QVERIFY(b.waitFor([&] { return countUpdates(b, 0) == 2; }));
        QCOMPARE(b.station->totals().passed, 2);
        b.cables[0]->stop();
        QCOMPARE(updatedFlashMismatch(b.cables[0]->radioFlash(1), embeddedImage()), QString());
        MemoryImage expected = embeddedImage();
        for (const int row : {0xC010, 0xD000, 0xFEFF})
            expected.ImageData(row, 3) = 0x5A;
        QCOMPARE(updatedFlashMismatch(b.cables[0]->radioFlash(2), expected), QString());

        const QList<QJsonObject> records = b.records();
        QCOMPARE(records.size(), 4);
        const auto crcOf = [](const QJsonObject& r) { return r.value("image").toObject().value("crc32"); };
        QCOMPARE(crcOf(records[0]), crcOf(records[1]));
        QVERIFY(crcOf(records[2]) != crcOf(records[0]));
        QCOMPARE(records[2].value("image").toObject().value("source").toString(),
                 QStringLiteral("/tmp/other.mot"));
    }

    void cableWithoutSignal() {
        PtyPair nobody; // nothing reads the other end: not even an echo
        QVERIFY(nobody.ok());
        Bench b;
        QVERIFY(b.start(0, [&](StationConfig& c) { c.ports.append({"cable", 0, nobody.slave()}); }));
        QVERIFY(b.waitFor([&] { return b.slot(0).state == SlotState::NoSignal; }, 5000));
        QCOMPARE(b.slot(0).detail, QStringLiteral("no signal: check the cable and the adapter"));
    }

    // A cable's thread counts as finished once it has said so, though it may
    // still be on its way out: the station, told on its own thread, must not
    // wait for a word that never comes again.
    void workerFinishedWhenItSaysSo() {
        SlotWorker worker({}, {}, quickTiming(), {}, {});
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
            &worker, &SlotWorker::finished, &worker, [] { QThread::msleep(1000); }, Qt::DirectConnection);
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
        Bench b;
        QTemporaryDir noAdapters;
        QVERIFY(b.start(cables, [&](StationConfig& c) { c.byPathDir = noAdapters.path(); }));
        QVERIFY(b.waitFor(
            [&] {
                for (const StationSlot& slot : b.station->slotList())
                    if (slot.state != SlotState::Waiting)
                        return false;
                return true;
            },
            5000));
        QSignalSpy finished(b.station.get(), &Station::finished);
        b.station->finish();
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.size(), 1);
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
        Bench b;
        QVERIFY(b.start(2, {}, {"--baud", "230400"})); // paced, so the stop comes mid-write
        QVERIFY(b.cables[0]->putOn().endsWith("on"));
        QVERIFY(b.waitFor([&] { return b.slot(0).step == UpdateStep::Write && b.slot(0).row > 0xC400; }));
        QSignalSpy finished(b.station.get(), &Station::finished);
        b.station->finish();
        QCOMPARE(b.station->updatesRunning(), 1);
        QVERIFY(b.cables[1]->putOn().endsWith("on")); // too late: not started
        if (abandon)
            b.station->abandon(StopReason::Interrupted);
        QVERIFY(finished.wait(UpdateMs));
        QCOMPARE(b.slot(0).last->interrupted, abandon);
        QCOMPARE(b.slot(0).last->outcome.passed(), !abandon);
        QCOMPARE(countUpdates(b, 1), 0);
        const QList<QJsonObject> records = b.records();
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[1].value("outcome").toString(),
                 abandon ? QStringLiteral("Interrupted.") : QStringLiteral("Completed."));
    }
};

QTEST_GUILESS_MAIN(StationTest)
#include "tst_station.moc"
