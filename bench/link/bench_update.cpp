// Full updates against the simulated radio program, paced like a real line:
// 57600 baud 8N1 (5760 bytes per second), handed over in 1 ms frames as a USB
// serial adapter does. Prints figures; asserts nothing.
//
//   floor       a minimal event-driven client (floor_client.h) with the same wire
//               traffic: what any program could reach on this line
//   limit       every byte the radio sends (echo and replies) at the line rate:
//               no update can be faster
//   window      the window's own Start, as the user presses it: over the floor
//   turnaround  (limit + the radio's idle time waiting for the program) / limit:
//               how long the program keeps the line waiting
//   adapter     the same update behind a model of a USB adapter that passes bytes
//               on in 62-byte packets or when its latency timer expires: 16 ms,
//               the usual default, and 1 ms, what the low-latency request gives
//
//   bench_update [frame-us] [--floor-out FILE]   (FILE receives the floor in seconds)
#include "bench_common.h"
#include "floor_client.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPushButton>
#include <cstdio>

using namespace rqv5;

namespace {

using Summary = QMap<QByteArray, QByteArray>;

QStringList simOptions(const QString& frameUs, const QString& latencyMs = {}) {
    QStringList options{QStringLiteral("--baud"), QStringLiteral("57600"), QStringLiteral("--frame-us"),
                        frameUs};
    if (!latencyMs.isEmpty())
        options << QStringLiteral("--latency-ms") << latencyMs;
    return options;
}

double seconds(const Summary& summary, const char* key) {
    return summary.value(key).toDouble() / 1000.0;
}

struct WindowRun {
    bool started = false;
    QStringList messages;
    double wall = 0;
    double cpu = 0;
    Summary summary;
};

WindowRun windowUpdate(const QStringList& options) {
    WindowRun run;
    test::PtySimulator radio(options);
    if (!(run.started = radio.started()))
        return run;
    auto window = bench::programOn(radio.device(), run.messages);
    const double cpu0 = bench::cpuSeconds(), wall0 = bench::wallSeconds();
    window->cmdStart->click();
    run.cpu = bench::cpuSeconds() - cpu0;
    run.wall = bench::wallSeconds() - wall0;
    run.summary = radio.stop();
    return run;
}

struct FloorRun {
    bool started = false;
    bench::FloorRun run;
    Summary summary;
};

FloorRun floorUpdate(const QStringList& options) {
    FloorRun floor;
    test::PtySimulator radio(options);
    if (!(floor.started = radio.started()))
        return floor;
    floor.run = bench::FloorClient(radio.device()).run();
    floor.summary = radio.stop();
    return floor;
}

} // namespace

