// Many radios at once, in this process: each radio on its own thread against
// the simulator program on a pseudo-terminal. Every radio ends with its own
// outcome, a port that cannot be opened fails only its own radio, and a stop
// abandons every radio at its next wait with its port closed.
#include "firmware.h"
#include "link/update_runner.h"
#include "pty_available.h"
#include "pty_simulator.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <memory>
#include <set>
#include <unistd.h>

using namespace rqv5;
using namespace rqv5::test;

namespace {

// The files this process holds open, as paths.
QStringList openFiles() {
    QStringList paths;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
        char target[4096];
        const ssize_t n = ::readlink(qPrintable(fds.filePath(fd)), target, sizeof target - 1);
        if (n > 0)
            paths << QString::fromLocal8Bit(target, int(n));
    }
    return paths;
}

struct Radios {
    std::vector<std::unique_ptr<PtySimulator>> sims;
    QList<RadioPort> ports;

    bool add(const QStringList& options = {}) {
        sims.push_back(std::make_unique<PtySimulator>(options));
        ports.append({sims.back()->device(), 0, sims.back()->device()});
        return sims.back()->started();
    }
};

// Where the runner's signals arrived: true when every one came on the test's thread.
struct ThreadWatch {
    bool onOwnThread = true;
    void watch(UpdateRunner& runner) {
        QThread* own = QThread::currentThread();
        const auto check = [this, own] { onOwnThread = onOwnThread && QThread::currentThread() == own; };
        QObject::connect(&runner, &UpdateRunner::stepStarted, check);
        QObject::connect(&runner, &UpdateRunner::writeProgress, check);
        QObject::connect(&runner, &UpdateRunner::radioFinished, check);
    }
};

constexpr int RunMs = 120000;

} // namespace

class UpdateRunnerTest : public QObject {
    Q_OBJECT

private slots:
    void init() { RQV5_REQUIRE_PTY(); }

    void everyRadioCompletes() {
        Radios radios;
        for (int i = 0; i < 3; ++i)
            QVERIFY(radios.add());
        UpdateRunner runner(embeddedImage(), UpdateOptions{}, radios.ports);
        ThreadWatch threads;
        threads.watch(runner);
        QSignalSpy steps(&runner, &UpdateRunner::stepStarted);
        QSignalSpy finished(&runner, &UpdateRunner::radioFinished);
        QSignalSpy done(&runner, &UpdateRunner::allFinished);
        runner.start();
        QVERIFY(done.wait(RunMs));
        QCOMPARE(done.size(), 1);
        QCOMPARE(finished.size(), 3);
        QVERIFY(threads.onOwnThread);
        QVERIFY(runner.isFinished());
        QVERIFY(runner.allPassed());
        for (int i = 0; i < 3; ++i) {
            const UpdateRunner::Radio& radio = runner.radio(i);
            QVERIFY(radio.finished);
            QCOMPARE(radio.result.outcome.text, QStringLiteral("Completed."));
            QCOMPARE(radio.result.interrupted, false);
            QCOMPARE(radio.result.packets.sent, 252); // BE, 250 chunks, ED
            QVERIFY(radio.started.isValid() && radio.started <= radio.ended);
            QCOMPARE(radio.started.timeSpec(), Qt::UTC);
            QList<UpdateStep> seen;
            for (const QList<QVariant>& s : steps)
                if (s.at(0).toInt() == i)
                    seen << s.at(1).value<UpdateStep>();
            const QList<UpdateStep> all{UpdateStep::Identify, UpdateStep::Connect, UpdateStep::Erase,
                                        UpdateStep::Write, UpdateStep::End};
            QCOMPARE(seen, all);
            radios.sims[std::size_t(i)]->stop();
            const QString mismatch =
                updatedFlashMismatch(radios.sims[std::size_t(i)]->flash(), embeddedImage());
            QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        }
    }

