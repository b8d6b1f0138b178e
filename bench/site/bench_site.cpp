// The site's live view with 100 benches of 8 cables, against a real server in
// a throwaway cluster (scripts/pg-cluster, fsync on as a real server runs).
// Two cores cannot run 100 stations, so each bench is its shipper's own writer
// of the bench's state (site::BenchPublisher, as `rqv5flash ship` runs it) fed
// by a station of the benchmark's own whose 8 cables all update, each moving
// on four times a second. The view is `rqv5flash site --json`, a process of its
// own. Printed:
// - latency: from a cable's change on a bench to the view's line showing it or
//   a later state of that cable (median, p99, worst; goal p99 under 2 s);
// - the shippers' writes a second per bench (goal: at most 1, the rest
//   gathered);
// - the view's CPU (share of one core) and resident memory with 100 benches.
#include "bus/station_feed.h"
#include "db/migrations.h"
#include "db/pg_connection.h"
#include "bench_cluster.h"
#include "process_usage.h"
#include "site/bench_publisher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

using namespace rqv5;

namespace {

constexpr int Benches = 100;
constexpr int Cables = 8;
constexpr int TickMs = 250;
constexpr int WarmMs = 15000;
constexpr int MeasureMs = 60000;


// A bench's station as its shipper sees it on the bus: 8 cables updating,
// each a percent further every tick, the percent (0..99, round and round)
// telling which change a view shows.
class BusyStation : public bus::StationFeed {
public:
    explicit BusyStation(int bench) {
        station_.version = QStringLiteral("5.0.0");
        station_.imageLabel = bench % 10 == 3 ? QStringLiteral("V5.1") : QStringLiteral("V5.2");
        station_.imageCrc32 = QStringLiteral("a78b0327");
        for (int i = 0; i < Cables; ++i) {
            bus::CableSnapshot c;
            c.index = i;
            c.name = QStringLiteral("/dev/serial/by-path/pci-0000:00:14.0-usb-0:1.%1:1.0-port0").arg(i + 1);
            c.shortName = QStringLiteral("USB 1.%1").arg(i + 1);
            c.look = CableLook::Updating;
            c.viewState = CableState::Updating;
            c.state = SlotState::Updating;
            c.step = UpdateStep::Write;
            c.percent = (bench * 7 + i * 13) % 100;
            cables_.append(c);
        }
    }
    bool isAttached() const override { return true; }
    const bus::StationSnapshot& station() const override { return station_; }
    const QList<bus::CableSnapshot>& cables() const override { return cables_; }
    CableView cableView(int) const override { return {}; }
    qint64 countedMs() const override { return 0; }
    void setPaused(bool, Answer) override {}
    void swapImage(int, const QString&, Answer) override {}
    // One cable a percent further; returns the new percent.
    int advance(int cable) {
        cables_[cable].percent = (cables_[cable].percent + 1) % 100;
        emit cableChanged(cable);
        return cables_[cable].percent;
    }

private:
    bus::StationSnapshot station_;
    QList<bus::CableSnapshot> cables_;
};

// A cable's changes not yet shown: (percent, when).
struct Pending {
    std::deque<std::pair<int, qint64>> changes;
};

// CPU seconds and resident KB of another process, from /proc.
double cpuOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

long residentOf(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').constFirst().toLong();
    return -1;
}

double percentile(std::vector<qint64> v, double p) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return double(v[std::min(v.size() - 1, std::size_t(p * double(v.size())))]);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    bench::Cluster cluster;
    cluster.options = QStringLiteral("-c max_connections=300");
    if (!cluster.start()) {
        std::printf("no PostgreSQL cluster could be made\n");
        return 1;
    }
    {
        db::PgConnection c;
        QString error;
        if (!c.open(cluster.conninfo, error) || !db::migrate(c, error)) {
            std::printf("%s\n", qPrintable(error));
            return 1;
        }
    }
    std::printf("site: %d benches of %d cables, every cable updating and changing every %d ms\n", Benches, Cables,
                TickMs);
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<BusyStation>> stations;
    std::vector<std::unique_ptr<site::BenchPublisher>> publishers;
    QHash<QString, int> benchOf;
    std::vector<Pending> pending(Benches * Cables);
    for (int b = 0; b < Benches; ++b) {
        const QString name = QStringLiteral("bench-%1").arg(b, 3, 10, QLatin1Char('0'));
        benchOf.insert(name, b);
        stations.push_back(std::make_unique<BusyStation>(b));
        publishers.push_back(std::make_unique<site::BenchPublisher>(
            cluster.conninfo, name, QList<const bus::StationFeed*>{stations.back().get()},
            [](const QString& s) { std::printf("  %s\n", qPrintable(s)); }));
        publishers.back()->start();
    }
    bool measuring = false;
    // Each bench's cables move on in turn, the benches spread over the tick.
    QTimer tick;
    tick.setInterval(TickMs / 10);
    int turn = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        for (int b = turn % 10; b < Benches; b += 10)
            for (int c = 0; c < Cables; ++c) {
                const int percent = stations[std::size_t(b)]->advance(c);
                std::deque<std::pair<int, qint64>>& p = pending[std::size_t(b * Cables + c)].changes;
                p.emplace_back(percent, now);
                if (p.size() > 60)
                    p.pop_front();
            }
        ++turn;
    });
    tick.start();

    QProcess view;
    std::vector<qint64> latencies;
    QByteArray buffered;
    QObject::connect(&view, &QProcess::readyReadStandardOutput, [&] {
        buffered += view.readAllStandardOutput();
        const qint64 now = clock.elapsed();
        qsizetype end;
        while ((end = buffered.indexOf('\n')) >= 0) {
            const QJsonObject bench = QJsonDocument::fromJson(buffered.left(end)).object();
            buffered.remove(0, end + 1);
            const int b = benchOf.value(bench.value("station").toString(), -1);
            if (b < 0)
                continue;
            const QJsonArray cables = bench.value("cables").toArray();
            for (int c = 0; c < cables.size() && c < Cables; ++c) {
                const int shown = cables[c].toObject().value("percent").toInt();
                std::deque<std::pair<int, qint64>>& p = pending[std::size_t(b * Cables + c)].changes;
                // Every change up to the one shown is on the screen now.
                const auto it = std::find_if(p.begin(), p.end(), [&](const auto& x) { return x.first == shown; });
                if (it == p.end())
                    continue;
                for (auto k = p.begin(); k != std::next(it); ++k)
                    if (measuring)
                        latencies.push_back(now - k->second);
                p.erase(p.begin(), std::next(it));
            }
        }
    });
    view.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    view.start(QStringLiteral(RQV5_PROGRAM), {"site", "--json", "--database", cluster.conninfo});

    double cpuStart = 0;
    qint64 writesStart = 0;
    long rssMax = 0;
    QTimer sample;
    sample.setInterval(1000);
    QObject::connect(&sample, &QTimer::timeout, [&] {
        if (measuring)
            rssMax = std::max(rssMax, residentOf(view.processId()));
    });
    sample.start();
    const auto writes = [&] {
        qint64 n = 0;
        for (const auto& p : publishers)
            n += p->state().writes;
        return n;
    };
    QTimer::singleShot(WarmMs, [&] {
        measuring = true;
        cpuStart = cpuOf(view.processId());
        writesStart = writes();
    });
    QTimer::singleShot(WarmMs + MeasureMs, [&] {
        const double cpu = cpuOf(view.processId()) - cpuStart;
        const double perBench = double(writes() - writesStart) / Benches / (MeasureMs / 1000.0);
        std::printf("latency, a cable's change to the view's line (%zu changes over %d s): median %.0f ms, "
                    "p99 %.0f ms, worst %.0f ms (goal: p99 under 2000 ms)\n",
                    latencies.size(), MeasureMs / 1000, percentile(latencies, 0.5), percentile(latencies, 0.99),
                    percentile(latencies, 1.0));
        std::printf("the shippers' writes: %.2f a second per bench (goal: at most 1)\n", perBench);
        std::printf("the view (rqv5flash site --json): CPU %.1f%% of one core, resident memory %ld KB at most\n",
                    100.0 * cpu / (MeasureMs / 1000.0), rssMax);
        std::printf("this process (100 writers): %ld KB resident\n", bench::residentKb());
        view.terminate();
        view.waitForFinished(10000);
        QCoreApplication::quit();
    });
    return app.exec();
}
