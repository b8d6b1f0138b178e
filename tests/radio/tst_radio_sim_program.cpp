// The simulator program on a real pseudo-terminal, driven with plain POSIX I/O.

#include "pty_available.h"
#include "radio_test_util.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

using namespace rqv5::sim;
using namespace rqv5::sim::test;

const QByteArray identify = "QZ~RQ-V5\r";
const QByteArray framedOK = QByteArray::fromHex("0d0a4f4b0d0a");
const QByteArray framedRE = QByteArray::fromHex("0d0a52450d0a");

// Reads until `n` bytes came, the line hangs up, or `boundMs` passes (a bound
// against hanging, not a measurement).
QByteArray readAtLeast(int fd, int n, int boundMs = 5000) {
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    while (got.size() < n && timer.elapsed() < boundMs) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        char buffer[256];
        const ssize_t r = ::read(fd, buffer, sizeof buffer);
        if (r <= 0)
            break;
        got.append(buffer, r);
    }
    return got;
}

// The simulator as a child process.
class SimProcess {
public:
    ~SimProcess() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    // The device it serves, empty when it did not start.
    QString start(const QStringList& arguments = {}) {
        process.start(QStringLiteral(RQV5_RADIO_SIM), arguments);
        while (!process.canReadLine() && process.waitForReadyRead(5000)) {
        }
        return QString::fromLocal8Bit(process.readLine()).trimmed();
    }

    // Sends one command line on standard input and returns the line it answers.
    QByteArray command(const QByteArray& line) {
        process.write(line + '\n');
        process.waitForBytesWritten(5000);
        return replyLine();
    }

    QByteArray replyLine() {
        while (!process.canReadLine() && process.waitForReadyRead(5000)) {
        }
        return process.readLine().trimmed();
    }

    // Stops it the way a harness does and reads its summary.
    QMap<QString, QString> stop() {
        if (process.state() != QProcess::NotRunning)
            process.terminate();
        return summary();
    }

    QMap<QString, QString> summary() {
        process.waitForFinished(5000);
        QMap<QString, QString> values;
        for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
            const auto eq = line.indexOf('=');
            if (eq > 0)
                values.insert(QString::fromLatin1(line.first(eq)), QString::fromLatin1(line.sliced(eq + 1)));
        }
        return values;
    }

    QProcess process;
};

int openDevice(const QString& device) {
    return ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY);
}

