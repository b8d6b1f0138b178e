// What the technician is told about a failed update, when a cable that
// keeps failing while the others complete is pointed out, and when the
// station's pace is worth showing.
#include "cable_slots.h"
#include "station/advice.h"
#include "station/cable_history.h"
#include "station/cable_words.h"
#include "station/port_holders.h"
#include "station/station.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace rqv5;
using namespace rqv5::test;

// Registers both enums with Qt's meta-type system so that QTest::addColumn and QFETCH can carry
// them as data columns.
Q_DECLARE_METATYPE(rqv5::UpdateStep)
Q_DECLARE_METATYPE(rqv5::DiagnosisCode)

class AdviceTest : public QObject {
    Q_OBJECT

private slots:
    // Each row is a failure's step, its code, the tries the link counted and the cable's failure
    // count, together with the exact sentence the technician reads. The rows show three patterns.
    // "(N tries)" appears only with the refused code. "no working firmware" appears only for the
    // erase and the write. The cable hint is added at the second failure.
    void advice_data() {
        QTest::addColumn<UpdateStep>("step");
        QTest::addColumn<DiagnosisCode>("code");
        QTest::addColumn<int>("tries");
        QTest::addColumn<int>("failuresOnCable");
        QTest::addColumn<QString>("text");
        using S = UpdateStep;
        using D = DiagnosisCode;
        // The tries column shows in the text as "(10 tries)". With one failure on the cable there
        // is no hint to try another cable.
        QTest::newRow("write refused") << S::Write << D::RefusedPacket << 10 << 1
                                       << "the radio refused to store its firmware (10 tries): the radio has "
                                          "no working firmware; take it "
                                          "off and put it back to try again";
        // The same failure with failuresOnCable at 2 gains the trailing "if it fails again, try
        // another cable".
        QTest::newRow("write refused, second failure on the cable")
            << S::Write << D::RefusedPacket << 10 << 2
            << "the radio refused to store its firmware (10 tries): the radio has no working firmware; take "
               "it "
               "off and put it back to try again; if it fails again, try another cable";
        // A vanished adapter during the write says the firmware is gone and asks for both the
        // adapter and the radio again.
        QTest::newRow("adapter gone during the write")
            << S::Write << D::PortFailed << 0 << 1
            << "the adapter went away during the write: the radio has no working firmware; plug the adapter "
               "back in and put the radio on again";
        // The erase counts as touching the flash just as the write does, so the sentence is the
        // same as in the write case apart from the step's name.
        QTest::newRow("adapter gone during the erase")
            << S::Erase << D::PortFailed << 0 << 1
            << "the adapter went away during the erase: the radio has no working firmware; plug the adapter "
               "back in and put the radio on again";
        // At connect the flash is not yet touched, so the "no working firmware" clause is absent
        // from the same advice.
        QTest::newRow("adapter gone at connect: firmware intact")
            << S::Connect << D::PortFailed << 0 << 1
            << "the adapter went away during the switch to loading firmware: plug the adapter back in and "
               "put "
               "the radio on again";
        // An answer that is not the switch to loading at connect is a plain retry, with no
        // firmware warning.
        QTest::newRow("no switch to loading")
            << S::Connect << D::Answered << 0 << 1
            << "the radio would not switch to loading firmware: take it off and put it back to try again";
        // Echo only, meaning the cable answered but the radio did not, points at how the radio
        // sits on the cable.
        QTest::newRow("silent in the erase") << S::Erase << D::EchoOnly << 0 << 1
                                             << "the radio stopped answering during the erase: the radio has "
                                                "no working firmware; check that it "
                                                "sits firmly on the cable, then take it off and put it back";
        // No signal at all during identify points at the cable and the adapter rather than the
        // radio.
        QTest::newRow("no echo") << S::Identify << D::NoSignal << 0 << 1
                                 << "nothing came back, not even the cable's echo during the first contact: "
                                    "check the cable and the "
                                    "adapter, then put the radio on again";
        // A failure at the end step carries no firmware warning, matching the noFirmware row for
        // End in tst_cable_view.
        QTest::newRow("end not confirmed")
            << S::End << D::Answered << 0 << 1
            << "the radio did not confirm the end of the update: take it off and put it back to try again";
        // Three failures on the cable, yet an interruption never adds the try-another-cable hint.
        // Its advice is simply to put the radio back.
        QTest::newRow("stopped in the write: no cable hint")
            << S::Write << D::Interrupted << 0 << 3
            << "the update was stopped during the write: the radio has no working firmware; put it back on "
               "to "
               "update it";
        // A port that could not be opened is advised as a port problem, not a radio one.
        QTest::newRow("port not opened")
            << S::Identify << D::PortNotOpened << 0 << 1
            << "the adapter could not be opened: check that no other program uses it, then put the radio on "
               "again";
    }

