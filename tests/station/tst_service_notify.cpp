// A service manager's notifications (systemd's Type=notify), in this process:
// the socket it names (a path, or '@' for the abstract namespace), READY=1
// once the cables are watched, the status it is kept told (also that the
// station waits for its log), and the watchdog fed twice in its period for
// the process WATCHDOG_PID names.
#include "fillable_disk.h"
#include "station/service_notify.h"
#include "virtual_station.h"

#include <QScopeGuard>
#include <QTest>
#include <atomic>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace rqv5;
using namespace rqv5::test;

namespace {

// The manager's end: a datagram socket bound where NOTIFY_SOCKET says.
class Manager {
public:
    // `name` is a path, or "@name" for the abstract namespace.
    explicit Manager(const QByteArray& name) : name_(name) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        if (name.startsWith('@'))
            address.sun_path[0] = '\0';
        const auto length =
            socklen_t(offsetof(sockaddr_un, sun_path) + size_t(name.size()) + (name.startsWith('@') ? 0 : 1));
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0;
    }
    ~Manager() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool bound() const { return bound_; }
    QProcessEnvironment environment(const QString& usec = {}, const QString& pid = {}) const {
        QProcessEnvironment env;
        env.insert("NOTIFY_SOCKET", QString::fromLocal8Bit(name_));
        if (!usec.isEmpty())
            env.insert("WATCHDOG_USEC", usec);
        if (!pid.isEmpty())
            env.insert("WATCHDOG_PID", pid);
        return env;
    }
    // The datagrams come so far, each whole.
    QStringList told() {
        char buffer[4096];
        for (ssize_t n; (n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
            told_ << QString::fromUtf8(buffer, n);
        return told_;
    }

private:
    QByteArray name_;
    int fd_ = -1;
    bool bound_ = false;
    QStringList told_;
};

QByteArray uniqueAbstractName() {
    static int n = 0;
    return QStringLiteral("@rqv5flash-notify-test-%1-%2").arg(::getpid()).arg(++n).toUtf8();
}

} // namespace

class ServiceNotifyTest : public QObject {
    Q_OBJECT

private slots:
    // Whichever way the socket is named, the manager hears READY=1 with the
    // status of the cables the station watches, and nothing before.
    void readyOnceTheCablesAreWatched_data() {
        QTest::addColumn<bool>("abstract");
        QTest::newRow("a path") << false;
        QTest::newRow("abstract '@'") << true;
    }

    void readyOnceTheCablesAreWatched() {
        QFETCH(bool, abstract);
        VirtualStation s;
        s.addCable("/sim/cable1");
        s.addCable("/sim/cable2");
        Manager manager(abstract ? uniqueAbstractName() : QFile::encodeName(s.dir.filePath("notify")));
        QVERIFY(manager.bound());
        QVERIFY(s.start(VirtualStation::portsConfig({"/sim/cable1", "/sim/cable2"})));
        ServiceNotifier notifier(*s.station, manager.environment());
        QVERIFY(notifier.active());
        QVERIFY(s.runUntil(2000));
        QVERIFY(!manager.told().join('|').contains("READY=1"));
        notifier.ready();
        QTRY_VERIFY(!manager.told().isEmpty());
        const QStringList told = manager.told();
        QVERIFY2(told.last().startsWith("READY=1\n"), qPrintable(told.join('|')));
        QVERIFY2(told.last().endsWith("STATUS=0 updating, 0 completed, 0 failed, 2 cables"),
                 qPrintable(told.join('|')));
        QCOMPARE(told.join('|').count("READY=1"), 1);
    }

    // The watchdog is fed, at half its period (the station, the shipper and
    // the site feed it alike), by the process systemd meant:
    // WATCHDOG_PID (which systemd always sets) naming this one or absent.
    void watchdog_data() {
        QTest::addColumn<QString>("usec");
        QTest::addColumn<QString>("pid");
        QTest::addColumn<int>("pingMs");
        const QString self = QString::number(::getpid());
        QTest::newRow("WATCHDOG_PID this process") << "30000000" << self << 15000;
        QTest::newRow("no WATCHDOG_PID") << "30000000"
                                         << "" << 15000;
        QTest::newRow("a short period") << "200000" << self << 100;
        QTest::newRow("WATCHDOG_PID another process") << "30000000" << QString::number(::getpid() + 1) << 0;
        QTest::newRow("no period") << "" << self << 0;
    }

    void watchdog() {
        QFETCH(QString, usec);
        QFETCH(QString, pid);
        QFETCH(int, pingMs);
        VirtualStation s;
        s.addCable("/sim/cable1");
        Manager manager(uniqueAbstractName());
        QVERIFY(manager.bound());
        QVERIFY(s.start(VirtualStation::portsConfig({"/sim/cable1"})));
        ServiceNotifier notifier(*s.station, manager.environment(usec, pid));
        notifier.ready();
        QCOMPARE(notifier.watchdogUsec(), pingMs > 0 ? usec.toLongLong() : 0);
        QCOMPARE(notifier.watchdogPingMs(), pingMs);
        QTRY_VERIFY(!manager.told().isEmpty());
        QCOMPARE(manager.told().contains("WATCHDOG=1"), pingMs > 0);
    }

    // The status follows the station: an update running, then a log that
    // takes no record: the status says the station waits for it, with the
    // records held, and says it no more once the log takes them.
    void statusSaysTheStationWaitsForTheLog() {
        VirtualStation s;
        VirtualCable& cable = s.addCable("/sim/cable1");
        cable.putOnAt(1000);
        auto full = fillableDisk(s.log);
        StationConfig config = VirtualStation::portsConfig({"/sim/cable1"});
        config.logRetryMs = 60 * 60 * 1000;
        Manager manager(uniqueAbstractName());
        QVERIFY(s.start(config));
        ServiceNotifier notifier(*s.station, manager.environment());
        notifier.ready();
        QVERIFY(cable.runUntil(UpdateSpanMs,
                               [](VirtualCable& c) { return c.radio().count(sim::Kind::PG) >= 40; }));
        QTRY_VERIFY(manager.told().contains("STATUS=1 updating, 0 completed, 0 failed, 1 cable"));
        *full = true;
        QVERIFY(cable.runUntil(UpdateSpanMs));
        const QString waiting =
            "STATUS=0 updating, 1 completed, 0 failed, 1 cable; waiting for the log: 1 record held";
        QCOMPARE(stationStatusText(*s.station), waiting.mid(7));
        QTRY_VERIFY2(manager.told().contains(waiting), qPrintable(manager.told().join('|')));
        *full = false;
        s.station->retryLog();
        QTRY_VERIFY(manager.told().contains("STATUS=0 updating, 1 completed, 0 failed, 1 cable"));
        // How a stop went stays said after the counts.
        notifier.addNote("the stop's grace time (75 s) ran out: 1 update abandoned");
        QTRY_VERIFY(
            manager.told().contains("STATUS=0 updating, 1 completed, 0 failed, 1 cable; the stop's grace "
                                    "time (75 s) ran out: 1 update abandoned"));
    }
};

QTEST_GUILESS_MAIN(ServiceNotifyTest)
#include "tst_service_notify.moc"
