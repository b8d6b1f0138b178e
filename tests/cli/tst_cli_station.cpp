// `rqv5flash station` as a user runs it, against simulated cables on
// pseudo-terminals that radios are put on and taken off: what only the
// program as a whole shows. The signals and the exit status (Ctrl-C lets
// running updates end, a second one abandons them), the log file as other
// programs and stations find it, a service manager's notifications and the
// window's entry. What the station decides and how it words it is shown in
// process (tst_station, tst_station_front).
#include "cli_program.h"
#include "firmware.h"
#include "pty_available.h"
#include "pty_simulator.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace rqv5;
using namespace rqv5::test;

namespace {

constexpr int UpdateMs = 60000;

QList<QJsonObject> jsonLines(const QByteArray& text, QStringList* invalid = nullptr) {
    QList<QJsonObject> objects;
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error == QJsonParseError::NoError && document.isObject())
            objects << document.object();
        else if (invalid)
            *invalid << QString::fromUtf8(line);
    }
    return objects;
}

// The attempts' records of the log (starts and ends), each without its number
// in the run (the station's events show the record as it was made, the log
// numbers it as it writes it); `event` ("refused", "run_start", ...) reads
// those records instead.
QList<QJsonObject> readLog(const QString& path, QStringList* invalid = nullptr, const QString& event = {}) {
    QFile file(path);
    QList<QJsonObject> records;
    for (QJsonObject record :
         file.open(QIODevice::ReadOnly) ? jsonLines(file.readAll(), invalid) : QList<QJsonObject>()) {
        const QString kind = record.value("event").toString();
        if (event.isEmpty() ? kind != "start" && kind != "end" : kind != event)
            continue;
        record.remove("seq");
        records.append(record);
    }
    return records;
}

bool isEvent(const QJsonObject& o, const char* event, const QString& slot = {}) {
    return o.value("event").toString() == QLatin1String(event) &&
           (slot.isEmpty() || o.value("slot").toString() == slot);
}

// The station program with --json: its events read as they come.
class StationProgram {
public:
    explicit StationProgram(const QString& logPath) : logPath_(logPath) {}
    ~StationProgram() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }

    bool start(const QStringList& arguments, const QString& rearm = QStringLiteral("0.6"),
               const QProcessEnvironment& environment = terminalEnvironment()) {
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(RQV5_PROGRAM),
                      QStringList{"station", "--json", "--log", logPath_, "--rearm-after", rearm} +
                          arguments);
        return process.waitForStarted(10000);
    }
    // Reads events until `seen` holds for them, the program ends or `ms` pass.
    bool waitFor(const std::function<bool()>& seen, int ms = UpdateMs) {
        QDeadlineTimer deadline(ms);
        while (!seen() && !deadline.hasExpired() && process.state() == QProcess::Running) {
            process.waitForReadyRead(50);
            read();
        }
        read();
        return seen();
    }
    int count(const char* event, const QString& slot = {}) const {
        return int(std::count_if(events.begin(), events.end(),
                                 [&](const QJsonObject& o) { return isEvent(o, event, slot); }));
    }
    QList<QJsonObject> all(const char* event, const QString& slot = {}) const {
        QList<QJsonObject> found;
        for (const QJsonObject& o : events)
            if (isEvent(o, event, slot))
                found << o;
        return found;
    }
    // Reads events for `ms`, or until the program ends.
    void watch(int ms) {
        waitFor([] { return false; }, ms);
    }
    // Reads events until the cable has carried `more` messages of `kind` more
    // than now: a number of the station's probes, or the write under way.
    bool watchCable(PtySimulator& cable, const char* kind, int more, int ms = UpdateMs) {
        const int until = cable.count(kind) + more;
        return waitFor([&] { return cable.count(kind) >= until; }, ms);
    }
    bool waitForCount(const char* event, const QString& slot, int n, int ms = UpdateMs) {
        return waitFor([&] { return count(event, slot) >= n; }, ms);
    }
    // The cable's latest state, as the last state event told it.
    QString state(const QString& slot) const {
        const QList<QJsonObject> states = all("state", slot);
        return states.isEmpty() ? QString() : states.last().value("state").toString();
    }
    bool waitForState(const QString& slot, const QString& state, int ms = 10000) {
        return waitFor([&] { return this->state(slot) == state; }, ms);
    }
    void signal(int number) { ::kill(pid_t(process.processId()), number); }
    // Stops the station with Ctrl-C and returns its exit status.
    int interrupt() {
        signal(SIGINT);
        return finish();
    }
    int finish() {
        watch(UpdateMs);
        if (process.state() != QProcess::NotRunning && !process.waitForFinished(UpdateMs))
            return -1;
        if (process.exitStatus() != QProcess::NormalExit)
            return -1;
        read();
        return process.exitCode();
    }

    QProcess process;
    QList<QJsonObject> events;
    QStringList invalid;
    QByteArray err;