    // The failed slot is built by failedAt(step, code, failuresOnCable, tries). It is then turned
    // into a cable view with no station hold and a zero third argument, and the view's wording is
    // compared.
    void advice() {
        QFETCH(UpdateStep, step);
        QFETCH(DiagnosisCode, code);
        QFETCH(int, tries);
        QFETCH(int, failuresOnCable);
        QFETCH(QString, text);
        // As the station's view of the cable words it.
        QCOMPARE(adviceText(cableView(failedAt(step, code, failuresOnCable, tries), StationHold::None, 0)),
                 text);
    }

    // A cable that cannot be probed: plugging the adapter in helps only when
    // it is not there; a port that is there but would not open says why.
    void unplugged_data() {
        using R = PortOpenFailure::Reason;
        // A reason of -1 leaves portFailure unset, so the slot is unplugged with no open failure
        // recorded.
        QTest::addColumn<int>("reason"); // -1: no failure told (the adapter left the scan)
        QTest::addColumn<QString>("text");
        // With no failure recorded and with NoSuchDevice the advice is the same, because in both
        // cases the adapter is absent.
        QTest::newRow("adapter gone") << -1 << "the adapter is not there: plug it in";
        QTest::newRow("device gone") << int(R::NoSuchDevice) << "the adapter is not there: plug it in";
        // Permission denied names the dialout group and the command that adds the user to it.
        QTest::newRow("permission denied")
            << int(R::PermissionDenied)
            << "this user may not open the port: add the user to the dialout group (sudo usermod -aG dialout "
               "$USER) and log in again";
        // This is the same generic sentence that heldText gives when no holder was seen.
        QTest::newRow("busy") << int(R::Busy) << "another program holds the port: close that program";
        // The parenthesised "input/output error" is the detail string stored in the
        // PortOpenFailure built below.
        QTest::newRow("other") << int(R::Other)
                               << "the port would not open (input/output error): unplug the adapter and plug "
                                  "it in again";
    }

    void unplugged() {
        QFETCH(int, reason);
        QFETCH(QString, text);
        // in() builds a slot status in the given state. The test then adds a port failure only
        // where the row has one.
        SlotStatus slot = in(SlotState::Unplugged);
        // The fields are set in order as an index, the device path, the reason and the detail. The
        // detail is the text the "other" row quotes.
        if (reason >= 0)
            slot.portFailure =
                PortOpenFailure{0, QStringLiteral("/dev/ttyUSB0"), PortOpenFailure::Reason(reason),
                                QStringLiteral("input/output error")};
        QCOMPARE(adviceText(cableView(slot, StationHold::None, 0)), text);
    }

    // The code as the link gave it, the tries from its words; a stop by the
    // operator is an interruption whatever the link saw.
    void factsOfResult_data() {
        // The diagnosis is the link's text, given is the code the link set, and interrupted marks
        // a stop by the operator. The last two columns are what failureFacts must report.
        QTest::addColumn<QString>("diagnosis");
        QTest::addColumn<DiagnosisCode>("given");
        QTest::addColumn<bool>("interrupted");
        QTest::addColumn<DiagnosisCode>("code");
        QTest::addColumn<int>("tries");
        using D = DiagnosisCode;
        // A refused packet passes through unchanged, and the tries stay at 10, the same count its
        // text gives.
        QTest::newRow("refused chunk") << "PG chunk C0000: answered NG, 10 attempts" << D::RefusedPacket
                                       << false << D::RefusedPacket << 10;
        QTest::newRow("echo") << "QZ~FLASH: the cable echoed, the radio did not answer" << D::EchoOnly
                              << false << D::EchoOnly << 0;
        // The link gave no code (None), but interrupted set to true still makes the reported code
        // Interrupted.
        QTest::newRow("stopped") << "stopped: interrupted" << D::None << true << D::Interrupted << 0;
    }

