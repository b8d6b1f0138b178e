// The station on the bus, measured against a bus of its own (dbus-daemon):
//  - 32 cables updating at once on simulated radios: how long a cable's
//    change takes to reach a view attached from another thread (p50, p99;
//    goal: p99 within 100 ms);
//  - the station's CPU with two views attached and with none: the program's
//    own station in a process of its own on simulated cables (the radio
//    simulator on pseudo-terminals), its CPU read from /proc over the same
//    updates, with two `rqv5flash station` views attached in processes of
//    their own and with none (goal: no more than 0.5 % of a core above none);
//  - an idle view's CPU: `rqv5flash station` attached in its own process to
//    a station where nothing happens (goal: at most 0.1 % of a core).
// Figures only; nothing passes or fails here.

#include "bus/remote_station.h"
#include "bus/station_bus.h"
#include "private_bus.h"
#include "pty_pair.h"
#include "pty_simulator.h"
#include "virtual_station.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace rqv5;
using namespace rqv5::test;

namespace {

// The CPU seconds process `pid` has used so far, user and system, from /proc.
double processCpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1.0;
    const QList<QByteArray> fields = stat.readAll().split(')').last().split(' ');
    return (fields.value(12).toDouble() + fields.value(13).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// Runs the event loop until `condition` holds, at most `ms`.
bool waitFor(const std::function<bool()>& condition, int ms) {
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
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

// 32 radios updated at once, `viewCount` views attached; the latencies of
// the first view.
bool run32(int viewCount, QList<double>* latencyMs) {
    PrivateBus privateBus;
    if (!privateBus.ok()) {
        std::fprintf(stderr, "bench_bus: dbus-daemon did not start\n");
        return false;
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
        return false;
    bus::StationBus published(*v.station, QStringLiteral("/tmp/updates.jsonl"));
    if (!published.publish(privateBus.connect()))
        return false;
    QObject::connect(v.station.get(), &Station::slotChanged, &published, [&](int index) {
        const int percent = v.station->view(index).percent;
        QMutexLocker lock(&latencies.mutex);
        latencies.seen.insert(qMakePair(index, percent), latencies.clock.nsecsElapsed() / 1000);
    });
    Views views;
    views.attach(privateBus, viewCount, latencyMs ? &latencies : nullptr);
    // Virtual time on in steps, every cable in turn, until every radio is done.
    for (std::int64_t ms = 0; ms <= 120000; ms += 100)
        for (const auto& cable : v.cables)
            cable->runUntil(ms);
    // What is still on its way to the view.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (latencyMs) {
        QMutexLocker lock(&latencies.mutex);
        *latencyMs = latencies.ms;
    }
    return true;
}

// An attached terminal view in its own process while nothing changes, its
// output piped or on a terminal (the live block): its CPU over `seconds`, from
// /proc.
double idleViewCpu(const QString& program, int seconds, bool onTerminal) {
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
    PtyPair terminal;
    if (onTerminal) {
        if (!terminal.ok() || !terminal.setWindowSize(24, 100))
            return -1;
        const QByteArray slave = QFile::encodeName(terminal.slave());
        view.setChildProcessModifier([slave] {
            const int fd = ::open(slave.constData(), O_RDWR | O_NOCTTY);
            if (fd >= 0)
                ::dup2(fd, STDOUT_FILENO);
        });
    } else {
        view.setStandardOutputFile(QProcess::nullDevice());
    }
    view.start(program, {QStringLiteral("station")});
    if (!view.waitForStarted())
        return -1;
    // Attached and settled first; what the terminal shows is read as a
    // terminal window would.
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        terminal.received();
    }
    const double before = processCpuSeconds(view.processId());
    wait.restart();
    while (wait.elapsed() < seconds * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        terminal.received();
    }
    const double used = processCpuSeconds(view.processId()) - before;
    view.kill();
    view.waitForFinished();
    return 100.0 * used / seconds;
}

// The program's station in a process of its own on `cables` simulated cables
// (paced as a real cable at 57600 baud), published on a bus of the bench's
// own, its JSON events read to know where each cable stands.
class StationProcess {
public:
    StationProcess(const PrivateBus& privateBus, int cables) {
        env_ = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "DISPLAY"})
            env_.remove(QLatin1String(name));
        env_.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), privateBus.address());
        QStringList arguments{QStringLiteral("station"), QStringLiteral("--bus"),
                              QStringLiteral("session"), QStringLiteral("--json"),
                              QStringLiteral("--log"),   dir_.filePath(QStringLiteral("updates.jsonl"))};
        for (int i = 0; i < cables; ++i) {
            cables_.push_back(std::make_unique<PtySimulator>(
                QStringList{QStringLiteral("--baud"), QStringLiteral("57600"), QStringLiteral("--frame-us"),
                            QStringLiteral("1000"), QStringLiteral("--cable-only")}));
            if (!cables_.back()->started())
                return;
            arguments << cables_.back()->device();
        }
        station_.setProcessEnvironment(env_);
        station_.setStandardErrorFile(QProcess::nullDevice());
        station_.start(QStringLiteral(RQV5_PROGRAM), arguments);
        started_ = station_.waitForStarted();
    }
    ~StationProcess() {
        for (QProcess* view : views_) {
            view->kill();
            view->waitForFinished();
            delete view;
        }
        station_.terminate();
        if (!station_.waitForFinished(30000))
            station_.kill();
    }
    StationProcess(const StationProcess&) = delete;
    StationProcess& operator=(const StationProcess&) = delete;

    bool started() const { return started_; }
    qint64 pid() const { return station_.processId(); }
    // Whether every cable's latest state is `state` ("waiting", "updated").
    bool allAre(const QString& state) {
        while (station_.canReadLine()) {
            const QJsonObject event = QJsonDocument::fromJson(station_.readLine()).object();
            if (event.value(QStringLiteral("event")).toString() == QLatin1String("state"))
                states_.insert(event.value(QStringLiteral("slot")).toString(),
                               event.value(QStringLiteral("state")).toString());
        }
        return states_.size() == qsizetype(cables_.size()) &&
               std::all_of(states_.cbegin(), states_.cend(),
                           [&state](const QString& s) { return s == state; });
    }
    void putOnAll() {
        for (const auto& cable : cables_)
            cable->putOn();
    }
    // A terminal view attached in a process of its own, its lines in a file.
    void attachView() {
        auto* view = new QProcess;
        view->setProcessEnvironment(env_);
        view->setStandardOutputFile(dir_.filePath(QStringLiteral("view%1.out").arg(views_.size())));
        view->setStandardErrorFile(QProcess::nullDevice());
        view->start(QStringLiteral(RQV5_PROGRAM), {QStringLiteral("station")});
        views_ << view;
    }
    // Every view has drawn the station's cables.
    bool viewsAttached() const {
        for (int i = 0; i < views_.size(); ++i) {
            QFile out(dir_.filePath(QStringLiteral("view%1.out").arg(i)));
            if (!out.open(QIODevice::ReadOnly) ||
                out.readAll().count("waiting for a radio") < qsizetype(cables_.size()))
                return false;
        }
        return true;
    }