private:
    void read() {
        while (process.canReadLine())
            events << jsonLines(process.readLine(), &invalid);
        err += process.readAllStandardError();
    }

    QString logPath_;
};

// What each test sets up: a scratch folder with the station's log in it, and
// simulated cables with no radio on them yet, each given to the station as a
// link made here (cable1, cable2, ...): a pseudo-terminal's number is taken
// again once its program ends, the link is not.
struct Bench {
    QTemporaryDir dir;
    const QString log = dir.filePath("updates.jsonl");
    std::vector<std::unique_ptr<PtySimulator>> cables;
    QStringList ports;

    // Starts `count` more cables (the simulator with `options`); false when one did not start.
    bool addCables(int count, const QStringList& options = {}) {
        for (int i = 0; i < count; ++i) {
            cables.push_back(std::make_unique<PtySimulator>(options + QStringList{"--cable-only"}));
            ports << dir.filePath(QStringLiteral("cable%1").arg(ports.size() + 1));
            if (!cables.back()->started() || !QFile::link(cables.back()->device(), ports.last()))
                return false;
        }
        return true;
    }
    PtySimulator& cable(int i) { return *cables.at(std::size_t(i)); }
    QString port(int i) const { return ports.at(i); }
    // The log's last line: the run's end.
    QJsonObject lastRecord() const {
        QFile file(log);
        return file.open(QIODevice::ReadOnly)
                   ? QJsonDocument::fromJson(file.readAll().trimmed().split('\n').last()).object()
                   : QJsonObject();
    }
};

// The image's CRC-32 as `rqv5flash info --json` prints it.
QString infoCrc32() {
    return QJsonDocument::fromJson(runProgram({"info", "--json"}).out).object().value("crc32").toString();
}

// Every line of the log is a record with the documented fields, each end
// pairs with a start by attempt and repeats it; returns why not.
QString logMismatch(const QString& path) {
    QStringList invalid;
    const QList<QJsonObject> records = readLog(path, &invalid);
    if (!invalid.isEmpty())
        return QStringLiteral("lines that are no JSON: ") + invalid.join('\n');
    const QString crc32 = infoCrc32();
    QHash<QString, QJsonObject> starts;
    for (const QJsonObject& r : records) {
        for (const char* key : {"schema", "event", "time", "attempt", "station", "slot", "device", "adapter",
                                "image", "boot_block", "baud", "program_version"})
            if (!r.contains(QLatin1String(key)))
                return QStringLiteral("a record without %1").arg(QLatin1String(key));
        if (r.value("image").toObject().value("crc32").toString() != crc32)
            return QStringLiteral("crc32 %1, info says %2")
                .arg(r.value("image").toObject().value("crc32").toString(), crc32);
        const QString attempt = r.value("attempt").toString();
        if (isEvent(r, "start")) {
            starts.insert(attempt, r);
            continue;
        }
        for (const char* key : {"outcome", "passed", "failed_step", "diagnosis", "seconds", "started"})
            if (!r.contains(QLatin1String(key)))
                return QStringLiteral("an end record without %1").arg(QLatin1String(key));
        if (!starts.contains(attempt))
            return QStringLiteral("an end without its start: ") + attempt;
        const QJsonObject start = starts.take(attempt);
        if (r.value("slot") != start.value("slot") || r.value("device") != start.value("device") ||
            r.value("started") != start.value("time"))
            return QStringLiteral("an end that does not repeat its start: ") + attempt;
    }
    return {};
}

} // namespace

