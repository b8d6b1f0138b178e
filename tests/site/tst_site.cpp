// The site's live view against a real PostgreSQL server: benches as the
// station's tests make them (a station on simulated cables, published on a
// bus of the test's own) each with the shipper's writer of its state, and the
// site's model reading them back as the terminal and the page show them.
#include "bus/remote_station.h"
#include "db/migrations.h"
#include "db/pg_connection.h"
#include "../ship/bench_log.h"
#include "pg_cluster.h"
#include "record/attempt_record.h"
#include "private_bus.h"
#include "published_station.h"
#include "silent_proxy.h"
#include "ship/ship_run.h"
#include "site/bench_publisher.h"
#include "site/site_json.h"
#include "site/site_model.h"
#include "site/site_words.h"
#include "bench_rows.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

using namespace rqv5;
using namespace rqv5::test;
using rqv5::test::SilentProxy;

namespace {

// The model's clock, moved by the test alone.
struct VirtualClock {
    std::shared_ptr<qint64> ms = std::make_shared<qint64>(0);
    site::SiteModel::Clock clock() const {
        return [ms = ms] { return *ms; };
    }
    void advance(qint64 by) const { *ms += by; }
};

site::BenchFacts factsOf(const site::SiteModel& model, const QString& station) {
    const site::Bench* b = model.bench(station);
    return b ? model.facts(*b) : site::BenchFacts{};
}

} // namespace

class TstSite : public QObject {
    Q_OBJECT
    std::unique_ptr<PgCluster> cluster_;

private slots:
    void initTestCase() { cluster_ = std::make_unique<PgCluster>(); }
    void init() { resetAndMigrate(*cluster_); }

    // A station's cable on a bench reaches the site as the station shows
    // it: updating, then completed with today's count from its records; the
    // station stopped shows as such and is followed again when it comes back.
    void benchFollowedFromItsStation() {
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        PrivateBus privateBus;
        auto published = std::make_unique<PublishedStation>(privateBus.connect(), 2);
        QVERIFY(published->published);
        bus::RemoteStation remote(privateBus.connect());
        QTRY_VERIFY(remote.isAttached());
        // The bench is named as its records name their station.
        const QString name = stationName();
        site::BenchPublisher bench(pg.conninfo(), name, {&remote}, [](const QString&) {});
        bench.start();
        site::SiteModel model(pg.conninfo());
        model.start();
        QTRY_VERIFY(model.bench(name) && model.bench(name)->cables.size() == 2);
        QCOMPARE(factsOf(model, name).doing, site::BenchDoing::Idle);

        // A radio part way through its update: the site shows it updating.
        // Each write of what the bench shows is a sign of life too: a bench
        // busy changing needs no heartbeat to be heard.
        pg.rows(QStringLiteral("UPDATE benches SET heard = now() - interval '1 hour'"));
        published->v.cables[0]->putOnAt(1000);
        for (std::int64_t ms = 2000; ms < UpdateSpanMs && published->v.slot(0).state != SlotState::Updating;
             ms += 1000)
            QVERIFY(published->v.runUntil(ms));
        QCOMPARE(published->v.slot(0).state, SlotState::Updating);
        QTRY_COMPARE(model.bench(name)->cables[0].look, CableLook::Updating);
        QCOMPARE(factsOf(model, name).doing, site::BenchDoing::Updating);
        QCOMPARE(site::doingText(factsOf(model, name)), QStringLiteral("1 of 2 updating"));
        QVERIFY(published->v.runUntil(UpdateSpanMs));
        QCOMPARE(published->v.slot(0).state, SlotState::Completed);
        QTRY_COMPARE(model.bench(name)->cables[0].viewState, published->station().view(0).state);
        QCOMPARE(model.bench(name)->cables[0].passed, 1);

        // Its records shipped: today's count follows.
        ship::ShipRun run(pg.conninfo(), {published->v.dir.filePath("updates.jsonl")}, [](const QString&) {});
        QVERIFY(run.shipOnce());
        QTRY_COMPARE_WITH_TIMEOUT(factsOf(model, name).passed, std::optional<int>(1), 20000);
        QCOMPARE(factsOf(model, name).failed, std::optional<int>(0));

        // The station goes: the bench says so; it comes back: followed again.
        published.reset();
        QTRY_COMPARE(factsOf(model, name).doing, site::BenchDoing::StationStopped);
        QCOMPARE(model.bench(name)->cables.size(), 0);
        published = std::make_unique<PublishedStation>(privateBus.connect(), 3);
        QVERIFY(published->published);
        QTRY_COMPARE(model.bench(name)->cables.size(), 3);
        QCOMPARE(factsOf(model, name).doing, site::BenchDoing::Idle);
    }

