// How the station stops when it is told to, in this process: real signals
// raised at it, its cables simulated on virtual clocks, and the grace after
// SIGTERM on a virtual clock the test moves on. Two Ctrl-Cs abandon the
// updates under way, repeated SIGHUPs change nothing, SIGTERM waits its grace
// for the updates and for the records a full disk holds, then leaves.
#include "cli/station_stop.h"
#include "fillable_disk.h"
#include "virtual_station.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <csignal>
#include <memory>

using namespace rqv5;
using namespace rqv5::cli;
using namespace rqv5::test;

namespace {

constexpr int GraceMs = 75000;

// The grace's time as the test moves it: started, stopped, or over when the
// test says so.
struct VirtualGrace : GraceClock {
    struct Times {
        int startedMs = -1;
        std::function<void()> over;
    };
    explicit VirtualGrace(std::shared_ptr<Times> times) : times_(std::move(times)) {}
    void start(int ms, std::function<void()> over) override {
        times_->startedMs = ms;
        times_->over = std::move(over);
    }
    void stop() override { times_->over = nullptr; }

private:
    std::shared_ptr<Times> times_;
};

bool writing(VirtualCable& cable) {
    return cable.radio().count(sim::Kind::PG) >= 40;
}

QList<QJsonObject> ends(const VirtualStation& s) {
    QList<QJsonObject> found;
    QFile file(s.log.path());
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray& line : file.readAll().split('\n'))
            if (const QJsonObject r = QJsonDocument::fromJson(line).object(); r.value("event") == "end")
                found << r;
    return found;
}

// One cable with a radio being written, its log on a disk the test fills.
struct Bench {
    VirtualStation s;
    VirtualCable& cable = s.addCable("/sim/cable1");
    std::shared_ptr<std::atomic<bool>> full = fillableDisk(s.log);
    std::shared_ptr<VirtualGrace::Times> grace = std::make_shared<VirtualGrace::Times>();
    std::unique_ptr<StationStop> stop;
    std::unique_ptr<QSignalSpy> said, finished;

    bool start() {
        cable.putOnAt(1000);
        StationConfig config = VirtualStation::portsConfig({"/sim/cable1"});
        config.logRetryMs = 60 * 60 * 1000; // tried again only when the test says so
        if (!s.start(config))
            return false;
        stop = std::make_unique<StationStop>(*s.station, GraceMs, nullptr,
                                             std::make_unique<VirtualGrace>(grace));
        said = std::make_unique<QSignalSpy>(stop.get(), &StationStop::said);
        finished = std::make_unique<QSignalSpy>(s.station.get(), &Station::finished);
        return cable.runUntil(UpdateSpanMs, writing);
    }
    // The update ends while the disk is full: its end record is held.
    bool endHeld() {
        *full = true;
        return cable.runUntil(UpdateSpanMs) && s.station->heldRecords() == 1;
    }
    QString saidText() const {
        QString text;
        for (const QList<QVariant>& line : *said)
            text += line.first().toString();
        return text;
    }
};

} // namespace

class StationStopTest : public QObject {
    Q_OBJECT

private slots:
    // SIGTERM: no new radio; the grace (on its clock) is started whenever
    // something keeps the station, updates under way or records held by a
    // full disk. What ends within the grace ends well; once it is over the
    // updates are abandoned, held records given up (the run's end names
    // them), and the station finishes either way.
    void sigtermWithinItsGrace_data() {
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("graceOver");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("status"); // for a service manager, once the grace ran out
        QTest::newRow("updating, ends in time")
            << false << false
            << "rqv5flash: SIGTERM: no new radio starts; 1 update still running may take up to 75 s more to "
               "end, then it is abandoned\n"
            << ""
            << "completed"
            << "";
        QTest::newRow("updating, grace over")
            << false << true << ""
            << "rqv5flash: SIGTERM's grace time (75 s) is over; abandoning the update"
            << "interrupted"
            << "the stop's grace time (75 s) ran out: 1 update abandoned";
        QTest::newRow("held, the log takes it in time")
            << true << false
            << "rqv5flash: SIGTERM: no new radio starts; the log is given up to 75 s more to take the record "
               "it could not write\n"
            << ""
            << "completed"
            << "";
        QTest::newRow("held, grace over")
            << true << true << ""
            << "rqv5flash: SIGTERM's grace time (75 s) is over; the log still takes no record: leaving "
               "without the record it could not write\n"
            << ""
            << "the stop's grace time (75 s) ran out: 1 record the log could not take given up";
    }