    // A RadioResult failed at the write is filled from the row, and failureFacts is called with 2
    // as the cable's failure count. The step and that count must come back unchanged.
    void factsOfResult() {
        QFETCH(QString, diagnosis);
        QFETCH(DiagnosisCode, given);
        QFETCH(bool, interrupted);
        QFETCH(DiagnosisCode, code);
        QFETCH(int, tries);
        RadioResult result;
        result.outcome.step = UpdateStep::Write;
        result.outcome.text = QStringLiteral("Write failed.");
        result.outcome.diagnosis = diagnosis;
        result.outcome.diagnosisCode = given;
        result.outcome.tries = tries;
        result.interrupted = interrupted;
        const FailureFacts facts = failureFacts(result, 2);
        QCOMPARE(facts.code, code);
        QCOMPARE(facts.tries, tries);
        QCOMPARE(facts.step, UpdateStep::Write);
        QCOMPARE(facts.failuresOnCable, 2);
    }

    // Outcomes in the station's order, as "slot:F" (failed) or "slot:C"
    // (completed); the cables suspect after the last.
    void suspectCable_data() {
        // Each outcome string is "slot:F" or "slot:C". The suspect column lists the cables flagged
        // once every outcome is in.
        QTest::addColumn<QStringList>("outcomes");
        QTest::addColumn<QList<int>>("suspect");
        // Cable 0 fails three times and cable 1 completes in between, so cable 0 is suspect.
        QTest::newRow("three failures while another completes")
            << QStringList{"0:F", "0:F", "1:C", "0:F"} << QList<int>{0};
        // Two failures on cable 0, even with another cable completing, are below the count that
        // flags it.
        QTest::newRow("two failures are not enough") << QStringList{"0:F", "1:C", "0:F"} << QList<int>{};
        // When every cable fails, none is flagged, because no completion elsewhere shows the
        // station itself works.
        QTest::newRow("every cable failing: not the cable")
            << QStringList{"0:F", "1:F", "0:F", "1:F", "0:F", "1:F"} << QList<int>{};
        // A completion only before the failures does not count: another cable must complete during
        // or after cable 0's run of failures.
        QTest::newRow("completed only before the failures")
            << QStringList{"1:C", "0:F", "0:F", "0:F"} << QList<int>{};
        // A completion that arrives after the third failure still flags cable 0.
        QTest::newRow("another completes after the third failure")
            << QStringList{"0:F", "0:F", "0:F", "1:C"} << QList<int>{0};
        // Cable 0 completing itself clears its flag, even after three failures.
        QTest::newRow("a completion on the cable clears it")
            << QStringList{"0:F", "0:F", "1:C", "0:F", "0:C"} << QList<int>{};
        // Cables 0 and 1 each fail three times and cable 2 completes, so both failing cables are
        // flagged.
        QTest::newRow("two cables flagged")
            << QStringList{"0:F", "1:F", "0:F", "1:F", "0:F", "1:F", "2:C"} << QList<int>{0, 1};
    }

    // Every outcome is fed to CableHistories::add, and whatever slots it reports as newly flagged
    // are collected. Afterwards the cables that are suspect now are compared with the row, and
    // each suspect must have been reported exactly once.
    void suspectCable() {
        QFETCH(QStringList, outcomes);
        QFETCH(QList<int>, suspect);
        CableHistories histories;
        QList<int> flaggedOnce;
        for (const QString& o : outcomes)
            flaggedOnce += histories.add(o.section(':', 0, 0).toInt(), o.endsWith('C'));
        QList<int> now;
        // Only slots 0 to 2 are checked, which covers every slot that appears in the rows.
        for (int slot = 0; slot < 3; ++slot)
            if (histories.suspect(slot))
                now << slot;
        QCOMPARE(now, suspect);
        for (const int slot : suspect)
            QCOMPARE(flaggedOnce.count(slot), 1); // flagged once, not at every outcome
        // Cable 0's stored history never grows past CableHistory::Kept, however many outcomes it
        // is given.
        QVERIFY(histories.history(0).outcomes().size() <= CableHistory::Kept);
    }

    void radiosPerHour_data() {
        // updated is every radio tried and completed is those that passed. perHour is the expected
        // pace, or -1 when none is shown.
        QTest::addColumn<int>("updated");
        QTest::addColumn<int>("completed");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<double>("perHour"); // -1: none shown
        // 3 completions in 10 minutes are 3 × 60 / 10 = 18 per hour.
        QTest::newRow("three radios in ten minutes") << 3 << 3 << 10 << 18.0;
        // Four radios reach the count needed for a pace. Only the 2 completions make the rate: 2 ×
        // 60 / 20 = 6.
        QTest::newRow("failures count as radios, not as pace") << 4 << 2 << 20 << 6.0;
        // Two radios are too few for a pace even over a full hour. Three is the smallest count the
        // rows show a pace for.
        QTest::newRow("two radios") << 2 << 2 << 60 << -1.0;
        // Thirty radios in 9 minutes show nothing, so a pace needs at least ten minutes of work.
        QTest::newRow("under ten minutes") << 30 << 30 << 9 << -1.0;
    }