private:
    QTemporaryDir dir_;
    QProcessEnvironment env_;
    std::vector<std::unique_ptr<PtySimulator>> cables_;
    QProcess station_;
    QList<QProcess*> views_;
    QHash<QString, QString> states_;
    bool started_ = false;
};

// The station process's CPU, in % of a core, while `cables` radios put on at
// once are updated, with `views` terminal views attached; -1 if it could not
// be measured. `seconds` is how long the updates took.
double stationCpuPercent(int cables, int views, double* seconds) {
    PrivateBus privateBus;
    if (!privateBus.ok())
        return -1;
    StationProcess station(privateBus, cables);
    if (!station.started() || !waitFor([&] { return station.allAre(QStringLiteral("waiting")); }, 60000))
        return -1;
    for (int i = 0; i < views; ++i)
        station.attachView();
    if (!waitFor([&] { return station.viewsAttached(); }, 60000))
        return -1;
    const double before = processCpuSeconds(station.pid());
    QElapsedTimer wall;
    wall.start();
    station.putOnAll();
    if (!waitFor([&] { return station.allAre(QStringLiteral("updated")); }, 600000))
        return -1;
    const double used = processCpuSeconds(station.pid()) - before;
    *seconds = double(wall.elapsed()) / 1000.0;
    return 100.0 * used / *seconds;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::printf("bus: 32 radios updated at once on simulated cables, a view on another thread\n");
    QList<double> latency;
    run32(2, &latency);
    std::printf("  changes told        %lld\n", static_cast<long long>(latency.size()));
    std::printf("  latency p50         %8.1f ms\n", percentile(latency, 0.50));
    std::printf("  latency p99         %8.1f ms (goal: at most 100 ms)\n", percentile(latency, 0.99));

    constexpr int Cables = 4;
    constexpr int Rounds = 3;
    std::printf("bus: the station program on %d simulated cables at 57600 baud, %d radios updated at once,\n"
                "     with no view and with two attached, in turn, %d times each\n",
                Cables, Cables, Rounds);
    QList<double> none;
    QList<double> two;
    for (int round = 0; round < Rounds; ++round) {
        for (const int views : {0, 2}) {
            double seconds = 0;
            const double percent = stationCpuPercent(Cables, views, &seconds);
            std::printf("  station CPU         %8.3f %% of a core, %d views (%.1f s of updates)\n", percent,
                        views, seconds);
            std::fflush(stdout);
            if (percent >= 0)
                (views == 0 ? none : two) << percent;
        }
    }
    if (!none.isEmpty() && !two.isEmpty()) {
        const double withNone = percentile(none, 0.5);
        const double withTwo = percentile(two, 0.5);
        std::printf("  station CPU median  %8.3f %% of a core with no view, %8.3f %% with two\n", withNone,
                    withTwo);
        std::printf("  two views cost      %8.3f %% of a core (goal: at most 0.5 %%)\n", withTwo - withNone);
    } else {
        std::printf("  two views cost      not measured: the station or a view did not run\n");
    }

    const QString program = QStringLiteral(RQV5_PROGRAM);
    // /proc counts in ticks of 10 ms: 0.05 % of a core over 20 s.
    const int seconds = 20;
    std::printf("  idle attached view  %8.3f %% of a core over %d s, piped (goal: at most 0.1 %%)\n",
                idleViewCpu(program, seconds, false), seconds);
    std::printf("  idle attached view  %8.3f %% of a core over %d s, live block on a terminal (goal: at most "
                "0.1 %%)\n",
                idleViewCpu(program, seconds, true), seconds);
    return 0;
}