    // A bench not heard since another day says the day too.
    void notHeardSaysTheDay_data() {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<QString>("said");
        const QDate today = QDate::currentDate();
        QTest::newRow("today") << 0 << "not heard since 14:02";
        QTest::newRow("yesterday") << 1 << "not heard since " + today.addDays(-1).toString(Qt::ISODate) + " 14:02";
        QTest::newRow("last year") << 400
                                   << "not heard since " + today.addDays(-400).toString(Qt::ISODate) + " 14:02";
    }
    void notHeardSaysTheDay() {
        QFETCH(int, daysAgo);
        QFETCH(QString, said);
        site::BenchFacts f;
        f.doing = site::BenchDoing::NotHeard;
        f.heard = QDateTime(QDate::currentDate().addDays(-daysAgo), QTime(14, 2)).toUTC();
        QCOMPARE(site::doingText(f), said);
    }

    // A bench whose shipper stops writing shows as not heard once the time
    // allowed has passed (on the model's clock), first of all the benches;
    // heard again, it takes its place again.
    void silentBenchShownFirst() {
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        writeBench(pg, "bench-a", true, stationState("V5.2"), {cableState("A1", "waiting")});
        writeBench(pg, "bench-b", true, stationState("V5.2"), {cableState("B1", "updating")});
        VirtualClock clock;
        site::SiteModel model(pg.conninfo());
        model.setClock(clock.clock());
        model.setNotHeardAfter(std::chrono::seconds(60));
        model.start();
        QTRY_COMPARE(model.benches().size(), 2);
        QCOMPARE(model.facts().first().station, QStringLiteral("bench-a"));
        QSignalSpy changed(&model, &site::SiteModel::benchChanged);
        // bench-b goes on writing; bench-a is silent.
        clock.advance(61000);
        writeBench(pg, "bench-b", true, stationState("V5.2"), {cableState("B1", "completed")});
        QTRY_VERIFY(model.bench("bench-b")->cables[0].look == CableLook::Completed);
        model.checkSilence();
        QCOMPARE(factsOf(model, "bench-a").doing, site::BenchDoing::NotHeard);
        QCOMPARE(factsOf(model, "bench-b").doing, site::BenchDoing::Idle);
        QVERIFY(changed.contains(QVariantList{QStringLiteral("bench-a")}));
        const QList<site::BenchFacts> order = model.facts();
        QCOMPARE(order.first().station, QStringLiteral("bench-a"));
        QVERIFY(order.first().needsSomeone);
        QVERIFY(site::doingText(order.first()).startsWith("not heard since "));
        QCOMPARE(site::benchJson(model, *model.bench("bench-a")).value("live").toBool(), false);
        // Heard again.
        writeBench(pg, "bench-a", true, stationState("V5.2"), {cableState("A1", "waiting")});
        QTRY_COMPARE(factsOf(model, "bench-a").doing, site::BenchDoing::Idle);
        QCOMPARE(model.facts().first().station, QStringLiteral("bench-a")); // by name, none needing someone
    }

    // A real shipper keeps its bench alive on the site; killed, it stops
    // doing so and the bench shows as not heard once the time allowed has
    // passed on the view's clock. A bench deleted shows as gone at once.
    void shipperKilled() {
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        QTemporaryDir dir;
        QProcess shipper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_STATE_HOME", dir.filePath("state"));
        shipper.setProcessEnvironment(env);
        shipper.setProcessChannelMode(QProcess::ForwardedChannels);
        shipper.start(RQV5_PROGRAM, {"ship", "--database", pg.conninfo(), dir.filePath("updates.jsonl")});
        QVERIFY(shipper.waitForStarted());
        VirtualClock clock;
        site::SiteModel model(pg.conninfo());
        model.setClock(clock.clock());
        model.start();
        const QString name = stationName();
        // No station on this test's buses: the bench says so.
        QTRY_VERIFY_WITH_TIMEOUT(model.bench(name), 20000);
        QCOMPARE(factsOf(model, name).doing, site::BenchDoing::StationStopped);
        shipper.kill();
        QVERIFY(shipper.waitForFinished());
        clock.advance(59000);
        model.checkSilence();
        QCOMPARE(factsOf(model, name).doing, site::BenchDoing::StationStopped);
        clock.advance(2000);
        model.checkSilence();
        QCOMPARE(factsOf(model, name).doing, site::BenchDoing::NotHeard);
        QCOMPARE(model.facts().first().station, name);
        QSignalSpy removed(&model, &site::SiteModel::benchRemoved);
        pg.rows("DELETE FROM benches; NOTIFY rqv5_benches, '" + name + "'");
        QTRY_COMPARE(removed.size(), 1);
        QVERIFY(!model.bench(name));
    }

