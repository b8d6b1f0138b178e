// The station core in this process against simulated radios on pseudo-terminals
// (the simulator program, one per cable). Prints figures; asserts nothing.
//
//   start        from a radio put on (the simulator's "radio N on") to its
//                update's start (the slot turns to "updating"), default probe
//                timing, cables paced like a real line (57600 baud, 1 ms frames);
//                the radios carry a short image, since only the start counts
//   parallel     eight radios put on together: each radio's update time (its
//                RadioResult seconds) over one radio's alone, full image, paced
//   idle         CPU time of this process (every slot's thread and the main one)
//                while the station watches 16 cables with no radio on them, as a
//                share of one core
//   soak         many seatings in one station run, unpaced, short probe timing:
//                resident set after the first 10 seatings and at the end; open
//                descriptors before the first seating and after the last
//   goals        start: median at most 1.0 s, worst at most 1.5 s; parallel: at
//                most 1.02; idle: under 1 %; soak: rss growth under 2048 KB,
//                descriptors constant, every update "Completed."
//
//   bench_station [--parts start,parallel,idle,soak] [--seatings 12] [--idle-s 20]
//                 [--soak 200] [--frame-us 1000]
#include "bench/process_usage.h"
#include "firmware.h"
#include "station_rig.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <vector>

using namespace rqv5;
using namespace rqv5::bench;
using rqv5::test::PtySimulator;

