// `rqv5flash update` against several simulated radios at once, each on its own
// pseudo-terminal: every radio ends with its own outcome, faults on one port
// touch no other, Ctrl-C abandons every radio at its next wait, a refused image
// opens no port, and output that is not a terminal stays plain.
#include "cli_program.h"
#include "firmware.h"
#include "pty_available.h"
#include "pty_pair.h"
#include "pty_simulator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace rqv5;
using namespace rqv5::test;

namespace {

// Returns the entry of the "radios" array whose "port" is exactly the name given on the command
// line. If there is no such entry it returns an empty object, so every later value() is undefined
// and the comparison fails instead of crashing.
QJsonObject radioResult(const QJsonObject& results, const QString& port) {
    for (const QJsonValue& r : results.value("radios").toArray())
        if (r.toObject().value("port").toString() == port)
            return r.toObject();
    return {};
}

} // namespace

// Each private slot is one QtTest case. A slot ending in _data supplies the rows for the slot of
// the same name, which reads them with QFETCH.
class CliUpdateTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before every test function and before every data row, so this check guards
    // every case below.
    void init() { RQV5_REQUIRE_PTY(); }

    void severalRadiosComplete() {
        // The simulators are held through unique_ptr, so each one keeps its address while the
        // vector grows.
        std::vector<std::unique_ptr<PtySimulator>> radios;
        QStringList devices;
        for (int i = 0; i < 4; ++i) {
            radios.push_back(std::make_unique<PtySimulator>());
            // If a simulator fails to start, its own error text becomes the failure message.
            QVERIFY2(radios.back()->started(), radios.back()->errors().constData());
            devices << radios.back()->device();
        }
        // All four devices go to one invocation, so one process drives every radio at once.
        const ProgramRun run = runProgram(QStringList{"update", "--json"} + devices);
        QCOMPARE(run.status, 0);
        // Only standard output is parsed. If it is not a JSON object, object() is empty and the
        // check on "passed" fails.
        const QJsonObject results = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(results.value("passed").toBool(), true);
        QCOMPARE(results.value("radios").toArray().size(), 4);
        for (int i = 0; i < 4; ++i) {
            // Entries are looked up by port rather than by position, so the order of the "radios"
            // array does not matter.
            const QJsonObject r = radioResult(results, devices[i]);
            QCOMPARE(r.value("outcome").toString(), QStringLiteral("Completed."));
            QCOMPARE(r.value("device").toString(), devices[i]);
            QCOMPARE(r.value("passed").toBool(), true);
            // A completed radio has a null failed_step, while a failed one carries the step's name
            // as a string.
            QVERIFY(r.value("failed_step").isNull());
            QCOMPARE(r.value("packets_sent").toInt(), 252); // BE, 250 chunks, ED
            QCOMPARE(r.value("attempts_repeated").toInt(), 0);
            // stop() ends the simulator and returns its counters as text, so zero is compared as
            // "0".
            const auto summary = radios[i]->stop();
            QCOMPARE(summary.value("bad_check_bytes"), QByteArray("0"));
            QCOMPARE(summary.value("unerased_writes"), QByteArray("0"));
            // updatedFlashMismatch yields an empty string when the simulated flash holds the
            // image, and a description of the difference otherwise.
            const QString mismatch = updatedFlashMismatch(radios[i]->flash(), embeddedImage());
            QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        }
        // JSON goes to standard output alone; progress went to standard error.
        QVERIFY(run.err.contains(devices[0].toUtf8() + ": write"));
    }

    // Each radio ends with its own outcome; the healthy ones finish regardless.
    void faultsStayOnTheirOwnPort() {
        // One row per radio: the simulator's options, the outcome text expected in the JSON, and
        // the failed_step expected, which is empty when the radio completes.
        struct Case {
            QStringList options;
            QString outcome;
            QString step;
        };
        // Healthy radios sit first and last, with five differently faulted radios between them.
        // Index 5 is the --ng pg:10 case that the check after the loop singles out.
        const QList<Case> cases{
            {{}, "Completed.", {}},
            {{"--hang-up-after", "pg:20"}, "Write failed.", "write"},
            {{"--silent"}, "Error", "identify"},
            {{"--connect-code", "NG"}, "Connect failed.", "connect"},
            {{"--identify-code", "RE"}, "Region error", "identify"},
            {{"--ng", "pg:10"}, "Write failed.", "write"},
            {{}, "Completed.", {}},
        };
        // Devices are appended in case order, so devices[i] belongs to cases[i] throughout.
        std::vector<std::unique_ptr<PtySimulator>> radios;
        QStringList devices;
        for (const Case& c : cases) {
            radios.push_back(std::make_unique<PtySimulator>(c.options));
            QVERIFY2(radios.back()->started(), radios.back()->errors().constData());
            devices << radios.back()->device();
        }
        // The silent radio costs its 5-second deadline; everything else is quick.
        const ProgramRun run = runProgram(QStringList{"update", "--json"} + devices);
        // Exit status 1 is expected here because radios failed. Compare the successful run above,
        // which exits 0, and usage errors, which exit 2.
        QCOMPARE(run.status, 1);
        const QJsonObject results = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(results.value("passed").toBool(), false);
        for (int i = 0; i < cases.size(); ++i) {
            const QJsonObject r = radioResult(results, devices[i]);
            QCOMPARE(r.value("outcome").toString(), cases[i].outcome);
            // For completed cases, the null failed_step converts to an empty string, which equals
            // the empty step in the table.
            QCOMPARE(r.value("failed_step").toString(), cases[i].step);
            // None of the failures may be reported as an interruption, since no signal is sent in
            // this test.
            QCOMPARE(r.value("interrupted").toBool(), false);
            const auto summary = radios[i]->stop();
            if (cases[i].outcome == QLatin1String("Completed.")) {
                const QString mismatch = updatedFlashMismatch(radios[i]->flash(), embeddedImage());
                QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
            } else {
                QCOMPARE(summary.value("ed"), QByteArray("0")); // nothing after the failing step
            }
        }
        // The radio given --ng pg:10 is expected to record exactly 9 repeated attempts before its
        // write is reported as failed.
        QCOMPARE(radioResult(results, devices[5]).value("attempts_repeated").toInt(), 9);
    }

    // Both signals are expected to end the run the same way, with status 130 and every radio
    // interrupted.
    void ctrlCAbandonsEveryRadio_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
    }

    // The signal is sent only after all three radios have reached their write step. This proves
    // the interruption stops transfers already in progress.
    void ctrlCAbandonsEveryRadio() {
        QFETCH(int, signal);
        // Paced like a real line, so the write runs long enough to be interrupted.
        const QStringList paced{"--baud", "57600", "--frame-us", "1000"};
        std::vector<std::unique_ptr<PtySimulator>> radios;
        QStringList devices;
        for (int i = 0; i < 3; ++i) {
            radios.push_back(std::make_unique<PtySimulator>(paced));
            QVERIFY2(radios.back()->started(), radios.back()->errors().constData());
            devices << radios.back()->device();
        }
        // The program is started directly rather than through runProgram, so its standard output
        // can be read while it runs.
        QProcess program;
        startProgram(program, QStringList{"update"} + devices);
        QVERIFY(program.waitForStarted());
        // Waits until three ": write" lines have been seen, the 30-second deadline passes, or the
        // program exits. The 100 ms wait lets the loop recheck the deadline and the state.
        QByteArray seen;
        QDeadlineTimer deadline(30000);
        while (seen.count(": write\n") < 3 && !deadline.hasExpired() &&
               program.state() == QProcess::Running) {
            program.waitForReadyRead(100);
            seen += program.readAllStandardOutput();
        }
        // If the loop stopped for any other reason, the test fails here and shows what was read.
        QVERIFY2(seen.count(": write\n") == 3, seen.constData());
        ::kill(pid_t(program.processId()), signal);
        // finishProgram is given up to 10 seconds for the program to wind down after the signal.
        const ProgramRun run = finishProgram(program, 10000);
        QCOMPARE(run.status, 130);
        // The loop already consumed part of standard output, so run.out holds only what came
        // after. The two are joined to get the full text.
        const QByteArray out = seen + run.out;
        for (const QString& device : devices) {
            QVERIFY2(out.contains(device.toUtf8() + ": Interrupted."), out.constData());
        }
        QVERIFY(out.contains("0 of 3 radios completed; interrupted."));
        QVERIFY(run.err.contains("interrupted"));
        // Every radio was stopped in the middle of its write: each needs updating again.
        const qsizetype note = run.err.indexOf("have no working firmware");
        QVERIFY2(note >= 0, run.err.constData());
        // Cuts out the note's line. lastIndexOf finds the newline before the note, and +1 moves to
        // the line's start; with no earlier newline this gives -1 + 1 = 0. split then ends the
        // line at the next newline.
        const QByteArray noteLine = run.err.mid(run.err.lastIndexOf('\n', note) + 1).split('\n').first();
        for (const QString& device : devices)
            QVERIFY2(noteLine.contains(device.toUtf8()), noteLine.constData());
        // Each simulator must have received no end packet and fewer than 250 chunks, which shows
        // its write was cut short, and no chunk may have had a bad check byte.
        for (auto& radio : radios) {
            const auto summary = radio->stop();
            QCOMPARE(summary.value("ed"), QByteArray("0"));
            QVERIFY(summary.value("pg").toInt() < 250);
            QCOMPARE(summary.value("bad_check_bytes"), QByteArray("0"));
        }
    }

    void refusedImageOpensNoPort() {
        PtySimulator radio;
        QVERIFY(radio.started());
        QTemporaryDir dir;
        QFile empty(dir.filePath("empty.mot"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        // The run must print nothing on standard output.
        const ProgramRun run = runProgram({"update", "--image", empty.fileName(), radio.device()});
        QCOMPARE(run.status, 2);
        QVERIFY(run.err.contains("line 1"));
        QVERIFY(run.out.isEmpty());
        const auto summary = radio.stop();
        // The simulator received zero bytes, which shows the image was checked before any port was
        // opened.
        QCOMPARE(summary.value("bytes_received"), QByteArray("0"));
    }

    // Every row is a usage error: the expected exit status is 2, the quoted text must appear on
    // standard error, and standard output must stay empty.
    void usageErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("no port") << QStringList{"update"} << QByteArray("no PORT given");
        QTest::newRow("bad baud") << QStringList{"update", "--baud", "115200", "COM1"}
                                  << QByteArray("--baud 115200");
        // COM0 and COM17 are just outside the accepted range and give the same message as the
        // range text.
        QTest::newRow("COM0") << QStringList{"update", "COM0"} << QByteArray("COM1..COM16");
        QTest::newRow("COM17") << QStringList{"update", "COM17"} << QByteArray("COM1..COM16");
        QTest::newRow("not a port") << QStringList{"update", "ttyUSB0"} << QByteArray("not a device path");
        QTest::newRow("missing device")
            << QStringList{"update", "/dev/rqv5-none"} << QByteArray("/dev/rqv5-none: no such device");
        // The same path given twice is refused. /dev/null is used only as a path that exists.
        QTest::newRow("named twice") << QStringList{"update", "/dev/null", "/dev/null"}
                                     << QByteArray("named twice");
        QTest::newRow("log without a name")
            << QStringList{"update", "--log", "", "COM1"} << QByteArray("--log needs a file name");
    }

    void usageErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, err);
        const ProgramRun run = runProgram(arguments);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(err), run.err.constData());
        QVERIFY(run.out.isEmpty());
    }

    // Piped, every step change and outcome is a plain line: no escape codes, no
    // carriage returns; the summary table closes the output.
    void plainOutputWithoutATerminal() {
        // One radio completes and one refuses the connect, so the run exits 1 and both outcomes
        // appear.
        PtySimulator good;
        PtySimulator refusing({"--connect-code", "NG"});
        QVERIFY(good.started() && refusing.started());
        const ProgramRun run = runProgram({"update", good.device(), refusing.device()});
        QCOMPARE(run.status, 1);
        // Standard output must contain neither escape sequences nor carriage returns. Standard
        // error is checked only for escape sequences.
        QVERIFY(!run.out.contains('\x1b'));
        QVERIFY(!run.out.contains('\r'));
        QVERIFY(!run.err.contains('\x1b'));
        const QByteArray g = good.device().toUtf8(), r = refusing.device().toUtf8();
        // Every step line of the good radio is required. For the refusing radio, only its connect
        // line is checked.
        for (const QByteArray& line : {g + ": identify\n", g + ": connect\n", g + ": erase\n",
                                       g + ": write\n", g + ": end\n", r + ": connect\n"})
            QVERIFY2(run.out.contains(line), line.constData());
        QVERIFY(run.out.contains(g + ": Completed. ("));
        QVERIFY(run.out.contains(r + ": Connect failed. ("));
        QVERIFY(run.out.contains("1 of 2 radios completed.\n"));
        QVERIFY(run.out.contains("PORT"));
    }

    // On a terminal each radio has one line, redrawn in place with its step, a
    // bar and its percentage; the summary follows.
    void liveProgressOnATerminal_data() {
        // The window height decides the mode. A height of 0 (size unknown) still gets live lines,
        // but a single row is too short and falls back to plain lines.
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("live");
        QTest::newRow("size unknown") << 0 << true;
        QTest::newRow("24 rows") << 24 << true;
        QTest::newRow("too short for the radio and the table's lines") << 1 << false;
    }

    void liveProgressOnATerminal() {
        QFETCH(int, rows);
        QFETCH(bool, live);
        // The simulator exits after its third chunk, so the write fails and the program exits 1.
        PtySimulator radio({"--baud", "57600", "--frame-us", "1000", "--exit-after", "pg:3"});
        QVERIFY(radio.started());
        // Only the rows vary between data rows; the width is fixed at 100 columns.
        PtyPair pty;
        QVERIFY(pty.ok());
        QVERIFY(pty.setWindowSize(rows, 100));
        const QByteArray terminal = QFile::encodeName(pty.slave());
        QProcess program;
        // Runs in the child before the program starts. It opens the pseudo-terminal's slave side
        // with O_NOCTTY and puts it in place of standard output, so only standard output is a
        // terminal.
        program.setChildProcessModifier([terminal] {
            const int fd = ::open(terminal.constData(), O_RDWR | O_NOCTTY);
            // If the open fails, standard output stays as startProgram set it, and the checks on
            // live output fail.
            if (fd >= 0)
                ::dup2(fd, STDOUT_FILENO);
        });
        startProgram(program, {"update", radio.device()});
        QVERIFY(program.waitForStarted());
        // Read the terminal until the program has ended and nothing more comes.
        QByteArray screen;
        // Drains the terminal after every 50 ms wait. The pass in which the program is found
        // finished still reads once more, which collects output written just before it exited.
        for (bool ended = false; !ended;) {
            ended = program.waitForFinished(50) || program.state() == QProcess::NotRunning;
            screen += pty.received();
        }
        QCOMPARE(program.exitCode(), 1); // the radio left after its third chunk
        const QByteArray name = radio.device().toUtf8();
        QVERIFY(screen.contains("Write failed."));
        QVERIFY(screen.contains("0 of 1 radios completed."));
        if (live) {
            // A carriage return and the ANSI erase-line sequence, followed directly by the device
            // name, is how each redraw of the radio's line begins.
            QVERIFY2(screen.contains("\r\x1b[2K" + name), screen.constData());
            QVERIFY(screen.contains("\x1b[1A")); // back up one line for the next redraw
            // The bar's closing bracket followed by a space, which precedes the percentage.
            QVERIFY(screen.contains("] "));
            QVERIFY(!screen.contains(name + ": write")); // no plain lines on a terminal
        } else {
            // A terminal too short to redraw in place gets the plain lines.
            QVERIFY(!screen.contains("\x1b"));
            // In plain mode, the same step lines as in piped output reach the terminal.
            QVERIFY(screen.contains(name + ": write"));
        }
    }

    // Only a terminal device can be a radio's serial line: anything else is
    // refused before any port opens.
    void refusesWhatIsNoSerialDevice_data() {
        // DIR and FILE are placeholders, because the temporary paths exist only once the test body
        // runs.
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("comDevice"); // RQV5_COM5, when PORT is COM5
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("directory") << "DIR" << QString() << QByteArray("DIR: not a serial device");
        QTest::newRow("regular file") << "FILE" << QString() << QByteArray("FILE: not a serial device");
        QTest::newRow("/dev/null") << "/dev/null" << QString()
                                   << QByteArray("/dev/null: not a serial device");
        QTest::newRow("/dev/zero") << "/dev/zero" << QString()
                                   << QByteArray("/dev/zero: not a serial device");
        // COM5 is mapped to /dev/null through RQV5_COM5, and the error must show both the COM name
        // and the device it resolved to.
        QTest::newRow("COM5 on /dev/null")
            << "COM5"
            << "/dev/null" << QByteArray("COM5 (/dev/null): not a serial device");
    }

    void refusesWhatIsNoSerialDevice() {
        QFETCH(QString, port);
        QFETCH(QString, comDevice);
        QFETCH(QByteArray, err);
        QTemporaryDir dir;
        QFile file(dir.filePath("radio"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The placeholders are swapped for real paths in both the argument and the expected
        // message.
        const QString path = port == "DIR" ? dir.path() : port == "FILE" ? file.fileName() : port;
        err.replace("DIR", dir.path().toUtf8()).replace("FILE", file.fileName().toUtf8());
        // RQV5_COM5 is set in the test's own environment before runProgram and removed right
        // after, so no later row sees it.
        if (!comDevice.isEmpty())
            qputenv("RQV5_COM5", comDevice.toLocal8Bit());
        PtySimulator radio;
        QVERIFY(radio.started());
        // A real radio is listed beside the refused path. Its zero received bytes show the refusal
        // came before any port opened.
        const ProgramRun run = runProgram({"update", radio.device(), path});
        qunsetenv("RQV5_COM5");
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains("rqv5flash: " + err + "\n"), run.err.constData());
        QVERIFY(run.out.isEmpty());
        QCOMPARE(radio.stop().value("bytes_received"), QByteArray("0"));
    }

    // A terminal that cannot be opened (a pseudo-terminal still locked) fails
    // only its own radio; its reason is printed once and names the device once.
    void openFailureIsExplainedOnce() {
        // The slave side is granted but never unlocked, so opening it fails although it is a
        // terminal.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0 && ::grantpt(master) == 0);
        const QByteArray locked = ::ptsname(master);
        PtySimulator radio;
        QVERIFY(radio.started());
        const ProgramRun run = runProgram({"update", radio.device(), QString::fromLocal8Bit(locked)});
        ::close(master);
        QCOMPARE(run.status, 1);
        // The open error must appear exactly once on standard error, with the device named a
        // single time, not as "device: device".
        QCOMPARE(run.err.count("cannot be opened"), 1);
        QVERIFY2(run.err.contains("rqv5flash: " + locked + ": cannot be opened ("), run.err.constData());
        QVERIFY(!run.err.contains(locked + ": " + locked));
        QVERIFY(!run.out.contains("cannot be opened"));
        // On standard output, the locked device's outcome is a plain "Error" line, and the healthy
        // radio still completes.
        QVERIFY(run.out.contains(locked + ": Error ("));
        QVERIFY(run.out.contains(radio.device().toUtf8() + ": Completed. ("));
    }

    // Piped, the write reports every tenth of its chunks with the time so far.
    void plainWriteProgressEveryTenth() {
        // Unlike the terminal case, a piped run prints progress lines.
        PtySimulator radio;
        QVERIFY(radio.started());
        const ProgramRun run = runProgram({"update", radio.device()});
        QCOMPARE(run.status, 0);
        const QByteArray name = radio.device().toUtf8();
        const qsizetype write = run.out.indexOf(name + ": write\n");
        const qsizetype end = run.out.indexOf(name + ": end\n");
        QVERIFY(write >= 0 && end > write);
        QStringList tenths;
        // MultilineOption makes ^ and $ match at each line, so every percentage line is found on
        // its own. The trailing group is minutes and seconds, as two digits each.
        const QRegularExpression line("^" + QRegularExpression::escape(radio.device()) +
                                          ": write (\\d+) % \\(\\d\\d:\\d\\d\\)$",
                                      QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(QString::fromUtf8(run.out)); it.hasNext();) {
            const auto match = it.next();
            // Every percentage line must fall between the radio's "write" and "end" lines.
            QVERIFY(match.capturedStart() > write && match.capturedStart() < end);
            tenths << match.captured(1);
        }
        // Exactly ten lines are expected, rising by 10 from 10 to 100, with no 0 % line and no
        // repeats.
        QCOMPARE(tenths, QStringList({"10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}));
    }

    // The JSON document says what was run and when each radio began and ended.
    void jsonDescribesTheRun_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("baud");
        QTest::addColumn<bool>("bootBlock");
        // boot_block is expected true only for the TORVANE row. The "1234" row still completes at
        // the default baud with boot_block false.
        QTest::newRow("defaults") << QStringList{} << 57600 << false;
        QTest::newRow("38400 baud") << QStringList{"--baud", "38400"} << 38400 << false;
        QTest::newRow("access code") << QStringList{"--access-code", "TORVANE"} << 57600 << true;
        QTest::newRow("not the access code") << QStringList{"--access-code", "1234"} << 57600 << false;
    }

    void jsonDescribesTheRun() {
        QFETCH(QStringList, options);
        QFETCH(int, baud);
        QFETCH(bool, bootBlock);
        PtySimulator radio;
        QVERIFY(radio.started());
        // Each bound gets a millisecond of slack, since the program's stamps are read back at
        // millisecond precision.
        const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
        const ProgramRun run =
            runProgram(QStringList{"update", "--json"} + options + QStringList{radio.device()});
        const QDateTime after = QDateTime::currentDateTimeUtc().addMSecs(1);
        QCOMPARE(run.status, 0);
        const QJsonObject results = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(results.value("schema").toInt(), 1);
        // The expected version is the last space-separated word of the --version output.
        const QByteArray version = runProgram({"--version"}).out.trimmed().split(' ').last();
        QCOMPARE(results.value("program_version").toString().toUtf8(), version);
        QCOMPARE(results.value("baud").toInt(), baud);
        // Comparing as a QVariant requires a JSON boolean. A missing key gives an invalid variant
        // and fails.
        QCOMPARE(results.value("boot_block").toVariant(), QVariant(bootBlock));
        const QJsonObject r = radioResult(results, radio.device());
        // The stamps must be UTC, in ISO form with exactly three fraction digits and a trailing Z.
        const QRegularExpression iso("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$");
        for (const char* key : {"start", "end"})
            QVERIFY2(iso.match(r.value(key).toString()).hasMatch(), qPrintable(r.value(key).toString()));
        const QDateTime start = QDateTime::fromString(r.value("start").toString(), Qt::ISODateWithMs);
        const QDateTime end = QDateTime::fromString(r.value("end").toString(), Qt::ISODateWithMs);
        // The radio's start and end must lie in order inside the window measured around the run.
        QVERIFY(before <= start && start <= end && end <= after);
    }

    // With --json, a run that never starts still leaves one document on
    // standard output, with the reason; the reason also goes to standard error.
    void jsonWhenNothingRuns_data() {
        // EMPTY and RADIO are placeholders for the temporary image and the simulator's device. The
        // unknown --fast option is expected to be named in the error as "fast".
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("bad baud") << QStringList{"--baud", "115200", "COM1"} << "--baud 115200";
        QTest::newRow("unknown option") << QStringList{"--fast", "COM1"} << "fast";
        QTest::newRow("no port") << QStringList{} << "no PORT given";
        QTest::newRow("no serial device") << QStringList{"/dev/null"} << "/dev/null: not a serial device";
        QTest::newRow("refused image") << QStringList{"--image", "EMPTY", "RADIO"} << "refused";
    }

    void jsonWhenNothingRuns() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        PtySimulator radio;
        QVERIFY(radio.started());
        QTemporaryDir dir;
        QFile empty(dir.filePath("empty.mot"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        // Both placeholders are filled in before the program is run.
        arguments.replaceInStrings("EMPTY", empty.fileName()).replaceInStrings("RADIO", radio.device());
        const ProgramRun run = runProgram(QStringList{"update", "--json"} + arguments);
        QCOMPARE(run.status, 2);
        // The parse status is checked, so standard output must be a single well-formed JSON
        // document, not merely contain one.
        QJsonParseError parse{};
        const QJsonObject document = QJsonDocument::fromJson(run.out, &parse).object();
        QCOMPARE(parse.error, QJsonParseError::NoError);
        QCOMPARE(document.value("schema").toInt(), 1);
        QVERIFY2(document.value("error").toString().contains(error), run.out.constData());
        QVERIFY(run.err.contains(error.toUtf8()));
        // Whatever the reason, the simulator received no bytes.
        QCOMPARE(radio.stop().value("bytes_received"), QByteArray("0"));
    }

    // A COM number resolves through RQV5_COM<n> as in the window.
    void comNumbersResolveAsInTheWindow() {
        PtySimulator radio;
        QVERIFY(radio.started());
        QProcess program;
        QProcessEnvironment env = terminalEnvironment();
        // Only the copied environment of this child gets RQV5_COM7, so the test's own environment
        // is left unchanged.
        env.insert("RQV5_COM7", radio.device());
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(RQV5_PROGRAM), {"update", "--json", "COM7"});
        const ProgramRun run = finishProgram(program);
        QCOMPARE(run.status, 0);
        // The result is found under the port as given, "COM7", while "device" must hold the path
        // it resolved to.
        const QJsonObject r = radioResult(QJsonDocument::fromJson(run.out).object(), "COM7");
        QCOMPARE(r.value("device").toString(), radio.device());
        QCOMPARE(r.value("outcome").toString(), QStringLiteral("Completed."));
    }
};

// Provides main with a QCoreApplication, without a GUI. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(CliUpdateTest)
#include "tst_cli_update.moc"
