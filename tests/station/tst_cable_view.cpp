// What a cable shows, decided once for the terminal, the window and the log's
// follower: every state, every kind of failure, the first and the second
// failure on a cable, the pauses with and without a radio on, a flagged cable.
#include "station/cable_view.h"

#include <QTest>

using namespace rqv5;

Q_DECLARE_METATYPE(rqv5::StationHold)
Q_DECLARE_METATYPE(rqv5::CableLook)
Q_DECLARE_METATYPE(rqv5::CableTone)

namespace {

SlotStatus in(SlotState state) {
    SlotStatus slot;
    slot.state = state;
    return slot;
}

// A cable whose last update failed at `step` with `code`, failure number
// `inARow` there.
SlotStatus failedAt(UpdateStep step, DiagnosisCode code, int inARow = 1, int tries = 0) {
    SlotStatus slot = in(SlotState::Failed);
    RadioResult result;
    result.outcome.step = step;
    result.outcome.text = QStringLiteral("Write failed.");
    result.outcome.diagnosisCode = code;
    result.outcome.tries = tries;
    result.seconds = 12.5;
    slot.last = result;
    slot.failed = inARow;
    slot.failuresInARow = inARow;
    return slot;
}

SlotStatus completed() {
    SlotStatus slot = in(SlotState::Completed);
    RadioResult result;
    result.outcome.text = QStringLiteral("Completed.");
    result.seconds = 46.04;
    slot.last = result;
    slot.passed = 1;
    return slot;
}

template <typename F>
SlotStatus with(SlotStatus slot, F change) {
    change(slot);
    return slot;
}

} // namespace

