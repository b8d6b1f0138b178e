// What the station's bus promises under load, counted on the bus itself: a
// burst of changes goes out gathered into few PropertiesChanged signals, the
// last value always among them; a real image of full size is taken through
// SwapImage; a pipe that keeps trickling is cut at the read's deadline counted
// from its start, not from its last byte.

#include "bus/bounded_read.h"
#include "bus/bus_names.h"
#include "bus/station_bus.h"
#include "firmware.h"
#include "private_bus.h"
#include "published_station.h"
#include "record/attempt_record.h"
#include "skip_outside_ci.h"
#include "srecord_writer.h"
#include "virtual_station.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace rqv5;
using namespace rqv5::test;

namespace {

// The PropertiesChanged signals of one object as a client on the bus gets
// them, and the properties they come to from a first GetAll.
class PropertiesSeen : public QObject {
    Q_OBJECT
public:
    PropertiesSeen(QDBusConnection connection, const QString& path, const QString& interface)
        : connection_(std::move(connection)) {
        connection_.connect(bus::ServiceName, path, bus::PropertiesInterface,
                            QStringLiteral("PropertiesChanged"), this, SLOT(changed(QDBusMessage)));
        // The subscription is in place once a later call is answered.
        const QDBusMessage all = answered(
            connection_, stationCall(QStringLiteral("GetAll"), {interface}, bus::PropertiesInterface, path));
        values = qdbus_cast<QVariantMap>(all.arguments().value(0));
    }
    int told = 0; // PropertiesChanged signals
    QVariantMap values;

private slots:
    void changed(const QDBusMessage& message) {
        ++told;
        const QVariantMap changed = qdbus_cast<QVariantMap>(message.arguments().value(1));
        for (auto it = changed.cbegin(); it != changed.cend(); ++it)
            values.insert(it.key(), it.value());
    }

private:
    QDBusConnection connection_;
};

QVariantMap withoutTime(QVariantMap properties) {
    properties.remove(QStringLiteral("ElapsedMs"));
    return properties;
}

// A pipe whose writer sends a byte every `everyMs` until it is told to stop
// (or a minute has gone), then closes its end.
class TricklingPipe {
public:
    explicit TricklingPipe(int everyMs) {
        if (::pipe(ends_) != 0)
            return;
        writer_ = std::thread([this, everyMs] {
            std::unique_lock lock(mutex_);
            for (int i = 0; i < 60000 / everyMs && !stop_; ++i) {
                if (::write(ends_[1], "S", 1) == 1)
                    ++written_;
                stopped_.wait_for(lock, std::chrono::milliseconds(everyMs), [this] { return stop_; });
            }
            ::close(ends_[1]);
        });
    }
    ~TricklingPipe() {
        stop();
        if (ends_[0] >= 0)
            ::close(ends_[0]);
    }
    TricklingPipe(const TricklingPipe&) = delete;
    TricklingPipe& operator=(const TricklingPipe&) = delete;

    int readEnd() const { return ends_[0]; }
    int written() {
        std::lock_guard lock(mutex_);
        return written_;
    }
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        stopped_.notify_all();
        if (writer_.joinable())
            writer_.join();
    }

private:
    int ends_[2] = {-1, -1};
    std::thread writer_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
    int written_ = 0;
};

// The built-in image as S-records, as a firmware file holds it: every cell
// with data, sixteen to a record where a row is whole.
QByteArray embeddedAsSRecords() {
    const MemoryImage& image = embeddedImage();
    QByteArray file = "S0030000FC\r\n";
    for (std::uint32_t row = 0xC0000; row < 0x100000; row += 16) {
        QByteArray data;
        for (std::uint32_t a = row; a < row + 16; ++a)
            if (image.at(a) >= 0)
                data.append(char(image.at(a)));
        if (data.size() == 16) {
            file += s2Record(row, data) + "\r\n";
            continue;
        }
        for (std::uint32_t a = row; a < row + 16; ++a)
            if (image.at(a) >= 0)
                file += s2Record(a, QByteArray(1, char(image.at(a)))) + "\r\n";
    }
    return file + "S804000000FB\r\n";
}

} // namespace

class BusLimitsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        PrivateBus probe;
        if (!probe.installed())
            RQV5_SKIP_OUTSIDE_CI("dbus-daemon is not installed");
        QVERIFY2(probe.ok(), qPrintable(probe.errors()));
    }

    // Changes made within one turn of the event loop go out as one
    // PropertiesChanged, holding the last value; never one signal a change.
    void burstGathered_data() {
        QTest::addColumn<int>("changes");
        QTest::newRow("3") << 3;
        QTest::newRow("9") << 9;
        QTest::newRow("41") << 41;
    }
    void burstGathered() {
        QFETCH(int, changes);
        PrivateBus privateBus;
        PublishedStation s(privateBus.connect());
        QVERIFY(s.published);
        PropertiesSeen seen(privateBus.connect(), bus::StationPath, bus::StationInterface);
        QCOMPARE(seen.values.value(QStringLiteral("Hold")).toString(), QStringLiteral("none"));
        // Paused, resumed, ..., and paused at last: `changes` changes of Hold.
        for (int i = 0; i < changes; ++i)
            s.station().setPaused(i % 2 == 0);
        QVERIFY(s.station().paused());
        QTRY_COMPARE(seen.values.value(QStringLiteral("Hold")).toString(), QStringLiteral("paused"));
        QCOMPARE(seen.values.value(QStringLiteral("Paused")).toBool(), true);
        // Whatever else the station's look sends meanwhile, the burst is one signal.
        QVERIFY2(seen.told <= 2 && seen.told < changes,
                 qPrintable(QStringLiteral("%1 signals for %2 changes").arg(seen.told).arg(changes)));
    }

    // Changes in turn after turn of the event loop: the first goes out at
    // once, the rest gathered into at most one signal each FlushMs.
    void burstOverManyTurns_data() {
        QTest::addColumn<int>("changes");
        QTest::newRow("51") << 51;
        QTest::newRow("201") << 201;
    }
    void burstOverManyTurns() {
        QFETCH(int, changes);
        PrivateBus privateBus;
        PublishedStation s(privateBus.connect());
        QVERIFY(s.published);
        PropertiesSeen seen(privateBus.connect(), bus::StationPath, bus::StationInterface);
        QElapsedTimer took;
        took.start();
        for (int i = 0; i < changes; ++i) {
            s.station().setPaused(i % 2 == 0);
            QCoreApplication::processEvents();
        }
        QVERIFY(s.station().paused());
        QTRY_COMPARE(seen.values.value(QStringLiteral("Hold")).toString(), QStringLiteral("paused"));
        // However slowly this ran: one at once, then at most ten a second.
        const qint64 allowed = 2 + took.elapsed() / 100;
        QVERIFY2(seen.told <= allowed && seen.told < changes,
                 qPrintable(QStringLiteral("%1 signals for %2 changes in %3 ms")
                                .arg(seen.told)
                                .arg(changes)
                                .arg(took.elapsed())));
    }

    // A radio's update seen on the bus: its cable's progress in fewer
    // signals than the cable changed, the last state always told.
    void writeGathered() {
        PrivateBus privateBus;
        PublishedStation s(privateBus.connect());
        QVERIFY(s.published);
        PropertiesSeen seen(privateBus.connect(), bus::cablePath(0), bus::CableInterface);
        // Each change of the cable's properties (but for the time, which goes
        // out only with another), as the station made it.
        int changes = 0;
        QVariantMap last = withoutTime(bus::toProperties(bus::cableSnapshot(s.station(), 0)));
        QObject counting; // gone before what it counts into
        connect(&s.station(), &Station::slotChanged, &counting, [&](SlotIndex index) {
            if (index != 0)
                return;
            const QVariantMap now = withoutTime(bus::toProperties(bus::cableSnapshot(s.station(), 0)));
            changes += now != last;
            last = now;
        });
        s.v.cables[0]->putOnAt(1000);
        QVERIFY(s.v.runUntil(UpdateSpanMs));
        QCOMPARE(s.v.slot(0).state, SlotState::Completed);
        QTRY_COMPARE(withoutTime(seen.values), last);
        QCOMPARE(seen.values.value(QStringLiteral("State")).toString(), QStringLiteral("completed"));
        QCOMPARE(seen.values.value(QStringLiteral("Percent")), last.value(QStringLiteral("Percent")));
        QVERIFY2(changes > 20, qPrintable(QStringLiteral("%1 changes").arg(changes)));
        QVERIFY2(seen.told * 2 < changes,
                 qPrintable(QStringLiteral("%1 signals for %2 changes").arg(seen.told).arg(changes)));
    }

    // A firmware file of full size (the built-in image as S-records, several
    // hundred KiB) handed over the bus becomes the station's image.
    void fullSizeImageSwapped_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("S-records") << QStringLiteral("full.s19");
        QTest::newRow("S-records, another name") << QStringLiteral("RQ-V5 5.0.0.mot");
    }
    void fullSizeImageSwapped() {
        QFETCH(QString, name);
        PrivateBus privateBus;
        PublishedStation s(privateBus.connect());
        QVERIFY(s.published);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        const QByteArray bytes = embeddedAsSRecords();
        QVERIFY2(bytes.size() > 512 * 1024, qPrintable(QString::number(bytes.size())));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QDBusMessage reply =
            answered(privateBus.connect(),
                     stationCall(QStringLiteral("SwapImage"),
                                 {QVariant::fromValue(QDBusUnixFileDescriptor(file.handle())), path}));
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        QCOMPARE(s.station().config().image.source, path);
        QCOMPARE(s.station().config().image.crc32, imageIdentity(embeddedImage(), path).crc32);
        QCOMPARE(s.station().config().image.sha256, imageIdentity(embeddedImage(), path).sha256);
    }

    // A pipe that trickles a byte now and then, never ending, is cut once
    // the deadline counted from the first read has passed; each byte does not
    // buy it another ReadTimeoutMs.
    void tricklingPipeCut_data() {
        QTest::addColumn<int>("everyMs");
        QTest::newRow("a byte a second") << 1000;
        QTest::newRow("a byte every 300 ms") << 300;
    }
    void tricklingPipeCut() {
        QFETCH(int, everyMs);
        TricklingPipe pipe(everyMs);
        QVERIFY(pipe.readEnd() >= 0);
        auto cut = std::async(std::launch::async, [&pipe] {
            return bus::readBounded(pipe.readEnd(), 1 << 20, bus::ImageSwap::ReadTimeoutMs);
        });
        // Far more than the deadline; a read whose deadline each byte renews
        // would still be reading when the writer gives up (and then read all).
        QTRY_VERIFY_WITH_TIMEOUT(cut.wait_for(std::chrono::seconds(0)) == std::future_status::ready ||
                                     pipe.written() * everyMs > 15000,
                                 30000);
        const bool cutWhileWriting = cut.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        pipe.stop();
        const bus::BoundedRead read = cut.get();
        QVERIFY2(cutWhileWriting, "still reading a pipe that kept trickling");
        QCOMPARE(read.kind, bus::BoundedRead::Kind::TimedOut);
        QVERIFY(read.bytes.isEmpty());
    }

    // The same through SwapImage: the call gets TimedOut while the pipe
    // still trickles, and the station keeps its image.
    void tricklingPipeRefusedOnTheBus() {
        PrivateBus privateBus;
        PublishedStation s(privateBus.connect());
        QVERIFY(s.published);
        const ImageIdentity before = s.station().config().image;
        TricklingPipe pipe(300);
        QVERIFY(pipe.readEnd() >= 0);
        const QDBusConnection client = privateBus.connect();
        QDBusPendingCallWatcher watcher(
            client.asyncCall(stationCall(QStringLiteral("SwapImage"),
                                         {QVariant::fromValue(QDBusUnixFileDescriptor(pipe.readEnd())),
                                          QStringLiteral("x.s19")}),
                             60000));
        QTRY_VERIFY_WITH_TIMEOUT(watcher.isFinished() || pipe.written() * 300 > 15000, 30000);
        const bool answeredWhileWriting = watcher.isFinished();
        pipe.stop();
        QTRY_VERIFY_WITH_TIMEOUT(watcher.isFinished(), 30000);
        QVERIFY2(answeredWhileWriting, "still reading a pipe that kept trickling");
        const QDBusMessage reply = watcher.reply();
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), bus::busErrorName(bus::BusError::TimedOut));
        QCOMPARE(s.station().config().image, before);
    }
};

QTEST_GUILESS_MAIN(BusLimitsTest)
#include "tst_bus_limits.moc"
