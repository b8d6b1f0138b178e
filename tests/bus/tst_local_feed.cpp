// The station in this process as its views see it: the same codes the bus
// carries, told as the station changes, and another image handed over as an
// open file, checked as the bus's callers' is.

#include "bus/bus_names.h"
#include "bus/local_feed.h"
#include "fillable_disk.h"
#include "srecord_writer.h"
#include "virtual_station.h"

#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace rqv5;
using namespace rqv5::test;

namespace {

struct FedStation {
    VirtualStation v;
    std::unique_ptr<bus::LocalFeed> feed;

    FedStation() {
        const QString port = v.addCable(QStringLiteral("/dev/ttyUSB0")).socket;
        if (v.start(VirtualStation::portsConfig({port})))
            feed =
                std::make_unique<bus::LocalFeed>(*v.station, v.dir.filePath(QStringLiteral("updates.jsonl")));
    }
};

// What the feed answered a swap with, the event loop turning until it does.
std::optional<bus::CallError> swapped(bus::LocalFeed& feed, int fd, const QString& name, bool& answered) {
    std::optional<bus::CallError> got;
    answered = false;
    feed.swapImage(fd, name, [&](const std::optional<bus::CallError>& error) {
        got = error;
        answered = true;
    });
    QDeadlineTimer deadline(30000);
    while (!answered && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return got;
}

} // namespace

class LocalFeedTest : public QObject {
    Q_OBJECT

private slots:
    void followsTheStation() {
        FedStation s;
        QVERIFY(s.feed);
        QCOMPARE(s.feed->cables().size(), 1);
        QVERIFY(s.feed->isAttached());
        QSignalSpy station(s.feed.get(), &bus::StationFeed::stationChanged);
        s.feed->setPaused(true);
        QCOMPARE(s.feed->station().hold, StationHold::Paused);
        QCOMPARE(s.feed->hold(), StationHold::Paused);
        QCOMPARE(station.size(), 1);
        // A pause asked of the station itself (a view on the bus) is told too.
        s.v.station->setPaused(false);
        QCOMPARE(s.feed->station().hold, StationHold::None);
        QCOMPARE(station.size(), 2);

        s.v.cables[0]->putOnAt(1000);
        QVERIFY(s.v.runUntil(UpdateSpanMs));
        QTRY_COMPARE(s.feed->cables().at(0).look, CableLook::Completed);
        QCOMPARE(s.feed->station().passed, 1);
        QCOMPARE(s.feed->cableView(0).look, CableLook::Completed);
    }

    // A full disk and the disk freed again reach the views as they reach the
    // bus: the record held, the hold, and the record gone once it lands.
    void logFailureAndRecoveryTold() {
        VirtualStation v;
        VirtualCable& cable = v.addCable(QStringLiteral("/dev/ttyUSB0"));
        cable.putOnAt(1000);
        auto full = fillableDisk(v.log);
        StationConfig config = VirtualStation::portsConfig({QStringLiteral("/dev/ttyUSB0")});
        config.logRetryMs = 60 * 60 * 1000; // tried again only when the test says so
        QVERIFY(v.start(config));
        bus::LocalFeed feed(*v.station, v.dir.filePath(QStringLiteral("updates.jsonl")));
        QVERIFY(cable.runUntil(UpdateSpanMs,
                               [](VirtualCable& c) { return c.radio().count(sim::Kind::PG) >= 40; }));
        *full = true;
        QVERIFY(cable.runUntil(UpdateSpanMs));
        QTRY_COMPARE(feed.station().heldRecords, 1);
        QCOMPARE(feed.station().hold, StationHold::WaitingForLog);
        *full = false;
        v.station->retryLog();
        QCOMPARE(v.station->heldRecords(), 0);
        QCOMPARE(feed.station().heldRecords, 0);
        QCOMPARE(feed.station().hold, StationHold::None);
    }

    // What the feed answers a file handed over with: taken, or refused with
    // the bus's error name and the English that the view words anew.
    void swap_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error"); // empty: taken
        QTest::addColumn<QString>("text");
        QTest::newRow("an image") << "image"
                                  << ""
                                  << "";
        QTest::newRow("no image") << "text" << bus::busErrorName(bus::BusError::NotAnImage)
                                  << "notes.s19 was refused: ";
        QTest::newRow("a directory") << "directory" << bus::busErrorName(bus::BusError::NotAFile)
                                     << "was refused: ";
        QTest::newRow("while a radio updates")
            << "busy" << bus::busErrorName(bus::BusError::Busy)
            << "A radio began updating: choose the file again once no radio "
               "is updating.";
    }
    void swap() {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        QFETCH(QString, text);
        FedStation s;
        QVERIFY(s.feed);
        const std::uint32_t before = s.v.station->config().image.crc32;
        QTemporaryDir dir;
        QString path = dir.filePath(kind == QLatin1String("text") ? QStringLiteral("notes.s19")
                                                                  : QStringLiteral("other.s19"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray data(16, '\x11');
        if (kind == QLatin1String("text"))
            file.write("these are notes, not an image\n");
        else
            file.write(s2Record(0xC0000, data) + "\r\n" + s2Record(0xE0400, data) + "\r\nS9030000FC\r\n");
        file.close();
        if (kind == QLatin1String("directory"))
            path = dir.path();
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        if (kind == QLatin1String("busy")) {
            s.v.cables[0]->putOnAt(1000);
            QVERIFY(s.v.runUntil(20000));
            QTRY_COMPARE(s.feed->cables().at(0).look, CableLook::Updating);
        }
        QSignalSpy station(s.feed.get(), &bus::StationFeed::stationChanged);
        bool answered = false;
        const std::optional<bus::CallError> refused = swapped(*s.feed, fd, path, answered);
        ::close(fd);
        QVERIFY(answered);
        if (error.isEmpty()) {
            QVERIFY2(!refused, qPrintable(refused ? refused->message : QString()));
            QVERIFY(s.v.station->config().image.crc32 != before);
            QCOMPARE(s.feed->station().imageSource, path);
            QCOMPARE(s.feed->station().imageCrc32, crc32Text(s.v.station->config().image.crc32));
            QVERIFY(!station.isEmpty());
            return;
        }
        QVERIFY(refused);
        QCOMPARE(refused->name, error);
        QCOMPARE(bus::busErrorName(refused->error), error);
        QVERIFY2(refused->message.contains(text), qPrintable(refused->message));
        QCOMPARE(s.v.station->config().image.crc32, before);
        if (kind == QLatin1String("busy"))
            QVERIFY(s.v.runUntil(UpdateSpanMs)); // the update ends before the station does
    }
};

QTEST_GUILESS_MAIN(LocalFeedTest)
#include "tst_local_feed.moc"