    // The heading counts as updating only the cables its tiles show as
    // updating: not those of a paused bench, nor the last word of a silent one.
    void headingCountsWhatTilesShow() {
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        writeBench(pg, "bench-1", true, stationState("V5.2"), {cableState("A1", "updating")});
        writeBench(pg, "bench-2", true, stationState("V5.2", "paused"), {cableState("B1", "updating")});
        writeBench(pg, "bench-3", true, stationState("V5.2"), {cableState("C1", "updating")},
                   "now() - interval '1 hour'");
        site::SiteModel model(pg.conninfo());
        model.start();
        QTRY_COMPARE(model.benches().size(), 3);
        QCOMPARE(site::siteText(model), QStringLiteral("3 benches · 1 updating · 1 needs someone"));
    }

    // What needs someone comes first, and why: the facts of a site's benches.
    void whatNeedsSomeone_data() {
        QTest::addColumn<QString>("image");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("hold");
        QTest::addColumn<bool>("check");
        QTest::addColumn<bool>("noFirmware");
        QTest::addColumn<QString>("doing");
        QTest::addColumn<bool>("needs");
        QTest::newRow("like the others") << "V5.2" << true << "none" << false << false << "waiting for radios" << false;
        QTest::newRow("another image") << "V5.1" << true << "none" << false << false << "waiting for radios" << true;
        QTest::newRow("station stopped") << "V5.2" << false << "none" << false << false << "station stopped" << true;
        QTest::newRow("waiting for its log") << "V5.2" << true << "waiting_for_log" << false << false << "waiting for its log" << true;
        QTest::newRow("paused") << "V5.2" << true << "paused" << false << false << "paused" << false;
        QTest::newRow("a cable to check") << "V5.2" << true << "none" << true << false << "waiting for radios" << true;
        QTest::newRow("a radio without firmware") << "V5.2" << true << "none" << false << true << "waiting for radios" << true;
    }
    void whatNeedsSomeone() {
        QFETCH(QString, image);
        QFETCH(bool, running);
        QFETCH(QString, hold);
        QFETCH(bool, check);
        QFETCH(bool, noFirmware);
        QFETCH(QString, doing);
        QFETCH(bool, needs);
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        // Two benches like most of the site, and the one looked at.
        writeBench(pg, "bench-1", true, stationState("V5.2"), {cableState("A1", "waiting")});
        writeBench(pg, "bench-2", true, stationState("V5.2"), {cableState("B1", "waiting")});
        writeBench(pg, "bench-x", running, stationState(image, hold),
                   running ? QList<QJsonObject>{cableState("X1", "completed", check, noFirmware)}
                           : QList<QJsonObject>{});
        site::SiteModel model(pg.conninfo());
        model.start();
        QTRY_COMPARE(model.benches().size(), 3);
        const site::BenchFacts f = factsOf(model, "bench-x");
        QCOMPARE(site::doingText(f), doing);
        QCOMPARE(f.needsSomeone, needs);
        QCOMPARE(f.otherImage, image != "V5.2");
        QCOMPARE(model.facts().first().station, needs ? QStringLiteral("bench-x") : QStringLiteral("bench-1"));
        QCOMPARE(site::flaggedText(f), check ? QStringLiteral("check X1") : QString());
        if (running)
            QCOMPARE(site::imageText(f), image == "V5.2" ? "image V5.2" : "other image: " + image);
    }

    // The database goes away: the last picture is kept and said to be old;
    // it comes back by itself and follows the changes again.
    void databaseRestarted() {
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        writeBench(pg, "bench-a", true, stationState("V5.2"), {cableState("A1", "waiting")});
        site::SiteModel model(pg.conninfo());
        model.setDeadline(std::chrono::seconds(5));
        model.start();
        QTRY_VERIFY(model.databaseUp() && model.bench("bench-a"));
        QVERIFY(pg.stop());
        QTRY_VERIFY_WITH_TIMEOUT(!model.databaseUp(), 20000);
        QVERIFY(model.bench("bench-a"));
        QVERIFY(site::databaseText(model).startsWith("database lost at "));
        QVERIFY(pg.start());
        QTRY_VERIFY_WITH_TIMEOUT(model.databaseUp(), 30000);
        writeBench(pg, "bench-a", true, stationState("V5.2", "paused"), {cableState("A1", "waiting")});
        QTRY_COMPARE(factsOf(model, "bench-a").doing, site::BenchDoing::Paused);
        QCOMPARE(site::databaseText(model), QString());
    }