    void radiosPerHour() {
        QFETCH(int, updated);
        QFETCH(int, completed);
        QFETCH(int, minutes);
        QFETCH(double, perHour);
        StationTotals totals;
        totals.passed = completed;
        totals.failed = updated - completed;
        // perHourShown takes milliseconds, so 10 minutes become 600000. The qint64 cast makes the
        // product 64-bit.
        const auto shown = totals.perHourShown(qint64(minutes) * 60000);
        // An empty optional becomes -1.0, matching the column's "none shown".
        QCOMPARE(shown.value_or(-1.0), perHour);
    }

    // Who holds a port is read from /proc: each process's open descriptors
    // (links to what they opened) and its command name. A link to the device
    // counts as the device; this process is not another program.
    void portHoldersFromProc() {
        // A fake /proc tree is laid out in a temporary directory, and portHolders is pointed at it
        // in place of the real one.
        QTemporaryDir dir;
        const QString device = dir.filePath("ttyUSB0");
        // An empty file stands for the device so that the links below have a target that exists.
        QFile(device).open(QIODevice::WriteOnly);
        // A second name for the same device lets the test check that holders are found through a
        // symlink too.
        QVERIFY(QFile::link(device, dir.filePath("by-id-link")));
        const QString proc = dir.filePath("proc");
        // Each fake process gets a comm file holding its name and a newline, and a descriptor 7
        // linked to the path it opened.
        const auto process = [&](const QString& pid, const QString& comm, const QString& opened) {
            QVERIFY(QDir().mkpath(proc + "/" + pid + "/fd"));
            QFile name(proc + "/" + pid + "/comm");
            QVERIFY(name.open(QIODevice::WriteOnly));
            name.write(comm.toUtf8() + "\n");
            QVERIFY(QFile::link(opened, proc + "/" + pid + "/fd/7"));
        };
        // ModemManager holds the device, bash holds an unrelated file, and this test process also
        // holds the device under its own pid.
        process("812", "ModemManager", device);
        process("900", "bash", dir.filePath("other"));
        // This test's own pid holds the device too, yet the expected list leaves it out.
        process(QString::number(::getpid()), "rqv5flash", device);
        // The cgroup directory is never created here, so no service control group can name a
        // holder in this test.
        const QString cgroup = dir.filePath("cgroup");
        const QList<PortHolder> expected{{812, "ModemManager"}};
        QCOMPARE(portHolders(device, proc, cgroup), expected);
        // Looking up the symlink gives the same holders as looking up the device itself.
        QCOMPARE(portHolders(dir.filePath("by-id-link"), proc, cgroup), expected);
        // A path that does not exist has no holders.
        QCOMPARE(portHolders(dir.filePath("gone"), proc, cgroup), QList<PortHolder>());

        // A pseudo-terminal: the process at its master side (a simulated
        // radio, which keeps the slave open too) is the line's far end.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // grantpt and unlockpt must succeed before the slave named by ptsname can be opened.
        QVERIFY(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0);
        // The guard closes the master on every exit from the test, including an early return from
        // a failed QVERIFY.
        const auto closeMaster = qScopeGuard([master] { ::close(master); });
        const QString pts = QString::fromLocal8Bit(::ptsname(master));
        // The slave's number is the last part of its path, for example "5" from "/dev/pts/5". It
        // ties the master descriptor below to this slave.
        const QString number = pts.section('/', -1);
        // The simulated radio holds the slave through descriptor 7.
        process("700", "rqv5-radio-sim", pts);
        // Descriptor 3 of the same process links to /dev/ptmx, which marks it as a master side.
        QVERIFY(QFile::link("/dev/ptmx", proc + "/700/fd/3"));
        QVERIFY(QDir().mkpath(proc + "/700/fdinfo"));
        QFile info(proc + "/700/fdinfo/3");
        QVERIFY(info.open(QIODevice::WriteOnly));
        // The fdinfo entry's tty-index equals the slave's number, so this master is the far end of
        // the very line being asked about.
        info.write("pos:\t0\nflags:\t02\ntty-index:\t" + number.toUtf8() + "\n");
        info.close();
        process("701", "minicom", pts);
        // Only minicom is named. Process 700 holds the master of this line, so it is not counted
        // as another program holding it, even though it also has the slave open.
        QCOMPARE(portHolders(pts, proc, cgroup), (QList<PortHolder>{{701, "minicom"}}));
    }

