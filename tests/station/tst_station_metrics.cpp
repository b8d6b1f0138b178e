// The station's figures for Prometheus, over simulated cables on virtual
// clocks: the counters say what the log says, the file is one that promtool
// reads, it is replaced whole, never rewritten under a scrape, and it goes
// when the station ends.
#include "fillable_disk.h"
#include "station/station_metrics.h"
#include "virtual_station.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <map>
#include <memory>

using namespace rqv5;
using namespace rqv5::test;

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QJsonObject> records(const VirtualStation& s) {
    QList<QJsonObject> list;
    for (const QByteArray& line : readAll(s.log.path()).split('\n'))
        if (!line.isEmpty())
            list << QJsonDocument::fromJson(line).object();
    return list;
}

// A label's value as the text format writes it.
QString quoted(QString text) {
    return QLatin1Char('"') +
           text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
               .replace(QLatin1Char('"'), QStringLiteral("\\\"")) +
           QLatin1Char('"');
}

// The samples of the file: each line that is no comment, its name and labels
// as written, and its value.
std::map<QString, double> samples(const QByteArray& text) {
    std::map<QString, double> found;
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype space = line.lastIndexOf(' ');
        found[QString::fromUtf8(line.left(space))] = line.mid(space + 1).toDouble();
    }
    return found;
}

QString promtool(const QString& check, const QString& path) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (check == QLatin1String("metrics"))
        process.setStandardInputFile(path);
    process.start(QStringLiteral("promtool"), check == QLatin1String("metrics")
                                                  ? QStringList{QStringLiteral("check"), check}
                                                  : QStringList{QStringLiteral("check"), check, path});
    if (!process.waitForFinished(30000))
        return QStringLiteral("promtool did not run: %1").arg(process.errorString());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
               ? QString()
               : QString::fromUtf8(process.readAll());
}

} // namespace

class StationMetricsTest : public QObject {
    Q_OBJECT

private slots:
    // Radios completed at one cable, failed at another, one of another region
    // at a third: each counter is the log's count of its records, the last
    // completed radio's time is the last completed end's, and promtool takes
    // the file (a cable's name with a quote and a backslash in it too).
    void countersAsTheLog() {
        VirtualStation s;
        const QString oddName = QStringLiteral("/sim/cable \"1\"\\a");
        VirtualCable& good = s.addCable(oddName);
        VirtualCable& bad = s.addCable("/sim/cable2");
        VirtualCable& other = s.addCable("/sim/cable3");
        good.putOnAt(1000);
        good.takeOffAt(UpdateSpanMs);
        good.putOnAt(UpdateSpanMs + 5000);
        sim::RadioOptions failing;
        failing.faultsFor(sim::Kind::PG).ngFirst = 10;
        bad.putOnAt(1000, failing);
        sim::RadioOptions region;
        region.identifyCode = "RE";
        other.putOnAt(1000, region);
        QVERIFY(s.start(VirtualStation::portsConfig({oddName, "/sim/cable2", "/sim/cable3"})));
        const QString path = s.dir.filePath("rqv5flash.prom");
        StationMetrics metrics(*s.station, path, 60 * 60 * 1000); // written as radios end, not by the clock
        QVERIFY(s.runUntil(3 * UpdateSpanMs));

        // Every cable's counters are there from the start, at 0 where nothing
        // of the kind happened: increase() sees a cable's first failure.
        std::map<QString, double> expected;
        for (const QString& cable : {oddName, QStringLiteral("/sim/cable2"), QStringLiteral("/sim/cable3")}) {
            for (const char* outcome : {"completed", "identify_failed", "connect_failed", "erase_failed",
                                        "write_failed", "end_failed", "interrupted"})
                expected[QStringLiteral("rqv5flash_station_attempts_total{cable=%1,outcome=%2}")
                             .arg(quoted(cable), quoted(outcome))] = 0;
            for (const char* reason : {"other_region", "answered"})
                expected[QStringLiteral("rqv5flash_station_radios_refused_total{cable=%1,reason=%2}")
                             .arg(quoted(cable), quoted(reason))] = 0;
        }
        QList<double> durations;
        QString lastCompleted;
        for (const QJsonObject& r : records(s)) {
            const QString cable = quoted(r.value("slot").toString());
            if (r.value("event") == "end") {
                ++expected[QStringLiteral("rqv5flash_station_attempts_total{cable=%1,outcome=%2}")
                               .arg(cable, quoted(r.value("outcome_code").toString()))];
                if (r.value("passed").toBool()) {
                    lastCompleted = r.value("time").toString();
                    durations << r.value("seconds").toDouble();
                }
            } else if (r.value("event") == "refused") {
                ++expected[QStringLiteral("rqv5flash_station_radios_refused_total{cable=%1,reason=%2}")
                               .arg(cable, quoted(r.value("diagnosis_code").toString()))];
            }
        }
        QCOMPARE(expected.size(), 27u);
        QCOMPARE(durations.size(), 2); // two completed and one failed, at two cables; one other region
        const std::map<QString, double> written = samples(readAll(path));
        std::map<QString, double> counters;
        for (const auto& [name, value] : written)
            if (name.contains(QStringLiteral("_total{")))
                counters[name] = value;
        QCOMPARE(counters, expected);
        QCOMPARE(written.at("rqv5flash_station_last_completed_timestamp_seconds"),
                 double(QDateTime::fromString(lastCompleted, Qt::ISODateWithMs).toMSecsSinceEpoch()) /
                     1000.0);
        QCOMPARE(written.at("rqv5flash_station_log_held_records"), 0.0);
        QCOMPARE(written.at("rqv5flash_station_log_failing"), 0.0);
        // The completed updates' durations, each in every bucket at or above it.
        const QString histogram = QStringLiteral("rqv5flash_station_update_duration_seconds");
        QCOMPARE(written.at(histogram + "_count"), 2.0);
        QCOMPARE(written.at(histogram + "_sum"), durations[0] + durations[1]);
        QCOMPARE(written.at(histogram + "_bucket{le=\"+Inf\"}"), 2.0);
        for (const double bound : {15.0, 30.0, 45.0, 60.0, 90.0, 120.0, 180.0, 300.0, 600.0})
            QCOMPARE(written.at(QStringLiteral("%1_bucket{le=\"%2\"}").arg(histogram).arg(bound)),
                     double(std::count_if(durations.begin(), durations.end(),
                                          [bound](double d) { return d <= bound; })));
        QCOMPARE(written.at(QStringLiteral("rqv5flash_station_info{version=\"%1\",station=%2}")
                                .arg(QStringLiteral(RQV5_VERSION), quoted(stationName()))),
                 1.0);
        QCOMPARE(promtool(QStringLiteral("metrics"), path), QString());
    }