    // A refusing radio and a device that is not there end only their own update.
    void failuresStayWithTheirRadio_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<UpdateStep>("step");
        QTest::addColumn<QString>("code");
        QTest::newRow("NG to every chunk")
            << QStringList{"--ng", "pg:100000"} << QStringLiteral("Write failed.") << UpdateStep::Write
            << QStringLiteral("write_failed");
        QTest::newRow("erase refused") << QStringList{"--ng", "be:100"} << QStringLiteral("Erase failed.")
                                       << UpdateStep::Erase << QStringLiteral("erase_failed");
        QTest::newRow("another region")
            << QStringList{"--identify-code", "RE"} << QStringLiteral("Region error") << UpdateStep::Identify
            << QStringLiteral("region_error");
    }

    void failuresStayWithTheirRadio() {
        QFETCH(QStringList, options);
        QFETCH(QString, outcome);
        QFETCH(UpdateStep, step);
        QFETCH(QString, code);
        Radios radios;
        QVERIFY(radios.add());
        QVERIFY(radios.add(options));
        const QString missing = QStringLiteral("/dev/rqv5-runner-none");
        radios.ports.append({missing, 0, missing});
        UpdateRunner runner(embeddedImage(), UpdateOptions{}, radios.ports);
        QSignalSpy done(&runner, &UpdateRunner::allFinished);
        runner.start();
        QVERIFY(done.wait(RunMs));
        QVERIFY(!runner.allPassed());

        QCOMPARE(runner.radio(0).result.outcome.text, QStringLiteral("Completed."));
        QCOMPARE(outcomeCode(runner.radio(0).result), QStringLiteral("completed"));
        QVERIFY(!runner.radio(0).result.openFailure);

        const RadioResult& refused = runner.radio(1).result;
        QCOMPARE(refused.outcome.text, outcome);
        QCOMPARE(refused.outcome.step, step);
        QCOMPARE(outcomeCode(refused), code);
        QCOMPARE(refused.interrupted, false);
        QVERIFY(!refused.openFailure);

        const RadioResult& absent = runner.radio(2).result;
        QCOMPARE(absent.outcome.text, QStringLiteral("Error"));
        QCOMPARE(absent.outcome.step, UpdateStep::Identify);
        QCOMPARE(absent.packets.sent, 0);
        QVERIFY(absent.openFailure);
        QCOMPARE(absent.openFailure->reason, PortOpenFailure::Reason::NoSuchDevice);
        QCOMPARE(absent.openFailure->device, missing);
        QCOMPARE(outcomeCode(absent), QStringLiteral("identify_failed"));
        QCOMPARE(absent.diagnosisCode(), DiagnosisCode::PortNotOpened);

        radios.sims[0]->stop();
        const QString mismatch = updatedFlashMismatch(radios.sims[0]->flash(), embeddedImage());
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QCOMPARE(radios.sims[1]->stop().value("ed"), QByteArray("0"));
    }

    // A stop in the middle of the write abandons every radio at its next wait:
    // each closes its port and sends nothing more, and is reported as
    // interrupted in the step it was in.
    void stopMidWriteAbandonsEveryRadio() {
        // Paced like a real line, so the write lasts long enough to be stopped.
        const QStringList paced{"--baud", "57600", "--frame-us", "1000"};
        Radios radios;
        for (int i = 0; i < 3; ++i)
            QVERIFY(radios.add(paced));
        UpdateRunner runner(embeddedImage(), UpdateOptions{}, radios.ports);
        std::set<int> writing;
        connect(&runner, &UpdateRunner::writeProgress, this,
                [&writing](int radio, int, int) { writing.insert(radio); });
        QSignalSpy finished(&runner, &UpdateRunner::radioFinished);
        QSignalSpy done(&runner, &UpdateRunner::allFinished);
        runner.start();
        QTRY_VERIFY_WITH_TIMEOUT(writing.size() == 3, 30000);
        QCOMPARE(finished.size(), 0);
        runner.stop();
        QVERIFY(runner.stopRequested());
        QVERIFY(done.wait(RunMs));
        QCOMPARE(finished.size(), 3);

        const QStringList open = openFiles();
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(!open.contains(radios.ports[i].device),
                     qPrintable(radios.ports[i].device + " still open"));
            const RadioResult& result = runner.radio(i).result;
            QCOMPARE(result.interrupted, true);
            QCOMPARE(result.outcome.step, UpdateStep::Write);
            QCOMPARE(outcomeCode(result), QStringLiteral("interrupted"));
            QCOMPARE(result.diagnosisCode(), DiagnosisCode::Interrupted);
            const auto summary = radios.sims[std::size_t(i)]->stop();
            QCOMPARE(summary.value("ed"), QByteArray("0"));
            QVERIFY(summary.value("pg").toInt() < 250);
            // What the radio took in is no more than the runner says it sent
            // before it stopped: BE and the chunks.
            QVERIFY(summary.value("be").toInt() + summary.value("pg").toInt() <= result.packets.sent);
            QCOMPARE(summary.value("bad_check_bytes"), QByteArray("0"));
        }
        QVERIFY(!runner.allPassed());
    }

    // Stopped before it starts, no radio is touched.
    void stopBeforeStartOpensNoPort() {
        Radios radios;
        QVERIFY(radios.add());
        UpdateRunner runner(embeddedImage(), UpdateOptions{}, radios.ports);
        QSignalSpy done(&runner, &UpdateRunner::allFinished);
        runner.stop();
        runner.start();
        QVERIFY(done.wait(RunMs));
        QCOMPARE(runner.radio(0).result.interrupted, true);
        QCOMPARE(radios.sims[0]->stop().value("bytes_received"), QByteArray("0"));
    }
};

QTEST_GUILESS_MAIN(UpdateRunnerTest)
#include "tst_update_runner.moc"