    // Where the descriptors cannot be read (the service's user, whose sandbox
    // hides other processes too) nobody is seen holding the port: a running
    // ModemManager, found by its service's control group or its name, is
    // named as the likely holder; with none running nobody is named.
    void likelyHolder_data() {
        // cgroupPid is written into ModemManager.service's cgroup.procs, and an empty value means
        // no pid is listed there.
        QTest::addColumn<QString>("cgroupPid"); // in ModemManager.service's cgroup.procs; "" none
        QTest::addColumn<QString>("procName");  // a process /proc shows without its descriptors
        QTest::addColumn<QList<PortHolder>>("holders");
        // A pid found in the service's control group is named as the likely holder, marked by the
        // third field being true.
        QTest::newRow("its control group") << "812\n"
                                           << "" << QList<PortHolder>{{812, "ModemManager", true}};
        // With an empty control group, a process whose comm reads ModemManager is named, using its
        // directory's pid, 455.
        QTest::newRow("its name in /proc")
            << ""
            << "ModemManager" << QList<PortHolder>{{455, "ModemManager", true}};
        // An empty control group and no comm file name no one.
        QTest::newRow("an empty control group: stopped") << ""
                                                         << "" << QList<PortHolder>{};
        // A running program other than ModemManager is never named as a likely holder.
        QTest::newRow("another program running") << ""
                                                 << "minicom" << QList<PortHolder>{};
    }

    void likelyHolder() {
        QFETCH(QString, cgroupPid);
        QFETCH(QString, procName);
        QFETCH(QList<PortHolder>, holders);
        QTemporaryDir dir;
        const QString device = dir.filePath("ttyUSB0");
        QFile(device).open(QIODevice::WriteOnly);
        const QString proc = dir.filePath("proc");
        const QString cgroup = dir.filePath("cgroup");
        // Process 455 gets no fd directory, so its descriptors cannot be read, which is the case
        // this test is about.
        QVERIFY(QDir().mkpath(proc + "/455"));
        // The comm file exists only when the row gives a name.
        if (!procName.isEmpty()) {
            QFile comm(proc + "/455/comm");
            QVERIFY(comm.open(QIODevice::WriteOnly));
            comm.write(procName.toUtf8() + "\n");
        }
        // The service's control-group directory always exists. Its cgroup.procs may still be
        // empty, which the rows read as ModemManager stopped.
        const QString service = cgroup + "/system.slice/ModemManager.service";
        QVERIFY(QDir().mkpath(service));
        QFile procs(service + "/cgroup.procs");
        QVERIFY(procs.open(QIODevice::WriteOnly));
        procs.write(cgroupPid.toUtf8());
        procs.close();
        QCOMPARE(portHolders(device, proc, cgroup), holders);
    }

    void heldText_data() {
        QTest::addColumn<QList<PortHolder>>("holders");
        QTest::addColumn<QString>("text");
        // With no holder seen, the text is the same generic sentence the busy port gives in the
        // unplugged test.
        QTest::newRow("not seen") << QList<PortHolder>{}
                                  << "another program holds the port: close that program";
        // A holder seen through its descriptors is named with its pid, and the advice is to stop
        // it or add the rule.
        QTest::newRow("ModemManager") << QList<PortHolder>{{812, "ModemManager"}}
                                      << "held by ModemManager (pid 812): stop it or add the rule";
        // A holder marked as likely (third field true) gets the hedged wording, which says it may
        // be the one.
        QTest::newRow("ModemManager running, not seen holding it")
            << QList<PortHolder>{{812, "ModemManager", true}}
            << "another program holds the port; ModemManager is running (pid 812) and may be the one: add "
               "the "
               "rule or stop it";
        // With several holders only the first, minicom, is named.
        QTest::newRow("a terminal program")
            << QList<PortHolder>{{4242, "minicom"}, {4250, "cat"}} << "held by minicom (pid 4242): close it";
    }

    void heldText() {
        QFETCH(QList<PortHolder>, holders);
        QFETCH(QString, text);
        QCOMPARE(rqv5::heldText(holders), text);
    }
};

// The test runs under a GUI-less main with a core application only.
QTEST_GUILESS_MAIN(AdviceTest)
#include "tst_advice.moc"