class CableViewTest : public QObject {
    Q_OBJECT

private slots:
    void view_data() {
        QTest::addColumn<SlotStatus>("slot");
        QTest::addColumn<StationHold>("hold");
        QTest::addColumn<CableLook>("look");
        QTest::addColumn<CableTone>("tone");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("advice");
        using S = SlotState;
        using H = StationHold;
        using L = CableLook;
        using T = CableTone;
        using U = UpdateStep;
        using D = DiagnosisCode;
        const H none = H::None;

        QTest::newRow("unplugged") << in(S::Unplugged) << none << L::Unplugged << T::Plain << "unplugged"
                                   << "the adapter is not there: plug it in";
        QTest::newRow("unplugged, busy") << with(in(S::Unplugged),
                                                 [](SlotStatus& s) {
                                                     PortOpenFailure busy;
                                                     busy.reason = PortOpenFailure::Reason::Busy;
                                                     s.portFailure = busy;
                                                 })
                                         << none << L::Unplugged << T::Plain << "unplugged"
                                         << "another program holds the port: close that program";
        QTest::newRow("unplugged in the write")
            << with(failedAt(U::Write, D::PortFailed), [](SlotStatus& s) { s.state = S::Unplugged; }) << none
            << L::Unplugged << T::Plain << "unplugged"
            << "the adapter is not there: the radio has no working firmware; "
               "plug it in";
        QTest::newRow("unplugged in the erase")
            << with(failedAt(U::Erase, D::PortFailed), [](SlotStatus& s) { s.state = S::Unplugged; }) << none
            << L::Unplugged << T::Plain << "unplugged"
            << "the adapter is not there: the radio has no working firmware; "
               "plug it in";
        QTest::newRow("unplugged before the erase")
            << with(failedAt(U::Connect, D::PortFailed), [](SlotStatus& s) { s.state = S::Unplugged; })
            << none << L::Unplugged << T::Plain << "unplugged"
            << "the adapter is not there: plug it in";
        QTest::newRow("no signal") << in(S::NoSignal) << none << L::NoSignal << T::Bad << "no signal"
                                   << "not even the cable's echo comes back: check the cable and the adapter";
        QTest::newRow("in use") << with(in(S::InUse),
                                        [](SlotStatus& s) {
                                            s.detail = QStringLiteral(
                                                "held by ModemManager (pid 812): stop it or add the rule");
                                        })
                                << none << L::NoSignal << T::Bad << "in use"
                                << "held by ModemManager (pid 812): stop it or add the rule";
        QTest::newRow("waiting") << in(S::Waiting) << none << L::Waiting << T::Plain << "waiting for a radio"
                                 << "";
        QTest::newRow("paused, empty")
            << in(S::Waiting) << H::Paused << L::Waiting << T::Plain << "paused: no new radio"
            << "";
        QTest::newRow("paused, radio on") << with(in(S::Waiting), [](SlotStatus& s) { s.radioOn = true; })
                                          << H::Paused << L::Waiting << T::Plain << "radio on, paused"
                                          << "starts when you resume";
        QTest::newRow("stopping, radio on")
            << with(in(S::Waiting), [](SlotStatus& s) { s.radioOn = true; }) << H::Stopping << L::Waiting
            << T::Plain << "stopping: no new radio"
            << "the radio on it is not updated: take it off";
        QTest::newRow("waiting for the log") << in(S::Waiting) << H::WaitingForLog << L::Waiting << T::Plain
                                             << "waiting for the log: no new radio"
                                             << "";
        QTest::newRow("updating") << in(S::Updating) << none << L::Updating << T::Plain << "updating"
                                  << "";
        QTest::newRow("completed") << completed() << none << L::Completed << T::Good << "completed"
                                   << "take it off";
        QTest::newRow("region")
            << in(S::RegionError) << none << L::NotUpdated << T::Bad << "wrong region"
            << "the radio is for another region: take it off; this station does not update it";
        QTest::newRow("not a radio") << in(S::Refused) << none << L::NotUpdated << T::Bad << "not a radio"
                                     << "it answered what no RQ-V5 answers: take it off";

        // Every kind of failure, worded by the advice rule.
        QTest::newRow("write refused")
            << failedAt(U::Write, D::RefusedPacket, 1, 10) << none << L::Failed << T::Bad << "failed"
            << "the radio refused to store its firmware (10 tries): the radio has no "
               "working firmware; take it off and put it back to try again";
        QTest::newRow("write refused, second failure")
            << failedAt(U::Write, D::RefusedPacket, 2, 10) << none << L::Failed << T::Bad << "failed"
            << "the radio refused to store its firmware (10 tries): the radio has no working firmware; take "
               "it "
               "off and put it back to try again; if it fails again, try another cable";
        QTest::newRow("erase, echo only")
            << failedAt(U::Erase, D::EchoOnly) << none << L::Failed << T::Bad << "failed"
            << "the radio stopped answering during the erase: the radio has no "
               "working firmware; check that it sits firmly on the cable, then "
               "take it off and put it back";
        QTest::newRow("identify, no signal")
            << failedAt(U::Identify, D::NoSignal) << none << L::Failed << T::Bad << "failed"
            << "nothing came back, not even the cable's echo during the first "
               "contact: check the cable and the adapter, then put the radio on "
               "again";
        QTest::newRow("connect, timed out")
            << failedAt(U::Connect, D::TimedOut) << none << L::Failed << T::Bad << "failed"
            << "the radio stopped answering in the middle of a reply during the "
               "switch to loading firmware: check that it sits firmly on the "
               "cable, then take it off and put it back";
        QTest::newRow("end, answered")
            << failedAt(U::End, D::Answered) << none << L::Failed << T::Bad << "failed"
            << "the radio did not confirm the end of the update: take it off and put "
               "it back to try again";
        QTest::newRow("write, adapter pulled")
            << failedAt(U::Write, D::PortFailed) << none << L::Failed << T::Bad << "failed"
            << "the adapter went away during the write: the radio has no "
               "working firmware; plug the adapter back in and put the radio "
               "on again";
        QTest::newRow("port not opened")
            << failedAt(U::Identify, D::PortNotOpened) << none << L::Failed << T::Bad << "failed"
            << "the adapter could not be opened: check that no other program uses "
               "it, then put the radio on again";
        QTest::newRow("identify, another region")
            << failedAt(U::Identify, D::OtherRegion) << none << L::Failed << T::Bad << "failed"
            << "the radio is for another region: take it off; this station does not update it";
        QTest::newRow("interrupted in the write") << with(failedAt(U::Write, D::Interrupted),
                                                          [](SlotStatus& s) {
                                                              s.state = S::Interrupted;
                                                              s.last->interrupted = true;
                                                          })
                                                  << H::Stopping << L::Failed << T::Bad << "interrupted"
                                                  << "the update was stopped during the write: the radio has "
                                                     "no working firmware; put it back on to "
                                                     "update it";
        QTest::newRow("flagged")
            << with(failedAt(U::Identify, D::EchoOnly, 3), [](SlotStatus& s) { s.checkCable = true; }) << none
            << L::Failed << T::Bad << "failed"
            << "check this cable: 3 failed in a row while other cables completed; the radio "
               "stopped answering during the first contact: check that it sits firmly on "
               "the cable, then take it off and put it back; if it fails again, try another "
               "cable";
        QTest::newRow("three failures, no other cable completed: not flagged")
            << failedAt(U::Identify, D::EchoOnly, 3) << none << L::Failed << T::Bad << "failed"
            << "the radio stopped answering during the first contact: check that it sits firmly on "
               "the cable, then take it off and put it back; if it fails again, try another "
               "cable";
        QTest::newRow("flagged, radio off")
            << with(in(S::Waiting),
                    [](SlotStatus& s) {
                        s.checkCable = true;
                        s.failuresInARow = 4;
                    })
            << none << L::Waiting << T::Plain << "waiting for a radio"
            << "check this cable: 4 failed in a row while other cables completed";
    }