    // The bench's state goes on its own connection: records held back by a
    // lock neither hold it up nor make the bench look silent. The shipping
    // role has the rights the docs give it, and no more.
    void liveStateBesideWaitingRecords() {
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        pg.rows("DROP ROLE IF EXISTS shipper; CREATE ROLE shipper LOGIN; "
                "REVOKE CREATE ON SCHEMA public FROM PUBLIC; GRANT USAGE ON SCHEMA public TO shipper; " +
                shippingRights("shipper"));
        QVERIFY2(pg.error().isEmpty(), qPrintable(pg.error()));
        const QString conninfo = pg.conninfoAs("shipper");
        db::PgConnection holder;
        QString error;
        QVERIFY2(holder.open(pg.conninfo(), error), qPrintable(error));
        QVERIFY(holder.exec("BEGIN").ok());
        QVERIFY(holder.exec("LOCK TABLE attempts IN SHARE MODE").ok());

        QTemporaryDir dir;
        BenchLog log(dir.filePath("updates.jsonl"), "bench-a");
        QVERIFY(log.append(log.attempts(3)));
        ship::ShipRun run(conninfo, {log.path()}, [](const QString&) {});
        run.follow();
        PrivateBus privateBus;
        bus::RemoteStation none(privateBus.connect()); // no station runs on this bus
        site::BenchPublisher bench(conninfo, "bench-a", {&none}, [](const QString&) {});
        bench.start();
        site::SiteModel model(pg.conninfo());
        model.start();
        QTRY_VERIFY(model.bench("bench-a"));
        QCOMPARE(factsOf(model, "bench-a").doing, site::BenchDoing::StationStopped);
        // Heartbeats land while the batch waits on the lock.
        QTRY_VERIFY_WITH_TIMEOUT(bench.state().heard >= 1, 15000);
        QCOMPARE(run.state().records, 0);
        QVERIFY(bench.state().up);
        QVERIFY(holder.exec("ROLLBACK").ok());
        QTRY_COMPARE_WITH_TIMEOUT(run.state().records, 6, 30000);
    }

    // A path to the database that goes silent (no reset, nothing more comes)
    // is found by the next read's deadline, at the latest by the whole read
    // due every 30 s of the view's clock: the picture is kept and marked old,
    // no bench is blamed for it, and a healed path brings it back.
    //
    // The new connections tried meanwhile may be made and then go silent at
    // their first query or a later one: each ends by its deadline.
    void silentPath_data() {
        QTest::addColumn<int>("silentAt");
        QTest::newRow("new connections unanswered") << 0;
        QTest::newRow("new connections silent at the session's set-up") << 1;
        QTest::newRow("new connections silent at the first read") << 5;
    }
    void silentPath() {
        QFETCH(int, silentAt);
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        writeBench(pg, "bench-a", true, stationState("V5.2"), {cableState("A1", "waiting")});
        SilentProxy proxy(pg.socketDir());
        VirtualClock clock;
        site::SiteModel model(proxy.conninfo("rqv5"));
        model.setClock(clock.clock());
        model.setDeadline(std::chrono::seconds(1));
        model.start();
        QTRY_VERIFY(model.databaseUp() && model.bench("bench-a"));
        // The model's next try comes on its clock: each look moves it past any pause.
        const auto later = [&] {
            clock.advance(16000);
            return true;
        };
        if (silentAt > 0) {
            proxy.goSilentAtExchange(silentAt);
            proxy.freezeOpen();
        } else {
            proxy.goSilent();
        }
        const int connections = proxy.connections();
        clock.advance(61000);
        QTRY_VERIFY_WITH_TIMEOUT(!model.databaseUp(), 15000);
        model.checkSilence();
        QVERIFY(model.bench("bench-a"));
        QCOMPARE(factsOf(model, "bench-a").doing, site::BenchDoing::Idle);
        QVERIFY(site::databaseText(model).contains("did not answer within 1 s"));
        // Each silent connection ended by its deadline: another was tried after it.
        QTRY_VERIFY_WITH_TIMEOUT(later() && proxy.connections() >= connections + 2, 30000);
        proxy.heal();
        writeBench(pg, "bench-a", true, stationState("V5.2", "paused"), {cableState("A1", "waiting")});
        QTRY_VERIFY_WITH_TIMEOUT(later() && model.databaseUp(), 30000);
        QTRY_COMPARE(factsOf(model, "bench-a").doing, site::BenchDoing::Paused);
    }