class CliStationTest : public QObject {
    Q_OBJECT

private slots:
    void init() { RQV5_REQUIRE_PTY(); }

    // With a display, --window runs the same station in its window: the radio
    // put on is updated and logged. Without one, the command says so.
    void window() {
        Bench bench;
        QVERIFY(bench.addCables(1));
        const ProgramRun headless = runProgram({"station", "--window", "--log", bench.log, bench.port(0)});
        QCOMPARE(headless.status, 2);
        QVERIFY2(headless.err.contains("the station window needs a display"), headless.err.constData());
        QVERIFY(!QFile::exists(bench.log));

        QProcess program;
        QProcessEnvironment env = terminalEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(RQV5_PROGRAM),
                      {"station", "--window", "--log", bench.log, bench.port(0)});
        QVERIFY(program.waitForStarted(10000));
        QVERIFY(bench.cable(0).putOn().endsWith("on"));
        QDeadlineTimer deadline(UpdateMs);
        while (readLog(bench.log).size() < 2 && !deadline.hasExpired() &&
               program.state() == QProcess::Running)
            QTest::qWait(100);
        const QList<QJsonObject> records = readLog(bench.log);
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[1].value("outcome").toString(), QStringLiteral("Completed."));
        program.terminate();
        program.waitForFinished(10000);
    }

    // A logout (SIGHUP) or a service manager (SIGTERM) leaves no one to answer
    // the window's close question: the window's station takes the signals as
    // the terminal's does (the stop's contract, in process: tst_station_stop).
    // The wiring: SIGTERM's grace runs out mid-write, the update is abandoned
    // and recorded as interrupted, the status is 130 and the run's last record
    // says why.
    void windowSignalled_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("grace");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("SIGTERM, grace over") << int(SIGTERM) << "0.5" << 130 << "Interrupted.";
    }

    void windowSignalled() {
        QFETCH(int, signal);
        QFETCH(QString, grace);
        QFETCH(int, status);
        QFETCH(QString, outcome);
        Bench bench;
        QVERIFY(bench.addCables(1, {"--baud", "230400"})); // paced: the signal comes mid-write
        QProcess program;
        QProcessEnvironment env = terminalEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(RQV5_PROGRAM),
                      {"station", "--window", "--stop-grace", grace, "--log", bench.log, bench.port(0)});
        QVERIFY(program.waitForStarted(10000));
        QVERIFY(bench.cable(0).putOn().endsWith("on"));
        QDeadlineTimer deadline(UpdateMs);
        while (readLog(bench.log).isEmpty() && !deadline.hasExpired() && program.state() == QProcess::Running)
            QTest::qWait(50);
        QCOMPARE(readLog(bench.log).size(), 1);
        ::kill(pid_t(program.processId()), signal);
        QVERIFY(program.waitForFinished(UpdateMs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), status);
        const QList<QJsonObject> records = readLog(bench.log);
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[1].value("outcome").toString(), outcome);
        QCOMPARE(bench.lastRecord().value("event").toString(), QStringLiteral("run_end"));
        QCOMPARE(bench.lastRecord().value("how").toString(), QStringLiteral("signal"));
    }

    // The signals reach the station and its exit status says how it ended:
    // Ctrl-C while nothing updates ends it at once with status 0; a second
    // Ctrl-C during updates abandons them (130), as SIGTERM does once its
    // grace time is over. What each signal asks for (one Ctrl-C lets updates
    // end, SIGHUP however often changes nothing more, SIGTERM's grace) is
    // shown in process on virtual clocks (tst_station_stop). The run's last
    // record says how it ended; every record of the log has the documented
    // fields, each end pairing with its start.
    void interrupt_data() {
        QTest::addColumn<int>("interrupts");
        QTest::addColumn<bool>("updating");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("grace");
        QTest::addColumn<QString>("said");
        const QString ctrlC = "rqv5flash: stopping: 2 updates still running; Ctrl-C again abandons them\n";
        QTest::newRow("idle") << 1 << false << 0 << QString() << int(SIGINT) << "interrupted"
                              << "75"
                              << "";
        QTest::newRow("updating, twice") << 2 << true << 130 << "Interrupted." << int(SIGINT) << "abandoned"
                                         << "75" << ctrlC;
        QTest::newRow("updating, SIGTERM, grace over")
            << 1 << true << 130 << "Interrupted." << int(SIGTERM) << "signal"
            << "0.5"
            << "rqv5flash: SIGTERM's grace time (0.5 s) is over; abandoning 2 updates at the next wait\n";
    }

    void interrupt() {
        QFETCH(int, interrupts);
        QFETCH(bool, updating);
        QFETCH(int, status);
        QFETCH(QString, outcome);
        QFETCH(int, signal);
        QFETCH(QString, how);
        QFETCH(QString, grace);
        QFETCH(QString, said);
        Bench bench;
        QVERIFY(bench.addCables(
            2, {"--baud", "230400"})); // paced, so that the signal comes in the middle of the write
        StationProgram station(bench.log);
        QVERIFY(station.start(QStringList{"--stop-grace", grace} + bench.ports));
        QVERIFY(station.waitForState(bench.port(0), "waiting"));
        QVERIFY(station.waitForState(bench.port(1), "waiting"));
        if (updating) {
            QVERIFY(bench.cable(0).putOn().endsWith("on"));
            QVERIFY(bench.cable(1).putOn().endsWith("on"));
            QVERIFY(station.waitForCount("start", {}, 2));
            QVERIFY(station.watchCable(bench.cable(0), "pg", 40));
        }
        station.signal(signal);
        if (updating) {
            QVERIFY(station.waitFor([&] { return station.err.contains(said.toUtf8()); }, 10000));
        }
        if (interrupts == 2)
            station.signal(signal);
        QCOMPARE(station.finish(), status);
        QCOMPARE(station.count("end"), updating ? 2 : 0);
        for (const QJsonObject& end : station.all("end"))
            QCOMPARE(end.value("outcome").toString(), outcome);
        QCOMPARE(logMismatch(bench.log), QString());
        QCOMPARE(readLog(bench.log).size(), updating ? 4 : 0);
        QCOMPARE(bench.lastRecord().value("event").toString(), QStringLiteral("run_end"));
        QCOMPARE(bench.lastRecord().value("how").toString(), how);
    }

    // `nohup rqv5flash station ...`: a hang-up ignored when the station began
    // stays ignored; the station goes on probing until Ctrl-C.
    void nohupKeepsTheStation() {
        Bench bench;
        QVERIFY(bench.addCables(1));
        StationProgram station(bench.log);
        station.process.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
        QVERIFY(station.start({bench.port(0)}));
        QVERIFY(station.waitForState(bench.port(0), "waiting"));
        station.signal(SIGHUP);
        station.signal(SIGHUP);
        QVERIFY(station.watchCable(bench.cable(0), "identify", 2)); // still probing after the hang-ups
        QVERIFY2(!station.err.contains("SIGHUP"), station.err.constData());
        QCOMPARE(station.interrupt(), 0);
        QCOMPARE(bench.lastRecord().value("how").toString(), QStringLiteral("interrupted"));
    }

    // A station killed in the middle of an update leaves a start with no end;
    // the next station on this machine names it at start.
    void killedStationIsReported() {
        Bench bench;
        QVERIFY(bench.addCables(1, {"--baud", "230400"}));
        const QString port = bench.port(0);
        QString attempt;
        {
            StationProgram killed(bench.log);
            QVERIFY(killed.start({port}));
            QVERIFY(killed.waitForState(port, "waiting"));
            QVERIFY(bench.cable(0).putOn().endsWith("on"));
            QVERIFY(killed.waitForCount("start", port, 1));
            attempt = killed.all("start").first().value("attempt").toString();
            killed.signal(SIGKILL);
            QVERIFY(killed.process.waitForFinished(10000));
        }
        QCOMPARE(readLog(bench.log).size(), 1);
        QVERIFY(bench.cable(0).takeOff().endsWith("off"));

        StationProgram next(bench.log);
        QVERIFY(next.start({port}));
        QVERIFY(next.waitForCount("unfinished", port, 1, 10000));
        const QJsonObject unfinished = next.all("unfinished").first();
        QCOMPARE(unfinished.value("schema").toInt(),
                 1); // the station's own event, as every line carries its schema
        QCOMPARE(unfinished.value("attempt").toString(), attempt);
        QCOMPARE(unfinished.value("device").toString(), port);
        QVERIFY(next.waitForState(port, "waiting"));
        QCOMPARE(next.interrupt(), 0);
        const QRegularExpression message(
            QStringLiteral(
                "rqv5flash: the update on %1 \\(%1\\) begun at \\d{4}-\\d\\d-\\d\\dT[0-9:.]+Z never ended; "
                "the radio may need updating again\n")
                .arg(QRegularExpression::escape(port)));
        QVERIFY2(message.match(QString::fromUtf8(next.err)).hasMatch(), next.err.constData());
        QVERIFY2(next.err.contains("  its end is now logged: unfinished\n"), next.err.constData());
        const QList<QJsonObject> records = readLog(bench.log);
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[1].value("event").toString(), QStringLiteral("end"));
        QCOMPARE(records[1].value("attempt").toString(), attempt);
        QCOMPARE(records[1].value("outcome_code").toString(), QStringLiteral("unfinished"));
        QCOMPARE(records[1].value("passed").toBool(), false);
        QVERIFY(
            records[1]
                .value("diagnosis")
                .toString()
                .startsWith(
                    "the program stopped before this update ended: the radio may have no working firmware"));

        // Closed once: the station after it has nothing to say.
        StationProgram third(bench.log);
        QVERIFY(third.start({port}));
        QVERIFY(third.waitForState(port, "waiting"));
        QCOMPARE(third.interrupt(), 0);
        QVERIFY2(!third.err.contains("never ended"), third.err.constData());
        QCOMPARE(third.count("unfinished"), 0);
        QCOMPARE(readLog(bench.log).size(), 2);
    }

    // Log rotation while the station runs: the log moved away or removed, the
    // next radio's records are in a file at the log's path, which begins with
    // the run's first record again; the station says so once.
    void logRotatedWhileRunning_data() {
        QTest::addColumn<bool>("moved");
        QTest::newRow("moved") << true;
        QTest::newRow("removed") << false;
    }

    void logRotatedWhileRunning() {
        QFETCH(bool, moved);
        Bench bench;
        QVERIFY(bench.addCables(1));
        const QString slot = bench.port(0);
        PtySimulator& cable = bench.cable(0);
        StationProgram station(bench.log);
        QVERIFY(station.start({slot}));
        QVERIFY(station.waitForState(slot, "waiting"));
        QCOMPARE(cable.putOn(), QByteArray("radio 1 on"));
        QVERIFY(station.waitForCount("end", slot, 1));
        QVERIFY(moved ? QFile::rename(bench.log, bench.log + ".1") : QFile::remove(bench.log));

        QCOMPARE(cable.takeOff(), QByteArray("radio 1 off"));
        QVERIFY(station.waitForState(slot, "waiting"));
        QCOMPARE(cable.putOn(), QByteArray("radio 2 on"));
        QVERIFY(station.waitForCount("end", slot, 2));
        QCOMPARE(station.interrupt(), 0);

        const QList<QJsonObject> now = readLog(bench.log);
        QCOMPARE(now.size(), 2);
        QVERIFY(isEvent(now[0], "start") && isEvent(now[1], "end"));
        QCOMPARE(now[0].value("attempt"), station.all("start").last().value("attempt"));
        QCOMPARE(now[1].value("attempt"), now[0].value("attempt"));
        const QList<QJsonObject> again = readLog(bench.log, nullptr, "run_start");
        QCOMPARE(again.size(), 1);
        QCOMPARE(again[0].value("continued").toBool(), true);
        QCOMPARE(readLog(bench.log, nullptr, "run_end").size(), 1);
        if (moved)
            QCOMPARE(readLog(bench.log + ".1").size(), 2);
        QCOMPARE(station.err.count("was moved or removed"), 1);
        // Each radio holds the program's image, as written through the program.
        cable.stop();
        for (int radio = 1; radio <= 2; ++radio)
            QCOMPARE(updatedFlashMismatch(cable.radioFlash(radio), embeddedImage()), QString());
    }

    // Two stations on one machine sharing a log: the second, started while the
    // first updates a radio, lists that update as running and leaves it open;
    // the first ends it itself.
    void liveRunIsNotClosed() {
        Bench bench;
        QVERIFY(bench.addCables(1, {"--baud", "230400"}) && bench.addCables(1));
        StationProgram running(bench.log);
        QVERIFY(running.start({bench.port(0)}));
        QVERIFY(running.waitForState(bench.port(0), "waiting"));
        QVERIFY(bench.cable(0).putOn().endsWith("on"));
        QVERIFY(running.waitForCount("start", bench.port(0), 1));

        StationProgram other(bench.log);
        QVERIFY(other.start({bench.port(1)}));
        QVERIFY(other.waitForState(bench.port(1), "waiting"));
        QCOMPARE(other.interrupt(), 0);
        QVERIFY2(other.err.contains("is still running in another run of the program\n"),
                 other.err.constData());
        QVERIFY2(!other.err.contains("never ended"), other.err.constData());
        QCOMPARE(readLog(bench.log, nullptr, "end").size(), 0);

        // Abandoned: its end is the first station's own.
        running.signal(SIGINT);
        QVERIFY(running.waitFor([&] { return running.err.contains("stopping"); }, 10000));
        running.signal(SIGINT);
        QCOMPARE(running.finish(), 130);
        const QList<QJsonObject> ends = readLog(bench.log, nullptr, "end");
        QCOMPARE(ends.size(), 1);
        QCOMPARE(ends[0].value("outcome_code").toString(), QStringLiteral("interrupted"));
    }

    // Run by systemd (Type=notify), the wiring: READY=1 once, the status, the
    // watchdog fed, STOPPING=1 when told to stop. What the notifications say
    // as the station goes on (an update, the log's trouble), the abstract
    // socket and WATCHDOG_PID are shown in process (tst_service_notify).
    void serviceNotifications() {
        Bench bench;
        QVERIFY(bench.addCables(1));
        const QByteArray socketPath = QFile::encodeName(bench.dir.filePath("notify"));
        const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        QVERIFY(fd >= 0);
        const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        QStringList told;
        const auto heard = [&] {
            char buffer[4096];
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
                told << QString::fromUtf8(buffer, n).split('\n');
        };
        const auto toldCount = [&](const QString& line) {
            heard();
            return int(told.count(line));
        };

        StationProgram station(bench.log);
        QProcessEnvironment env = terminalEnvironment();
        env.insert("NOTIFY_SOCKET", QString::fromLocal8Bit(socketPath));
        env.insert("WATCHDOG_USEC", "200000");
        QVERIFY(station.start({bench.port(0)}, "0.6", env));
        QVERIFY(station.waitFor([&] { return toldCount("WATCHDOG=1") >= 3; }, 10000));
        QVERIFY(station.waitForState(bench.port(0), "waiting"));
        QVERIFY2(told.contains("STATUS=0 updating, 0 completed, 0 failed, 1 cable"),
                 qPrintable(told.join('|')));
        station.signal(SIGTERM);
        QCOMPARE(station.finish(), 0);
        QCOMPARE(toldCount("STOPPING=1"), 1);
        QCOMPARE(toldCount("READY=1"), 1);
    }

    // A log that takes no record (a full disk): the station says why, starts
    // no radio and stays, waiting for the log; stopped while the log still
    // takes nothing, it ends with status 1.
    void unwritableLogStartsNoRadio() {
        Bench bench;
        QVERIFY(bench.addCables(1));
        QVERIFY(bench.cable(0).putOn().endsWith("on"));
        StationProgram station(QStringLiteral("/dev/full"));
        QVERIFY(station.start({bench.port(0)}));
        QVERIFY(station.waitFor(
            [&] { return station.err.contains("rqv5flash: the log /dev/full could not be written ("); },
            10000));
        QVERIFY(station.watchCable(bench.cable(0), "identify", 6)); // still probing: the station stays
        QCOMPARE(station.interrupt(), 1);
        QCOMPARE(station.count("start"), 0);
        QCOMPARE(bench.cable(0).stop().value("connect"), QByteArray("0"));
    }

    // A log that cannot be opened: status 2, and no port is opened.
    void unopenableLog_data() {
        QTest::addColumn<QString>("log");
        QTest::addColumn<bool>("json");
        QTest::newRow("under /dev/null") << "/dev/null/updates.jsonl" << false;
        QTest::newRow("a directory, --json") << "DIR" << true;
    }

    void unopenableLog() {
        QFETCH(QString, log);
        QFETCH(bool, json);
        Bench bench;
        QVERIFY(bench.addCables(1));
        log.replace("DIR", bench.dir.path());
        const ProgramRun run =
            runProgram(QStringList{"station", "--log", log} + (json ? QStringList{"--json"} : QStringList{}) +
                       QStringList{bench.port(0)});
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains("rqv5flash: cannot open the log " + log.toUtf8()), run.err.constData());
        if (json) { // one line, with its schema, as every line of --json
            QCOMPARE(run.out.count('\n'), 1);
            const QJsonObject error = QJsonDocument::fromJson(run.out).object();
            QVERIFY(error.value("error").toString().startsWith("cannot open the log"));
            QCOMPARE(error.value("schema").toInt(), 1);
        }
        QCOMPARE(bench.cable(0).stop().value("bytes_received"), QByteArray("0"));
    }

    // Figures that could never be written: status 2 and no port opened, as
    // for a log that cannot be opened.
    void unwritableMetrics_data() {
        QTest::addColumn<QString>("metrics");
        QTest::addColumn<QString>("said");
        QTest::newRow("no such directory") << "DIR/gone/rqv5flash.prom"
                                           << "the directory DIR/gone is not there";
        QTest::newRow("a directory") << "DIR"
                                     << "a directory, not a file";
    }

    void unwritableMetrics() {
        QFETCH(QString, metrics);
        QFETCH(QString, said);
        Bench bench;
        QVERIFY(bench.addCables(1));
        metrics.replace("DIR", bench.dir.path());
        said.replace("DIR", bench.dir.path());
        const ProgramRun run =
            runProgram({"station", "--log", bench.log, "--metrics", metrics, bench.port(0)});
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(("rqv5flash: --metrics " + metrics + ": " + said).toUtf8()),
                 run.err.constData());
        QVERIFY(!QFile::exists(bench.log));
        QCOMPARE(bench.cable(0).stop().value("bytes_received"), QByteArray("0"));
    }
};

QTEST_GUILESS_MAIN(CliStationTest)
#include "tst_cli_station.moc"