    void view() {
        QFETCH(SlotStatus, slot);
        QFETCH(StationHold, hold);
        const CableView view = cableView(slot, hold, 3000);
        QTEST(view.look, "look");
        QTEST(view.tone, "tone");
        QTEST(view.state, "state");
        QTEST(view.advice(), "advice");
        // What happened and what to do say it all, the flag aside.
        QCOMPARE(view.happened().isEmpty() && view.action.isEmpty(), view.advice() == view.flag);
    }

    // The outcome as the program words it, once an update has ended here, and
    // what the latest radio came to once it is off.
    void afterTheRadio_data() {
        QTest::addColumn<SlotStatus>("slot");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("lastRadio");
        using S = SlotState;
        QTest::newRow("completed, on") << completed() << "Completed."
                                       << "";
        QTest::newRow("completed, taken off")
            << with(completed(), [](SlotStatus& s) { s.state = S::Waiting; }) << ""
            << "last radio: completed in 46.0 s";
        // The cable's own line says the lost firmware here.
        QTest::newRow("failed, adapter gone") << with(failedAt(UpdateStep::Write, DiagnosisCode::PortFailed),
                                                      [](SlotStatus& s) { s.state = S::Unplugged; })
                                              << ""
                                              << "last radio: the adapter went away during the write";
        QTest::newRow("region, taken off")
            << with(in(S::Waiting), [](SlotStatus& s) { s.notUpdated = S::RegionError; }) << ""
            << "last radio: the radio is for another region, not updated";
        QTest::newRow("never a radio") << in(S::Waiting) << ""
                                       << "";
    }

    void afterTheRadio() {
        QFETCH(SlotStatus, slot);
        const CableView view = cableView(slot, StationHold::None, 3000);
        QTEST(view.outcome, "outcome");
        QTEST(view.lastRadio, "lastRadio");
    }

    void noFirmwareOnlyOnceTheFlashWasTouched_data() {
        QTest::addColumn<UpdateStep>("step");
        QTest::addColumn<bool>("noFirmware");
        QTest::newRow("identify") << UpdateStep::Identify << false;
        QTest::newRow("connect") << UpdateStep::Connect << false;
        QTest::newRow("erase") << UpdateStep::Erase << true;
        QTest::newRow("write") << UpdateStep::Write << true;
        QTest::newRow("end") << UpdateStep::End << false;
    }

    void noFirmwareOnlyOnceTheFlashWasTouched() {
        QFETCH(UpdateStep, step);
        const CableView view = cableView(failedAt(step, DiagnosisCode::EchoOnly), StationHold::None, 3000);
        QTEST(view.noFirmware, "noFirmware");
        QCOMPARE(view.happened().endsWith(QStringLiteral("the radio has no working firmware")),
                 view.noFirmware);
        // What to do says it first, where what happened is not shown.
        QCOMPARE(view.todo().startsWith(QStringLiteral("the radio has no working firmware; ")),
                 view.noFirmware);
    }

    void writeProgress_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("percent");
        const int first = MemoryImage::FirstRow, last = 0xFEFF;
        QTest::newRow("erase") << int(UpdateStep::Erase) << 0 << 0;
        QTest::newRow("first row") << int(UpdateStep::Write) << first << 0;
        QTest::newRow("half") << int(UpdateStep::Write) << first + (last - first) / 2 << 49;
        QTest::newRow("last row") << int(UpdateStep::Write) << last << 100;
        QTest::newRow("end") << int(UpdateStep::End) << 0 << 100;
    }

    void writeProgress() {
        QFETCH(int, step);
        QFETCH(int, row);
        SlotStatus slot = in(SlotState::Updating);
        slot.step = UpdateStep(step);
        slot.row = row;
        slot.lastRow = 0xFEFF;
        QTEST(cableView(slot, StationHold::None, 3000).percent, "percent");
    }

    void slowRestartNoted() {
        SlotStatus slot = completed();
        slot.restartedTooSoon = true;
        QVERIFY(cableView(slot, StationHold::None, 3000).note.contains(QStringLiteral("--rearm-after 8")));
        QVERIFY(cableView(completed(), StationHold::None, 3000).note.isEmpty());
    }
};

QTEST_GUILESS_MAIN(CableViewTest)
#include "tst_cable_view.moc"