int main(int argc, char* argv[]) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("frame-us"), QStringLiteral("adapter frame (1000)"));
    parser.addOption({QStringLiteral("floor-out"), QStringLiteral("Write the floor's wall time here."),
                      QStringLiteral("file")});
    parser.process(app);
    const QString frameUs = parser.positionalArguments().value(0, QStringLiteral("1000"));

    // The floor, once before and once after the window: on a shared machine the
    // load changes, and the floor is the better of the two.
    FloorRun floors[2] = {floorUpdate(simOptions(frameUs)), {}};
    if (!floors[0].started) {
        std::fprintf(stderr, "bench_update: the simulator did not start\n");
        return 1;
    }

    // The window.
    const WindowRun window = windowUpdate(simOptions(frameUs));
    if (!window.started) {
        std::fprintf(stderr, "bench_update: the simulator did not start\n");
        return 1;
    }
    const double limit = seconds(window.summary, "line_ms");
    const double idle = seconds(window.summary, "idle_ms");
    std::printf("window: full update at 57600 baud, %s us frames: %s\n", qPrintable(frameUs),
                qPrintable(window.messages.join(QStringLiteral(" | "))));
    std::printf("  radio sent %s bytes, received %s; %s PG packets, bad check bytes %s\n",
                window.summary.value("bytes_sent").constData(),
                window.summary.value("bytes_received").constData(), window.summary.value("pg").constData(),
                window.summary.value("bad_check_bytes").constData());
    std::printf("  wall            %8.3f s\n", window.wall);
    std::printf("  line-rate limit %8.3f s\n", limit);
    std::printf("  wall / limit    %8.4f   (goal: at most 1.01)\n", window.wall / limit);
    std::printf("  turnaround      %8.4f   (goal: at most 1.005; radio idle %.1f ms)\n",
                (limit + idle) / limit, idle * 1000);
    std::printf(
        "  the radio waited for the program %s times: median %s ms, 90 %% within %s ms, longest %s ms\n",
        window.summary.value("idle_waits").constData(), window.summary.value("idle_p50_ms").constData(),
        window.summary.value("idle_p90_ms").constData(), window.summary.value("idle_max_ms").constData());
    std::printf("  program CPU     %8.3f s = %.2f %% of the wall time (goal: at most 2 %%)\n", window.cpu,
                100.0 * window.cpu / window.wall);

    floors[1] = floorUpdate(simOptions(frameUs));
    const FloorRun& floor = floors[1].started && floors[1].run.outcome == QStringLiteral("Completed.") &&
                                    floors[1].run.wall < floors[0].run.wall
                                ? floors[1]
                                : floors[0];
    const double floorLimit = seconds(floor.summary, "line_ms");
    const double floorIdle = seconds(floor.summary, "idle_ms");
    std::printf("floor: minimal event-driven client (no window, no Link), same traffic: %s\n",
                qPrintable(floor.run.outcome));
    std::printf("  radio sent %s bytes; %d packets\n", floor.summary.value("bytes_sent").constData(),
                floor.run.packets);
    std::printf("  wall            %8.3f s   (the better of %.3f s before the window and %.3f s after)\n",
                floor.run.wall, floors[0].run.wall, floors[1].run.wall);
    std::printf("  line-rate limit %8.3f s   (bytes the radio sent / 5760 bytes per second)\n", floorLimit);
    std::printf("  floor / limit   %8.4f\n", floor.run.wall / floorLimit);
    std::printf("  turnaround      %8.4f   (radio idle %.1f ms)\n", (floorLimit + floorIdle) / floorLimit,
                floorIdle * 1000);
    std::printf("  window / floor  %8.4f   (goal: at most 1.005)\n", window.wall / floor.run.wall);
    if (parser.isSet(QStringLiteral("floor-out"))) {
        QFile out(parser.value(QStringLiteral("floor-out")));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(QByteArray::number(floor.run.wall, 'f', 6) + '\n');
    }

    // Behind a USB adapter's latency timer.
    std::printf("window behind the USB adapter model (62-byte packets, latency timer), %s us frames:\n",
                qPrintable(frameUs));
    double adapterWall[2] = {0, 0};
    const char* latencies[2] = {"16", "1"};
    bool completed = window.messages == QStringList{QStringLiteral("Completed.")};
    for (int i = 0; i < 2; ++i) {
        const WindowRun run = windowUpdate(simOptions(frameUs, QString::fromLatin1(latencies[i])));
        const double runLimit = seconds(run.summary, "line_ms");
        adapterWall[i] = run.wall;
        completed = completed && run.messages == QStringList{QStringLiteral("Completed.")};
        std::printf("  latency %2s ms   wall %8.3f s   limit %8.3f s   wall / limit %7.4f   %s\n",
                    latencies[i], run.wall, runLimit, runLimit > 0 ? run.wall / runLimit : 0.0,
                    qPrintable(run.messages.join(QStringLiteral(" | "))));
    }
    std::printf("  low latency (1 ms) saves %.3f s, %.1f %% of the update at 16 ms\n",
                adapterWall[0] - adapterWall[1], 100.0 * (adapterWall[0] - adapterWall[1]) / adapterWall[0]);
    return completed && floor.run.outcome == QStringLiteral("Completed.") ? 0 : 1;
}