// Writes `message` and reads back `expected` bytes, or what came within `boundMs`.
QByteArray talk(int fd, const QByteArray& message, qsizetype expected, int boundMs = 5000) {
    if (::write(fd, message.constData(), message.size()) != message.size())
        return "write failed";
    return readAtLeast(fd, static_cast<int>(expected), boundMs);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestRadioSimProgram : public QObject {
    Q_OBJECT

private slots:
    void init() { RQV5_REQUIRE_PTY(); }

    void identifyOverAPseudoTerminal() {
        QTemporaryDir dir;
        const QString dump = dir.filePath("flash.bin");
        SimProcess sim;
        const QString device = sim.start({"--dump", dump});
        // /dev/ptmx is there, so a simulator that does not start is a fault.
        QVERIFY2(!device.isEmpty(), qPrintable("the simulator did not start: " +
                                               QString::fromLocal8Bit(sim.process.readAllStandardError())));

        // The program under test closes and reopens its port between steps.
        for (int round = 0; round < 2; ++round) {
            const int fd = openDevice(device);
            QVERIFY2(fd >= 0, qPrintable(device));
            QCOMPARE(::write(fd, identify.constData(), identify.size()), identify.size());
            QCOMPARE(readAtLeast(fd, 15), identify + framedOK);
            ::close(fd);
        }

        const auto summary = sim.stop();
        QCOMPARE(sim.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(sim.process.exitCode(), 0);
        QCOMPARE(summary.value("identify"), "2");
        QCOMPARE(summary.value("bytes_received"), "18");
        QCOMPARE(summary.value("bytes_sent"), "30");
        QCOMPARE(summary.value("hung_up"), "0");
        QCOMPARE(summary.value("flash_crc32"), "ca86ee3b");
        QCOMPARE(summary.value("line_baud"), "57600");
        for (const char* key : {"bytes_ignored", "bytes_discarded", "connect", "pin", "be", "pg", "ed",
                                "legacy", "unknown", "bad_check_bytes", "rejected", "unerased_writes",
                                "erased_blocks", "idle_ms", "line_ms", "elapsed_ms"})
            QVERIFY2(summary.contains(key), key);
        QCOMPARE(QFileInfo(dump).size(), 0x40000);
    }

    void hangUpClosesTheLine() {
        SimProcess sim;
        const QString device = sim.start({"--hang-up-after", "identify:1"});
        QVERIFY2(!device.isEmpty(), "the simulator did not start");
        const int fd = openDevice(device);
        QVERIFY(fd >= 0);
        ::write(fd, identify.constData(), identify.size());
        // Whatever arrives before the cable goes, the line then ends.
        readAtLeast(fd, 1000);
        pollfd p{fd, POLLIN, 0};
        QVERIFY(poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR)));
        ::close(fd);

        const auto summary = sim.summary(); // it leaves by itself
        QCOMPARE(sim.process.exitCode(), 0);
        QCOMPARE(summary.value("hung_up"), "1");
        // The hang-up above is the proof the line ended. Opening the device
        // again proves nothing: once the simulator is gone, the kernel hands
        // its pseudo-terminal's number to the next program that asks, often
        // another test running beside this one.
    }

    void replyToAClosedPortIsDiscarded() {
        SimProcess sim;
        const QString device = sim.start({"--late", "identify:300"});
        QVERIFY2(!device.isEmpty(), "the simulator did not start");
        int fd = openDevice(device);
        ::write(fd, identify.constData(), identify.size());
        ::close(fd);
        QThread::msleep(600); // past the late reply, with the port closed

        fd = openDevice(device);
        const QByteArray connect = "QZ~FLASH\r";
        ::write(fd, connect.constData(), connect.size());
        QCOMPARE(readAtLeast(fd, 13), connect + "CT\r\n");
        ::close(fd);
        const auto summary = sim.stop();
        // The late reply is always discarded; the echo only when it is ready after
        // the close, which depends on how fast this machine gets there.
        const int discarded = summary.value("bytes_discarded").toInt();
        QVERIFY2(discarded == framedOK.size() || discarded == identify.size() + framedOK.size(),
                 qPrintable(QString::number(discarded)));
    }

    // The adapter passes a full packet on at once and holds the tail for its
    // latency timer, which the full packet restarted.
    void adapterLatencyHoldsTheTail() {
        SimProcess sim;
        const QString device = sim.start({"--latency-ms", "300"});
        // /dev/ptmx is there (init), so a simulator without its pseudo-terminal is a fault.
        QVERIFY2(!device.isEmpty(), qPrintable("the simulator did not start: " +
                                               QString::fromLocal8Bit(sim.process.readAllStandardError())));
        const int fd = openDevice(device);
        QVERIFY(fd >= 0);
        // Unknown text of 70 bytes: echoed, not answered.
        const QByteArray text = "QZ~" + QByteArray(66, 'A') + '\r';
        QCOMPARE(::write(fd, text.constData(), text.size()), text.size());
        QElapsedTimer timer;
        timer.start();
        const QByteArray packet = readAtLeast(fd, 62, 2000);
        const qint64 packetAt = timer.elapsed();
        QCOMPARE(packet, text.first(62));
        const QByteArray tail = readAtLeast(fd, 8, 2000);
        const qint64 tailAt = timer.elapsed();
        ::close(fd);
        QCOMPARE(tail, text.sliced(62));
        // Never earlier than the latency; how much later depends on this machine.
        QVERIFY2(tailAt - packetAt >= 250, qPrintable(QStringLiteral("%1 ms").arg(tailAt - packetAt)));
        QCOMPARE(sim.stop().value("bytes_sent"), "70");
    }

    // The port stays open throughout, and the radio answers at once: an answer
    // to an identify the cable alone should have only echoed would stand ahead
    // of the next echo.
    void putOnAndTakeOff() {
        SimProcess sim;
        const QString device = sim.start({"--cable-only"});
        QVERIFY2(!device.isEmpty(), "the simulator did not start");
        const int fd = openDevice(device);
        QVERIFY(fd >= 0);
        QCOMPARE(talk(fd, identify, identify.size()), identify);
        QCOMPARE(sim.command("put-on"), "radio 1 on");
        QCOMPARE(talk(fd, identify, 15), identify + framedOK);
        QCOMPARE(sim.command("take-off"), "radio 1 off");
        QCOMPARE(talk(fd, identify, identify.size()), identify);
        QCOMPARE(sim.command("take-off"), "no radio on the cable");
        QCOMPARE(sim.command("put-on --identify-code RE"), "radio 2 on");
        QCOMPARE(talk(fd, identify, 15), identify + framedRE);
        // A put-on while a radio is on takes that one off first.
        QCOMPARE(sim.command("put-on"), "radio 2 off");
        QCOMPARE(sim.replyLine(), "radio 3 on");
        QCOMPARE(talk(fd, identify, 15), identify + framedOK);
        ::close(fd);

        const auto summary = sim.stop();
        QCOMPARE(sim.process.exitCode(), 0);
        QCOMPARE(summary.value("radios"), "3");
        QCOMPARE(summary.value("identify"), "5");
        QCOMPARE(summary.value("bytes_sent"), QString::number(5 * 9 + 3 * 6));
    }

    // Each radio keeps its own flash: what was written to one is not in the
    // other, and each is dumped on its own.
    void radiosHaveFlashesOfTheirOwn() {
        QTemporaryDir dir;
        const QString radios = dir.filePath("radios");
        SimProcess sim;
        const QString device = sim.start({"--dump-dir", radios, "--dump", dir.filePath("at-exit.bin")});
        QVERIFY2(!device.isEmpty(), "the simulator did not start");
        const QByteArray first = programPacket(0xC0000, QByteArray::fromHex("0102030405"));
        const QByteArray second = programPacket(0xC0400, QByteArray::fromHex("0a0b0c"));
        const int fd = openDevice(device);
        QVERIFY(fd >= 0);
        QCOMPARE(talk(fd, first, 1036), first + "PG\r\n");
        QCOMPARE(sim.command("take-off"), "radio 1 off");
        QCOMPARE(sim.command("put-on"), "radio 2 on");
        QCOMPARE(talk(fd, second, 1036), second + "PG\r\n");
        ::close(fd);
        const auto summary = sim.stop();
        QCOMPARE(sim.process.exitCode(), 0);
        QCOMPARE(summary.value("radios"), "2");

        const QByteArray fresh = RadioModel::initialFlash();
        const auto programmed = [&fresh](qsizetype at, const QByteArray& data) {
            QByteArray flash = fresh;
            for (qsizetype i = 0; i < data.size(); ++i)
                flash[at + i] = static_cast<char>(flash[at + i] & data[i]);
            return flash;
        };
        const QByteArray one = readFile(radios + "/radio-1.bin");
        const QByteArray two = readFile(radios + "/radio-2.bin");
        QCOMPARE(one.size(), 0x40000);
        QCOMPARE(one, programmed(0, QByteArray::fromHex("0102030405")));
        QCOMPARE(two, programmed(0x400, QByteArray::fromHex("0a0b0c")));
        QCOMPARE(readFile(dir.filePath("at-exit.bin")), two);
        QVERIFY(!QFile::exists(radios + "/radio-3.bin"));
    }

    // After the end of loading the radio restarts: the cable echoes, the radio
    // does not answer, until it is up again.
    void silentAfterEnd() {
        SimProcess sim;
        const QString device = sim.start({"--cable-only"});
        QVERIFY2(!device.isEmpty(), "the simulator did not start");
        QCOMPARE(sim.command("put-on --silent-after-end 3000"), "radio 1 on");
        const int fd = openDevice(device);
        QVERIFY(fd >= 0);
        QCOMPARE(talk(fd, endPacket(), 1036), endPacket() + "ED\r\n");
        QCOMPARE(talk(fd, identify, identify.size()), identify);
        // Ask until it is up again: the first answer is the only one, so no
        // identify made while it restarted was answered.
        QByteArray answer;
        for (int tries = 0; tries < 20 && answer != identify + framedOK; ++tries) {
            answer = talk(fd, identify, 15, 500);
            QVERIFY(answer == identify || answer == identify + framedOK);
        }
        QCOMPARE(answer, identify + framedOK);
        ::close(fd);
        QCOMPARE(sim.stop().value("ed"), "1");
    }

    // What the cable carried is counted with a radio on it or not, so that a
    // test can wait for a number of probes.
    void countsWhatTheCableCarried() {
        SimProcess sim;
        const QString device = sim.start({"--cable-only"});
        QVERIFY2(!device.isEmpty(), "the simulator did not start");
        const int fd = openDevice(device);
        QVERIFY(fd >= 0);
        QCOMPARE(talk(fd, identify, identify.size()), identify); // only the cable's echo
        QCOMPARE(sim.command("put-on"), "radio 1 on");
        QCOMPARE(talk(fd, identify, 15), identify + framedOK);
        ::close(fd);
        QCOMPARE(sim.command("count identify"), "identify 2");
        QCOMPARE(sim.command("count PG"), "pg 0");
        QCOMPARE(sim.command("count any"), "any 2");
    }

    void refusedCommands_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("unknown command") << QByteArray("juggle") << QByteArray("\"juggle\" is no command");
        QTest::newRow("unknown kind") << QByteArray("put-on --ng xx:1") << QByteArray("unknown kind \"xx\"");
        QTest::newRow("unknown option") << QByteArray("put-on --bogus") << QByteArray("bogus");
        QTest::newRow("the cable's rate") << QByteArray("put-on --baud 9600") << QByteArray("--baud");
        QTest::newRow("the dump") << QByteArray("put-on --dump=x.bin") << QByteArray("--dump");
        QTest::newRow("stray argument") << QByteArray("put-on radio") << QByteArray("\"radio\"");
        QTest::newRow("take-off with an argument") << QByteArray("take-off now") << QByteArray("no command");
        QTest::newRow("count of no kind") << QByteArray("count xx") << QByteArray("\"xx\" is no KIND");
        QTest::newRow("count of nothing") << QByteArray("count") << QByteArray("no command");
    }
    void refusedCommands() {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, reason);
        SimProcess sim;
        const QString device = sim.start();
        QVERIFY2(!device.isEmpty(), "the simulator did not start");
        const QByteArray reply = sim.command(line);
        QVERIFY2(reply.startsWith("refused: ") && reply.contains(reason), reply.constData());
        // The radio on the cable is still the first one.
        const int fd = openDevice(device);
        QCOMPARE(talk(fd, identify, 15), identify + framedOK);
        ::close(fd);
        QCOMPARE(sim.stop().value("radios"), "1");
    }

    void helpListsTheAdapterLatency() {
        QProcess process;
        process.start(QStringLiteral(RQV5_RADIO_SIM), {"--help"});
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(process.readAllStandardOutput().contains("--latency-ms <ms>"));
    }

    void badOptions_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("unknown option") << QStringList{"--bogus"};
        QTest::newRow("unknown kind") << QStringList{"--ng", "xx:1"};
        QTest::newRow("count missing") << QStringList{"--ng", "be"};
        QTest::newRow("zero count") << QStringList{"--ng", "be:0"};
        QTest::newRow("rate not a number") << QStringList{"--baud", "fast"};
        QTest::newRow("negative time") << QStringList{"--late", "pg:-5"};
        QTest::newRow("latency not a time") << QStringList{"--latency-ms", "soon"};
        QTest::newRow("negative latency") << QStringList{"--latency-ms", "-1"};
        QTest::newRow("odd hex") << QStringList{"--garbage", "abc"};
        QTest::newRow("value missing") << QStringList{"--dump"};
        QTest::newRow("stray argument") << QStringList{"/dev/ttyS0"};
        QTest::newRow("restart not a time") << QStringList{"--silent-after-end", "soon"};
        QTest::newRow("a radio's fault on an empty cable") << QStringList{"--cable-only", "--ng", "be:1"};
    }
    void badOptions() {
        QFETCH(QStringList, arguments);
        QProcess process;
        process.start(QStringLiteral(RQV5_RADIO_SIM), arguments);
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardOutput().isEmpty());
        QVERIFY(process.readAllStandardError().startsWith("rqv5-radio-sim: "));
    }
};

QTEST_GUILESS_MAIN(TestRadioSimProgram)
#include "tst_radio_sim_program.moc"
