// The command line's update, `rqv5flash update --baud 57600 PORT...`, against 1,
// 4 and 8 simulated radios at once, each paced like a real line (57600 baud, 1 ms
// frames). Prints figures; asserts nothing.
//
//   wall         from starting the program to its exit
//   CPU          user + system time of the program's process (getrusage of the child)
//   goals        one radio: at most 1.005 times the floor (the minimal client of
//                bench_update, read from --floor FILE); 8 radios: wall at most 1.02
//                times that of 1; CPU at most 2 % of the wall time per radio
//
//   bench_cli [--floor FILE] [--program PATH] [--counts 1,4,8] [--frame-us 1000]
#include "pty_simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

constexpr int TimeLimitSeconds = 300;

double wallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double toSeconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

struct ProgramRun {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;
    double wall = 0;
    double cpu = 0;
    QByteArray output;
};

// Runs the program with its output into a file (not a terminal: plain lines) and
// collects its resource use when it exits. SIGCHLD is blocked and waited for, so
// the exit is seen at once without polling.
ProgramRun runProgram(const QString& program, const QStringList& arguments, const QString& outputPath) {
    ProgramRun run;
    std::vector<QByteArray> storage{QFile::encodeName(program)};
    for (const QString& a : arguments)
        storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    const QByteArray out = QFile::encodeName(outputPath);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);

    sigset_t childSignal, previous;
    sigemptyset(&childSignal);
    sigaddset(&childSignal, SIGCHLD);
    sigprocmask(SIG_BLOCK, &childSignal, &previous);

    pid_t pid = 0;
    const double start = wallSeconds();
    run.started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (run.started) {
        int status = 0;
        rusage usage{};
        for (;;) {
            const pid_t done = wait4(pid, &status, WNOHANG, &usage);
            if (done == pid)
                break;
            const double left = start + TimeLimitSeconds - wallSeconds();
            if (left <= 0 && !run.timedOut) {
                run.timedOut = true;
                kill(pid, SIGTERM);
            }
            const double wait = std::max(left, 1.0);
            const timespec timeout{static_cast<time_t>(wait),
                                   static_cast<long>((wait - static_cast<time_t>(wait)) * 1e9)};
            sigtimedwait(&childSignal, nullptr, &timeout);
        }
        run.wall = wallSeconds() - start;
        run.cpu = toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    QFile file(outputPath);
    if (file.open(QIODevice::ReadOnly))
        run.output = file.readAll();
    return run;
}

// Whether this build's program has the update command: asked for its help, with
// a bound, since a program without the command line would open its window.
bool hasUpdateCommand(const QString& program) {
    QProcess probe;
    probe.start(program, {QStringLiteral("update"), QStringLiteral("--help")});
    if (!probe.waitForFinished(10000)) {
        probe.kill();
        probe.waitForFinished();
        return false;
    }
    return probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0 &&
           probe.readAllStandardOutput().contains("update");
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({
        {QStringLiteral("floor"), QStringLiteral("File with the floor client's wall time in seconds."),
         QStringLiteral("file")},
        {QStringLiteral("program"), QStringLiteral("The rqv5flash program."), QStringLiteral("path"),
         QStringLiteral(RQV5_APP_PROGRAM)},
        {QStringLiteral("counts"), QStringLiteral("How many radios at once, in turn."),
         QStringLiteral("list"), QStringLiteral("1,4,8")},
        {QStringLiteral("frame-us"), QStringLiteral("The adapter frame."), QStringLiteral("us"),
         QStringLiteral("1000")},
    });
    parser.addHelpOption();
    parser.process(app);
    const QString program = parser.value(QStringLiteral("program"));
    const QString frameUs = parser.value(QStringLiteral("frame-us"));

    std::printf("command line: rqv5flash update --baud 57600 PORT..., %s us frames\n", qPrintable(frameUs));
    if (!hasUpdateCommand(program)) {
        std::printf("  skipped: %s has no update command in this build\n", qPrintable(program));
        return 0;
    }

    double floor = 0;
    if (parser.isSet(QStringLiteral("floor"))) {
        QFile f(parser.value(QStringLiteral("floor")));
        if (f.open(QIODevice::ReadOnly))
            floor = f.readAll().trimmed().toDouble();
    }

    QTemporaryDir dir;
    std::printf(
        "  (goals: wall at most 1.02 times that of 1 radio; CPU at most 2 %% of the wall time per radio)\n");
    std::printf("  radios   wall s    / 1 radio   CPU s    CPU %% of wall per radio   exit   radios done\n");
    double wallOne = 0, wallLast = 0, cpuShareLast = 0;
    int lastCount = 0;
    bool allDone = true;
    for (const QString& countText : parser.value(QStringLiteral("counts")).split(QLatin1Char(','))) {
        const int count = countText.toInt();
        if (count <= 0)
            continue;
        std::vector<std::unique_ptr<rqv5::test::PtySimulator>> radios;
        QStringList arguments{QStringLiteral("update"), QStringLiteral("--baud"), QStringLiteral("57600")};
        for (int i = 0; i < count; ++i) {
            radios.push_back(std::make_unique<rqv5::test::PtySimulator>(QStringList{
                QStringLiteral("--baud"), QStringLiteral("57600"), QStringLiteral("--frame-us"), frameUs}));
            if (!radios.back()->started()) {
                std::fprintf(stderr, "bench_cli: a simulator did not start\n");
                return 1;
            }
            arguments << radios.back()->device();
        }
        const ProgramRun run = runProgram(program, arguments, dir.filePath(QStringLiteral("output.txt")));
        int done = 0;
        for (auto& radio : radios) {
            const auto summary = radio->stop();
            if (summary.value("ed") == "1" && summary.value("pg") == "250" &&
                summary.value("bad_check_bytes") == "0")
                ++done;
        }
        if (!run.started) {
            std::fprintf(stderr, "bench_cli: %s could not be started\n", qPrintable(program));
            return 1;
        }
        const double cpuShare = 100.0 * run.cpu / run.wall / count;
        if (wallOne == 0)
            wallOne = run.wall;
        wallLast = run.wall;
        cpuShareLast = cpuShare;
        lastCount = count;
        allDone = allDone && done == count && run.exitCode == 0;
        std::printf("  %6d %8.3f %10.4f %8.3f %14.3f %%            %4d%s   %d/%d\n", count, run.wall,
                    run.wall / wallOne, run.cpu, cpuShare, run.exitCode, run.timedOut ? " (stopped)" : "",
                    done, count);
        if (done != count || run.exitCode != 0)
            std::printf("%s", run.output.right(2000).constData());
    }
    if (floor > 0)
        std::printf("  one radio / floor      %8.4f   (goal: at most 1.005; floor %.3f s)\n", wallOne / floor,
                    floor);
    else
        std::printf("  one radio / floor      not measured (no floor figure given)\n");
    if (lastCount > 1) {
        std::printf("  %d radios / 1 radio     %8.4f   (goal: at most 1.02)\n", lastCount,
                    wallLast / wallOne);
        std::printf("  CPU per radio at %d     %8.3f %% of the wall time (goal: at most 2 %%)\n", lastCount,
                    cpuShareLast);
    }
    return allDone ? 0 : 1;
}
