// The station on the bus, measured against a bus of its own (dbus-daemon):
//  - 32 cables updating at once on simulated radios: how long a cable's
//    change takes to reach a view attached from another thread (p50, p99;
//    goal: p99 within 100 ms);
//  - the station's thread's CPU while it runs with two views attached and
//    with none (goal: no more than 0.5 % of a core above none);
//  - an idle view's CPU: `rqv5flash station` attached in its own process to
//    a station where nothing happens (goal: at most 0.1 % of a core).
// Figures only; nothing passes or fails here.

#include "bus/remote_station.h"
#include "bus/station_bus.h"
#include "private_bus.h"
#include "virtual_station.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

using namespace rqv5;
using namespace rqv5::test;

namespace {

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double percentile(QList<double> values, double p) {
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size()))));
}

// When each (cable, percent) was first seen by the station, and how long it
// took the view to be told it.
struct Latencies {
    QMutex mutex;
    QElapsedTimer clock;
    QHash<QPair<int, int>, qint64> seen;
    QList<double> ms;
};

// Views on threads of their own, each with its own connection.
struct Views {
    QList<QThread*> threads;
    QList<bus::RemoteStation*> views;

    void attach(PrivateBus& privateBus, int count, Latencies* latencies) {
        for (int i = 0; i < count; ++i) {
            auto* thread = new QThread;
            thread->start();
            auto* view = new bus::RemoteStation(privateBus.connect());
            view->moveToThread(thread);
            if (latencies && i == 0)
                QObject::connect(view, &bus::RemoteStation::cableChanged, view, [view, latencies](int index) {
                    const int percent = view->cables().at(index).percent;
                    QMutexLocker lock(&latencies->mutex);
                    const auto key = qMakePair(index, percent);
                    if (const auto it = latencies->seen.find(key);
                        it != latencies->seen.end() && it.value() >= 0) {
                        latencies->ms << double(latencies->clock.nsecsElapsed() / 1000 - it.value()) / 1000.0;
                        it.value() = -1;
                    }
                });
            threads << thread;
            views << view;
        }
    }
    ~Views() {
        for (int i = 0; i < views.size(); ++i) {
            QMetaObject::invokeMethod(views[i], &QObject::deleteLater);
            threads[i]->quit();
            threads[i]->wait();
            delete threads[i];
        }
    }
};

// 32 radios updated at once, `views` attached; returns the station thread's CPU seconds.
double run32(int viewCount, QList<double>* latencyMs) {
    PrivateBus privateBus;
    if (!privateBus.ok()) {
        std::fprintf(stderr, "bench_bus: dbus-daemon did not start\n");
        return -1;
    }
    VirtualStation v;
    QStringList ports;
    for (int i = 0; i < 32; ++i)
        ports << v.addCable(QStringLiteral("/dev/ttyUSB%1").arg(i)).socket;
    for (const auto& cable : v.cables)
        cable->putOnAt(1000);
    Latencies latencies;
    latencies.clock.start();
    if (!v.start(VirtualStation::portsConfig(ports)))
        return -1;
    bus::StationBus published(*v.station, QStringLiteral("/tmp/updates.jsonl"));
    if (!published.publish(privateBus.connect()))
        return -1;
    QObject::connect(v.station.get(), &Station::slotChanged, &published, [&](int index) {
        const int percent = v.station->view(index).percent;
        QMutexLocker lock(&latencies.mutex);
        latencies.seen.insert(qMakePair(index, percent), latencies.clock.nsecsElapsed() / 1000);
    });
    Views views;
    views.attach(privateBus, viewCount, latencyMs ? &latencies : nullptr);
    const double cpu = threadCpuSeconds();
    // Virtual time on in steps, every cable in turn, until every radio is done.
    for (std::int64_t ms = 0; ms <= 120000; ms += 100)
        for (const auto& cable : v.cables)
            cable->runUntil(ms);
    const double used = threadCpuSeconds() - cpu;
    // What is still on its way to the view.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (latencyMs) {
        QMutexLocker lock(&latencies.mutex);
        *latencyMs = latencies.ms;
    }
    return used;
}

// An attached terminal view in its own process while nothing changes: its CPU
// over `seconds`, from /proc.
double idleViewCpu(const QString& program, int seconds) {
    PrivateBus privateBus;
    VirtualStation v;
    v.addCable(QStringLiteral("/dev/ttyUSB0"));
    if (!privateBus.ok() || !v.start(VirtualStation::portsConfig({QStringLiteral("/dev/ttyUSB0")})))
        return -1;
    bus::StationBus published(*v.station, QStringLiteral("/tmp/updates.jsonl"));
    if (!published.publish(privateBus.connect()))
        return -1;
    QProcess view;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), privateBus.address());
    view.setProcessEnvironment(env);
    view.setStandardOutputFile(QProcess::nullDevice());
    view.start(program, {QStringLiteral("station")});
    if (!view.waitForStarted())
        return -1;
    const auto ticks = [&view] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(view.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return -1.0;
        const QList<QByteArray> fields = stat.readAll().split(')').last().split(' ');
        return (fields.value(12).toDouble() + fields.value(13).toDouble()) / double(sysconf(_SC_CLK_TCK));
    };
    // Attached and settled first.
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double before = ticks();
    wait.restart();
    while (wait.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double used = ticks() - before;
    view.kill();
    view.waitForFinished();
    return 100.0 * used / seconds;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::printf("bus: 32 radios updated at once on simulated cables, a view on another thread\n");
    QList<double> latency;
    const double withTwo = run32(2, &latency);
    std::printf("  changes told        %lld\n", static_cast<long long>(latency.size()));
    std::printf("  latency p50         %8.1f ms\n", percentile(latency, 0.50));
    std::printf("  latency p99         %8.1f ms (goal: at most 100 ms)\n", percentile(latency, 0.99));
    const double withNone = run32(0, nullptr);
    std::printf("  station thread CPU  %8.3f s with two views, %8.3f s with none, the same virtual work\n",
                withTwo, withNone);
    const QString program = QStringLiteral(RQV5_PROGRAM);
    const int seconds = 10;
    std::printf("  idle attached view  %8.3f %% of a core over %d s (goal: at most 0.1 %%)\n",
                idleViewCpu(program, seconds), seconds);
    return 0;
}