namespace {

constexpr int UpdateMs = 180000;

// Runs the event loop for `ms` without spinning.
void pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFor(const std::function<bool()>& condition, int ms = UpdateMs) {
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        pause(10);
    return condition();
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The built-in firmware cut to its first 1 KB chunk with data: an update of a
// few seconds at 57600 baud, with every step of a full one.
MemoryImage shortImage() {
    MemoryImage image = test::embeddedImage();
    int firstRow = -1;
    for (int row = MemoryImage::FirstRow; row <= MemoryImage::LastRow; ++row) {
        if (!image.RowHasData(row))
            continue;
        if (firstRow < 0)
            firstRow = row & ~0x3F; // 64 rows of 16 bytes make a chunk
        if (row >= firstRow + 64)
            image.RowHasData(row) = MemoryImage::False;
    }
    return image;
}

// A station on its own cables (simulators started with no radio on them).
struct StationRun : rqv5::test::SimulatedStation {
    bool start(const MemoryImage& image, int count, const SlotTiming& timing,
               const QStringList& cableOptions) {
        StationConfig config;
        config.timing = timing;
        config.image = imageIdentity(image, QStringLiteral("bench"));
        if (!startCables(count, config, cableOptions))
            return false;
        station = std::make_unique<Station>(image, config, log);
        station->start();
        return waitFor([this] { return allWaiting(); }, 20000);
    }

    bool allWaiting() const {
        const auto& list = station->slotList();
        return std::all_of(list.begin(), list.end(),
                           [](const SlotStatus& s) { return s.state == SlotState::Waiting; });
    }
    bool waitWaiting(int i) {
        return waitFor([this, i] { return slot(i).state == SlotState::Waiting; }, 20000);
    }
};

QStringList pacedCable(const QString& frameUs) {
    return {QStringLiteral("--baud"), QStringLiteral("57600"), QStringLiteral("--frame-us"), frameUs};
}

SlotTiming quickTiming() {
    SlotTiming t;
    t.probePeriodMs = 100;
    t.confirmAfterMs = 50;
    t.rearmAfterMs = 200;
    t.unpluggedRetryMs = 200;
    return t;
}

// 1. From a radio put on to its update's start, over `seatings` seatings taken
// in turn on three cables (one cable's radio waits out its rearm time while the
// next cable is seated). A random wait before each put-on lands it anywhere in
// the probe period.
bool benchStart(int seatings, const QString& frameUs) {
    std::printf("start: radio put on -> update started, default probe timing, paced 57600 baud\n");
    constexpr int Count = 3;
    const MemoryImage image = shortImage();
    std::vector<double> started(Count, 0); // outlives the station, which fills it
    StationRun run;
    if (!run.start(image, Count, SlotTiming{}, pacedCable(frameUs))) {
        std::fprintf(stderr, "bench_station: the cables did not start\n");
        return false;
    }
    QObject::connect(run.station.get(), &Station::slotChanged, [&](int i) {
        if (run.slot(i).state == SlotState::Updating && started[std::size_t(i)] == 0)
            started[std::size_t(i)] = wallSeconds();
    });
    std::vector<double> delays;
    int completed = 0;
    for (int n = 0; n < seatings; ++n) {
        const int i = n % Count;
        if (!run.waitWaiting(i))
            break;
        pause(int(QRandomGenerator::global()->bounded(500)));
        const int before = run.updates(i);
        started[std::size_t(i)] = 0;
        run.cables[std::size_t(i)]->putOn();
        const double on = wallSeconds();
        if (!waitFor([&] { return run.updates(i) > before; }))
            break;
        delays.push_back(started[std::size_t(i)] - on);
        completed += run.slot(i).last->outcome.passed();
        run.cables[std::size_t(i)]->takeOff();
    }
    const double worst = delays.empty() ? 0 : *std::max_element(delays.begin(), delays.end());
    std::printf("  seatings            %zu of %d, %d completed\n", delays.size(), seatings, completed);
    std::printf("  start median        %8.3f s (goal: at most 1.0 s)\n", median(delays));
    std::printf("  start worst         %8.3f s (goal: at most 1.5 s)\n", worst);
    return int(delays.size()) == seatings && completed == seatings;
}

// 2. One radio's update alone, then eight put on together, on a station of
// eight paced cables.
bool benchParallel(const QString& frameUs) {
    constexpr int Count = 8;
    std::printf("parallel: %d radios updated at once, full image, paced 57600 baud\n", Count);
    StationRun run;
    if (!run.start(test::embeddedImage(), Count, SlotTiming{}, pacedCable(frameUs))) {
        std::fprintf(stderr, "bench_station: the cables did not start\n");
        return false;
    }
    run.cables[0]->putOn();
    if (!waitFor([&] { return run.updates(0) == 1; }))
        return false;
    const RadioResult alone = *run.slot(0).last;
    run.cables[0]->takeOff();
    if (!run.waitWaiting(0))
        return false;

    for (auto& cable : run.cables)
        cable->putOn();
    if (!waitFor([&] {
            for (int i = 0; i < Count; ++i)
                if (run.updates(i) < (i == 0 ? 2 : 1))
                    return false;
            return true;
        }))
        return false;
    bool allPassed = alone.outcome.passed();
    std::vector<double> ratios;
    for (int i = 0; i < Count; ++i) {
        const RadioResult& r = *run.slot(i).last;
        allPassed = allPassed && r.outcome.passed();
        ratios.push_back(r.seconds / alone.seconds);
    }
    std::printf("  one radio alone     %8.3f s, %s\n", alone.seconds, qPrintable(alone.outcome.text));
    std::printf("  each of %d           ", Count);
    for (double ratio : ratios)
        std::printf(" %.4f", ratio);
    std::printf("\n");
    std::printf("  worst / alone       %8.4f (goal: at most 1.02)%s\n",
                *std::max_element(ratios.begin(), ratios.end()), allPassed ? "" : "  NOT ALL COMPLETED");
    return allPassed;
}

// 3. The idle station's CPU: 16 cables, nothing put on.
bool benchIdle(int seconds) {
    constexpr int Count = 16;
    std::printf("idle: a station watching %d empty cables for %d s\n", Count, seconds);
    StationRun run;
    if (!run.start(test::embeddedImage(), Count, SlotTiming{}, {})) {
        std::fprintf(stderr, "bench_station: the cables did not start\n");
        return false;
    }
    pause(1000);
    const double cpu0 = cpuSeconds(), wall0 = wallSeconds();
    pause(seconds * 1000);
    const double cpu = cpuSeconds() - cpu0, wall = wallSeconds() - wall0;
    std::printf("  CPU                 %8.3f s in %.1f s = %.3f %% of one core (goal: under 1 %%)\n", cpu,
                wall, 100.0 * cpu / wall);
    return run.allWaiting();
}

// 4. `seatings` seatings in one station run, taken on four unpaced cables at
// once: each cable's radio is put on once its slot waits, and taken off once
// its update has ended.
bool benchSoak(int seatings) {
    constexpr int Count = 4;
    std::printf("soak: %d seatings in one station run, %d unpaced cables, rearm %d ms\n", seatings, Count,
                quickTiming().rearmAfterMs);
    StationRun run;
    if (!run.start(test::embeddedImage(), Count, quickTiming(), {})) {
        std::fprintf(stderr, "bench_station: the cables did not start\n");
        return false;
    }
    const int fdsBefore = openDescriptors();
    const long rssBefore = residentKb();
    const double wall0 = wallSeconds();
    std::vector<bool> on(Count, false);
    std::vector<int> updatesSeen(Count, 0);
    int seated = 0, ended = 0;
    long rssAfter10 = 0;
    const bool done = waitFor(
        [&] {
            for (int i = 0; i < Count; ++i) {
                const std::size_t k = std::size_t(i);
                if (on[k] && run.updates(i) > updatesSeen[k]) {
                    updatesSeen[k] = run.updates(i);
                    run.cables[k]->takeOff();
                    on[k] = false;
                    if (++ended == 10)
                        rssAfter10 = residentKb();
                } else if (!on[k] && seated < seatings && run.slot(i).state == SlotState::Waiting) {
                    run.cables[k]->putOn();
                    on[k] = true;
                    ++seated;
                }
            }
            return ended == seatings;
        },
        600000);
    const double wall = wallSeconds() - wall0;
    waitFor([&] { return run.allWaiting(); }, 20000);
    const int fdsAfter = openDescriptors();
    const long rssAfter = residentKb();
    const StationTotals& totals = run.station->totals();
    std::printf("  seatings            %d ended in %.1f s, %d completed, %d failed\n", ended, wall,
                totals.passed, totals.failed);
    std::printf("  rss                 before %ld KB, after 10 seatings %ld KB, after %d %ld KB\n", rssBefore,
                rssAfter10, ended, rssAfter);
    std::printf("  rss growth          %+8ld KB (goal: under 2048 KB)\n", rssAfter - rssAfter10);
    std::printf("  descriptors         %d before, %d after (goal: constant)\n", fdsBefore, fdsAfter);
    return done && totals.passed == seatings;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({
        {QStringLiteral("parts"), QStringLiteral("Which figures, in turn."), QStringLiteral("list"),
         QStringLiteral("start,parallel,idle,soak")},
        {QStringLiteral("seatings"), QStringLiteral("Seatings for the start time."), QStringLiteral("n"),
         QStringLiteral("12")},
        {QStringLiteral("idle-s"), QStringLiteral("Seconds of the idle station."), QStringLiteral("s"),
         QStringLiteral("20")},
        {QStringLiteral("soak"), QStringLiteral("Seatings of the soak."), QStringLiteral("n"),
         QStringLiteral("200")},
        {QStringLiteral("frame-us"), QStringLiteral("The adapter frame."), QStringLiteral("us"),
         QStringLiteral("1000")},
    });
    parser.addHelpOption();
    parser.process(app);
    const QString frameUs = parser.value(QStringLiteral("frame-us"));
    const QStringList parts = parser.value(QStringLiteral("parts")).split(QLatin1Char(','));

    bool ok = true;
    const double wall0 = wallSeconds();
    if (parts.contains(QStringLiteral("start")))
        ok = benchStart(parser.value(QStringLiteral("seatings")).toInt(), frameUs) && ok;
    if (parts.contains(QStringLiteral("parallel")))
        ok = benchParallel(frameUs) && ok;
    if (parts.contains(QStringLiteral("idle")))
        ok = benchIdle(parser.value(QStringLiteral("idle-s")).toInt()) && ok;
    if (parts.contains(QStringLiteral("soak")))
        ok = benchSoak(parser.value(QStringLiteral("soak")).toInt()) && ok;
    std::printf("station bench: %.0f s\n", wallSeconds() - wall0);
    return ok ? 0 : 1;
}