    // The site over a primary and its streaming standby. A view of the hot
    // standby, which refuses LISTEN, reads every second instead and says so.
    // A view given both servers follows a failover: it connects to the
    // standby promoted, LISTENs there anew and reads every bench again.
    void followsAFailover() {
        PgCluster primary;
        RQV5_REQUIRE_PG(primary);
        resetAndMigrate(primary);
        writeBench(primary, "bench-a", true, stationState("V5.2"), {cableState("A1", "waiting")});
        PgCluster standby(PgCluster::StandbyOf{primary});
        RQV5_REQUIRE_PG(standby);

        site::SiteModel onStandby(standby.conninfo());
        onStandby.start();
        QTRY_VERIFY_WITH_TIMEOUT(onStandby.databaseUp() && onStandby.bench("bench-a"), 15000);
        QVERIFY(onStandby.polling());
        QVERIFY2(site::readingText(onStandby).contains("refuses LISTEN (a hot standby): read every second"),
                 qPrintable(site::readingText(onStandby)));
        writeBench(primary, "bench-a", true, stationState("V5.2", "paused"), {cableState("A1", "waiting")});
        QTRY_COMPARE_WITH_TIMEOUT(factsOf(onStandby, "bench-a").doing, site::BenchDoing::Paused, 15000);

        // On a clock that stands still only a notification brings a change.
        VirtualClock clock;
        site::SiteModel following(QStringLiteral("host=%1,%2 port=5432,5432 user=rqv5 dbname=rqv5 "
                                                 "target_session_attrs=read-write")
                                      .arg(primary.socketDir(), standby.socketDir()));
        following.setClock(clock.clock());
        following.setDeadline(std::chrono::seconds(2));
        following.start();
        QTRY_VERIFY(following.databaseUp() && following.bench("bench-a"));
        QVERIFY(!following.polling());
        QVERIFY(site::readingText(following).isEmpty());

        // Its tries to connect again come on its clock: each look moves it past any pause.
        const auto later = [&] {
            clock.advance(16000);
            return true;
        };
        QVERIFY(primary.stop());
        QTRY_VERIFY_WITH_TIMEOUT(!following.databaseUp(), 15000);
        QVERIFY(standby.promote());
        writeBench(standby, "bench-b", true, stationState("V5.2"), {cableState("B1", "waiting")});
        QTRY_VERIFY_WITH_TIMEOUT(later() && following.databaseUp() && following.bench("bench-b"), 30000);
        QVERIFY(!following.polling());
        writeBench(standby, "bench-c", true, stationState("V5.2"), {cableState("C1", "updating")});
        QTRY_VERIFY_WITH_TIMEOUT(following.bench("bench-c"), 15000);
    }

    // A notification is only a hint, as any role may send one: one naming
    // no bench, or a bench that did not change, changes nothing; the view
    // reads as a role that may only SELECT.
    void hintsAndReadingRole() {
        PgCluster& pg = *cluster_;
        RQV5_REQUIRE_PG(pg);
        writeBench(pg, "bench-a", true, stationState("V5.2"), {cableState("A1", "waiting")});
        {
            db::PgConnection c;
            QString error;
            QVERIFY2(c.open(pg.conninfo(), error), qPrintable(error));
            QVERIFY(c.exec("DROP ROLE IF EXISTS viewer").ok());
            QVERIFY(c.exec("CREATE ROLE viewer LOGIN").ok());
            QVERIFY(c.exec("GRANT SELECT ON ALL TABLES IN SCHEMA public TO viewer").ok());
        }
        site::SiteModel model(pg.conninfoAs("viewer"));
        model.start();
        QTRY_VERIFY(model.bench("bench-a"));
        QVERIFY(model.databaseUp());
        QTRY_VERIFY(factsOf(model, "bench-a").passed.has_value());
        QSignalSpy changed(&model, &site::SiteModel::benchChanged);
        QSignalSpy removed(&model, &site::SiteModel::benchRemoved);
        pg.scalar("SELECT pg_notify('rqv5_benches', '<script>'), pg_notify('rqv5_benches', 'bench-a'), "
                  "pg_notify('rqv5_benches', repeat('x', 7000))");
        // A change written after them is read, and nothing before it counted as one.
        writeBench(pg, "bench-b", true, stationState("V5.2"), {});
        QTRY_VERIFY(model.bench("bench-b"));
        QVERIFY(!changed.contains(QVariantList{QStringLiteral("bench-a")}));
        QCOMPARE(removed.size(), 0);
        QCOMPARE(model.benches().size(), 2);
        QVERIFY(model.databaseUp());
    }
};

QTEST_GUILESS_MAIN(TstSite)
#include "tst_site.moc"