    // Between updates the file follows the station at each tick: paused, the
    // cables' states. Each writing replaces the file whole: a scrape that
    // opened it before reads the earlier figures to their end.
    void replacedWholeAtEachTick() {
        VirtualStation s;
        s.addCable("/sim/cable1");
        QVERIFY(s.start(VirtualStation::portsConfig({"/sim/cable1"})));
        QVERIFY(s.runUntil(5000));
        const QString path = s.dir.filePath("rqv5flash.prom");
        auto metrics = std::make_unique<StationMetrics>(*s.station, path, 10);
        QTRY_VERIFY(readAll(path).contains("rqv5flash_station_cables{state=\"waiting\"} 1\n"));
        QFile scrape(path);
        QVERIFY(scrape.open(QIODevice::ReadOnly));
        s.station->setPaused(true);
        QTRY_VERIFY(readAll(path).contains("rqv5flash_station_paused 1\n"));
        const QByteArray before = scrape.readAll();
        QVERIFY(before.contains("rqv5flash_station_paused 0\n"));
        QVERIFY(before.endsWith("} 1\n"));
        QVERIFY(QFile::permissions(path).testFlag(QFile::ReadOther));
        // Gone with the station: a station stopped on purpose leaves no figures.
        metrics.reset();
        QVERIFY(!QFile::exists(path));
    }

    // A log that takes no record shows whether or not records are held: a
    // radio whose start record failed was not updated, and holds nothing.
    void logFailingWithNothingHeld() {
        VirtualStation s;
        VirtualCable& cable = s.addCable("/sim/cable1");
        cable.putOnAt(1000);
        auto full = fillableDisk(s.log);
        *full = true;
        StationConfig config = VirtualStation::portsConfig({"/sim/cable1"});
        config.logRetryMs = 60 * 60 * 1000;
        QVERIFY(s.start(config));
        StationMetrics metrics(*s.station, s.dir.filePath("rqv5flash.prom"), 60 * 60 * 1000);
        QVERIFY(s.runUntil(30000));
        QTRY_VERIFY(!s.station->logError().isEmpty());
        std::map<QString, double> now = samples(metrics.text());
        QCOMPARE(now.at("rqv5flash_station_log_failing"), 1.0);
        QCOMPARE(now.at("rqv5flash_station_log_held_records"), 0.0);
        *full = false;
        s.station->retryLog();
        now = samples(metrics.text());
        QCOMPARE(now.at("rqv5flash_station_log_failing"), 0.0);
    }

    // A file that cannot be written is said once, however often it is tried,
    // and again only after it was written in between.
    void failureSaidOnce() {
        VirtualStation s;
        s.addCable("/sim/cable1");
        QVERIFY(s.start(VirtualStation::portsConfig({"/sim/cable1"})));
        const QString dir = s.dir.filePath("metrics");
        StationMetrics metrics(*s.station, dir + "/rqv5flash.prom", 60 * 60 * 1000);
        QSignalSpy failed(&metrics, &StationMetrics::failed);
        QVERIFY(!metrics.write());
        QVERIFY(!metrics.write());
        QCOMPARE(failed.size(), 1);
        QVERIFY(failed.first().first().toString().contains(dir));
        QVERIFY(QDir().mkdir(dir));
        QVERIFY(metrics.write());
        QVERIFY(QFile::remove(dir + "/rqv5flash.prom") && QDir().rmdir(dir));
        QVERIFY(!metrics.write());
        QCOMPARE(failed.size(), 2);
    }

    // The alert rules shipped for a fleet of stations are rules promtool takes.
    void alertRulesRead() {
        QCOMPARE(promtool(QStringLiteral("rules"),
                          QStringLiteral(RQV5_SOURCE_DIR "/packaging/prometheus/rqv5flash-alerts.yml")),
                 QString());
    }
};

QTEST_GUILESS_MAIN(StationMetricsTest)
#include "tst_station_metrics.moc"