    void sigtermWithinItsGrace() {
        QFETCH(bool, held);
        QFETCH(bool, graceOver);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, outcome);
        QFETCH(QString, status);
        Bench b;
        QVERIFY(b.start());
        QSignalSpy ranOut(b.stop.get(), &StationStop::graceRanOut);
        if (held)
            QVERIFY(b.endHeld());
        QCOMPARE(b.s.station->updatesRunning(), held ? 0 : 1);
        ::raise(SIGTERM);
        QTRY_COMPARE(b.said->size(), 1);
        QVERIFY2(b.saidText().startsWith(first), qPrintable(b.saidText()));
        QCOMPARE(b.grace->startedMs, GraceMs);
        QVERIFY(b.grace->over);
        QVERIFY(b.s.station->finishing());
        if (graceOver)
            b.grace->over();
        else if (held) {
            *b.full = false;
            b.s.station->retryLog();
        }
        QVERIFY(b.cable.runUntil(2 * UpdateSpanMs));
        QTRY_COMPARE(b.finished->size(), 1);
        QVERIFY2(b.saidText().contains(last), qPrintable(b.saidText()));
        QCOMPARE(b.stop->abandoned(), graceOver);
        QCOMPARE(ranOut.size(), graceOver ? 1 : 0);
        if (graceOver)
            QCOMPARE(ranOut.first().first().toString(), status);
        QCOMPARE(b.s.station->heldRecords(), held && graceOver ? 1 : 0);
        const QList<QJsonObject> written = ends(b.s);
        QCOMPARE(written.size(), outcome.isEmpty() ? 0 : 1);
        if (!outcome.isEmpty())
            QCOMPARE(written.first().value("outcome_code").toString(), outcome);
        QCOMPARE(b.s.updates(0), 1);
    }

    // Ctrl-C lets the update under way end, a second abandons it; a closing
    // terminal's SIGHUPs, however many, only stop new radios, as one does.
    // The first signal of each kind is said once.
    void repeatedSignals_data() {
        QTest::addColumn<QList<int>>("raised");
        QTest::addColumn<bool>("abandoned");
        QTest::addColumn<int>("lines");
        QTest::newRow("one SIGINT") << QList<int>{SIGINT} << false << 1;
        QTest::newRow("two SIGINTs") << QList<int>{SIGINT, SIGINT} << true << 2;
        QTest::newRow("SIGHUP three times") << QList<int>{SIGHUP, SIGHUP, SIGHUP} << false << 1;
        QTest::newRow("SIGTERM twice") << QList<int>{SIGTERM, SIGTERM} << false << 1;
        QTest::newRow("SIGHUP, then SIGINT") << QList<int>{SIGHUP, SIGINT} << false << 2;
        QTest::newRow("SIGINT, SIGHUP, SIGINT") << QList<int>{SIGINT, SIGHUP, SIGINT} << true << 2;
    }

    void repeatedSignals() {
        QFETCH(QList<int>, raised);
        QFETCH(bool, abandoned);
        QFETCH(int, lines);
        Bench b;
        QVERIFY(b.start());
        for (const int number : raised) {
            ::raise(number);
            QTRY_VERIFY(b.s.station->finishing());
        }
        QTRY_COMPARE(b.said->size(), lines);
        QVERIFY(b.cable.runUntil(2 * UpdateSpanMs));
        QTRY_COMPARE(b.finished->size(), 1);
        QCOMPARE(b.said->size(), lines);
        QCOMPARE(b.stop->abandoned(), abandoned);
        QCOMPARE(ends(b.s).first().value("outcome_code").toString(),
                 abandoned ? QStringLiteral("interrupted") : QStringLiteral("completed"));
    }
};

QTEST_GUILESS_MAIN(StationStopTest)
#include "tst_station_stop.moc"
