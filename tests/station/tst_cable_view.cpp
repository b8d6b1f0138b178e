// What a cable shows, decided once for the terminal, the window, the log's
// follower and the bus as codes and figures: every state, every kind of
// failure, the first and the second failure on a cable, the pauses with and
// without a radio on, a flagged cable. Their words: tst_cable_words.
#include "cable_slots.h"

#include <QSet>
#include <QTest>

using namespace rqv5;
using namespace rqv5::test;

// Registers each enum used as a data column so QTest::addColumn, QFETCH and QTEST can carry it.
Q_DECLARE_METATYPE(rqv5::StationHold)
Q_DECLARE_METATYPE(rqv5::CableLook)
Q_DECLARE_METATYPE(rqv5::CableTone)
Q_DECLARE_METATYPE(rqv5::CableState)
Q_DECLARE_METATYPE(rqv5::CableTodo)
Q_DECLARE_METATYPE(rqv5::LastRadio)
Q_DECLARE_METATYPE(rqv5::PortProblem)

namespace {

// Builds an unplugged slot that records a failed open with the given reason and the detail
// "Unknown error". facts() expects that detail back as portDetail.
SlotStatus unpluggedWith(PortOpenFailure::Reason reason) {
    return with(in(SlotState::Unplugged), [reason](SlotStatus& s) {
        PortOpenFailure failure;
        failure.reason = reason;
        failure.detail = QStringLiteral("Unknown error");
        s.portFailure = failure;
    });
}

// The slot is taken by value and returned with radioOn set, so the caller's argument is left
// untouched.
SlotStatus radioOn(SlotStatus slot) {
    slot.radioOn = true;
    return slot;
}

} // namespace

class CableViewTest : public QObject {
    Q_OBJECT

private slots:
    void view_data() {
        // Each row is a slot, a station hold and the view expected from them: how it looks, its
        // tone, its state, what the technician should do, and the two flags.
        QTest::addColumn<SlotStatus>("slot");
        QTest::addColumn<StationHold>("hold");
        QTest::addColumn<CableLook>("look");
        QTest::addColumn<CableTone>("tone");
        QTest::addColumn<CableState>("state");
        QTest::addColumn<CableTodo>("todo");
        QTest::addColumn<bool>("tryAnotherCable");
        QTest::addColumn<bool>("noFirmware");
        using S = SlotState;
        using H = StationHold;
        using L = CableLook;
        using T = CableTone;
        using C = CableState;
        using Do = CableTodo;
        using U = UpdateStep;
        using D = DiagnosisCode;
        const H none = H::None;
        using R = PortOpenFailure::Reason;

        // An unplugged slot with no failed open asks for the adapter to be plugged in.
        QTest::newRow("unplugged") << in(S::Unplugged) << none << L::Unplugged << T::Plain << C::Unplugged
                                   << Do::PlugItIn << false << false;
        QTest::newRow("unplugged, busy") << unpluggedWith(R::Busy) << none << L::Unplugged << T::Plain
                                         << C::Unplugged << Do::CloseThatProgram << false << false;
        QTest::newRow("unplugged, no permission")
            << unpluggedWith(R::PermissionDenied) << none << L::Unplugged << T::Plain << C::Unplugged
            << Do::JoinDialout << false << false;
        QTest::newRow("unplugged, would not open")
            << unpluggedWith(R::Other) << none << L::Unplugged << T::Plain << C::Unplugged
            << Do::ReplugAdapter << false << false;
        // A slot that failed in the write and is then unplugged looks plainly unplugged, but
        // noFirmware stays true.
        QTest::newRow("unplugged in the write")
            << with(failedAt(U::Write, D::PortFailed), [](SlotStatus& s) { s.state = S::Unplugged; }) << none
            << L::Unplugged << T::Plain << C::Unplugged << Do::PlugItIn << false << true;
        QTest::newRow("unplugged in the erase")
            << with(failedAt(U::Erase, D::PortFailed), [](SlotStatus& s) { s.state = S::Unplugged; }) << none
            << L::Unplugged << T::Plain << C::Unplugged << Do::PlugItIn << false << true;
        // Unplugged after a failure at connect, before the flash was touched, does not report the
        // firmware as gone.
        QTest::newRow("unplugged before the erase")
            << with(failedAt(U::Connect, D::PortFailed), [](SlotStatus& s) { s.state = S::Unplugged; })
            << none << L::Unplugged << T::Plain << C::Unplugged << Do::PlugItIn << false << false;
        // NoSignal has a bad tone and asks to check the cable.
        QTest::newRow("no signal") << in(S::NoSignal) << none << L::NoSignal << T::Bad << C::NoSignal
                                   << Do::CheckCable << false << false;
        QTest::newRow("in use") << in(S::InUse) << none << L::NoSignal << T::Bad << C::InUse << Do::None
                                << false << false;
        QTest::newRow("waiting") << in(S::Waiting) << none << L::Waiting << T::Plain << C::Waiting << Do::None
                                 << false << false;
        // With no hold, a radio being on changes nothing while the slot waits.
        QTest::newRow("waiting, radio on") << radioOn(in(S::Waiting)) << none << L::Waiting << T::Plain
                                           << C::Waiting << Do::None << false << false;
        // Under a pause, an empty slot shows that no new radio will start.
        QTest::newRow("paused, empty") << in(S::Waiting) << H::Paused << L::Waiting << T::Plain
                                       << C::NoNewRadio << Do::None << false << false;
        // A radio already on during a pause is told that it will start on resume.
        QTest::newRow("paused, radio on") << radioOn(in(S::Waiting)) << H::Paused << L::Waiting << T::Plain
                                          << C::RadioOnPaused << Do::StartsOnResume << false << false;
        // While stopping, a radio that is on is told to come off without being updated.
        QTest::newRow("stopping, radio on")
            << radioOn(in(S::Waiting)) << H::Stopping << L::Waiting << T::Plain << C::NoNewRadio
            << Do::TakeOffNotUpdated << false << false;
        QTest::newRow("waiting for the log") << in(S::Waiting) << H::WaitingForLog << L::Waiting << T::Plain
                                             << C::NoNewRadio << Do::None << false << false;
        QTest::newRow("waiting for the log, radio on")
            << radioOn(in(S::Waiting)) << H::WaitingForLog << L::Waiting << T::Plain << C::NoNewRadio
            << Do::StartsWhenLogTakesRecords << false << false;
        QTest::newRow("updating") << in(S::Updating) << none << L::Updating << T::Plain << C::Updating
                                  << Do::None << false << false;
        // A completed update is the only case with the good tone, and it asks for the radio to
        // come off.
        QTest::newRow("completed") << completed() << none << L::Completed << T::Good << C::Completed
                                   << Do::TakeOff << false << false;
        QTest::newRow("region") << in(S::RegionError) << none << L::NotUpdated << T::Bad << C::WrongRegion
                                << Do::TakeOffOtherRegion << false << false;
        QTest::newRow("not a radio") << in(S::Refused) << none << L::NotUpdated << T::Bad << C::NotARadio
                                     << Do::TakeOff << false << false;

        // Every kind of failure, by the advice rule.
        QTest::newRow("write refused") << failedAt(U::Write, D::RefusedPacket, 1, 10) << none << L::Failed
                                       << T::Bad << C::Failed << Do::TryAgain << false << true;
        QTest::newRow("write refused, second failure")
            << failedAt(U::Write, D::RefusedPacket, 2, 10) << none << L::Failed << T::Bad << C::Failed
            << Do::TryAgain << true << true;
        // Echo only during the erase asks to check how the radio is seated and reports the
        // firmware as gone.
        QTest::newRow("erase, echo only") << failedAt(U::Erase, D::EchoOnly) << none << L::Failed << T::Bad
                                          << C::Failed << Do::CheckSeated << false << true;
        QTest::newRow("identify, no signal")
            << failedAt(U::Identify, D::NoSignal) << none << L::Failed << T::Bad << C::Failed
            << Do::CheckCableThenRadioAgain << false << false;
        // A timeout at connect gets the same seating advice, but the firmware is intact.
        QTest::newRow("connect, timed out") << failedAt(U::Connect, D::TimedOut) << none << L::Failed
                                            << T::Bad << C::Failed << Do::CheckSeated << false << false;
        QTest::newRow("end, answered") << failedAt(U::End, D::Answered) << none << L::Failed << T::Bad
                                       << C::Failed << Do::TryAgain << false << false;
        // An adapter pulled during the write asks for both the adapter and the radio again.
        QTest::newRow("write, adapter pulled")
            << failedAt(U::Write, D::PortFailed) << none << L::Failed << T::Bad << C::Failed
            << Do::ReplugAdapterAndRadio << false << true;
        QTest::newRow("port not opened") << failedAt(U::Identify, D::PortNotOpened) << none << L::Failed
                                         << T::Bad << C::Failed << Do::CheckNoOtherProgram << false << false;
        QTest::newRow("identify, another region")
            << failedAt(U::Identify, D::OtherRegion) << none << L::Failed << T::Bad << C::Failed
            << Do::TakeOffOtherRegion << false << false;
        // An interruption on the cable's second failure sets no tryAnotherCable. Under Stopping it
        // still shows Interrupted with PutBackOn, not the waiting slot's NoNewRadio.
        QTest::newRow("interrupted in the write, second failure")
            << with(failedAt(U::Write, D::Interrupted, 2),
                    [](SlotStatus& s) {
                        // Both the slot's state and its last result are marked interrupted, as a
                        // stopped update leaves them.
                        s.state = S::Interrupted;
                        s.last->interrupted = true;
                    })
            << H::Stopping << L::Failed << T::Bad << C::Interrupted << Do::PutBackOn << false << true;
    }

    void view() {
        QFETCH(SlotStatus, slot);
        QFETCH(StationHold, hold);
        // The view is built with 3000 as the third argument, which slowRestartNoted sees come back
        // as rearmAfterMs. Whatever hold is given must come back unchanged in view.hold.
        const CableView view = cableView(slot, hold, 3000);
        QTEST(view.look, "look");
        QTEST(view.tone, "tone");
        QTEST(view.state, "state");
        QTEST(view.todo, "todo");
        QTEST(view.tryAnotherCable, "tryAnotherCable");
        QTEST(view.noFirmware, "noFirmware");
        QCOMPARE(view.hold, hold);
    }

    // The failure's facts as the log counts them, and the port's problem.
    void facts() {
        // The failure was built with three failures on the cable and 10 tries. The view reports
        // these as figures for the log.
        const CableView refused = cableView(failedAt(UpdateStep::Write, DiagnosisCode::RefusedPacket, 3, 10),
                                            StationHold::None, 3000);
        QCOMPARE(refused.diagnosis, DiagnosisCode::RefusedPacket);
        QCOMPARE(refused.step, UpdateStep::Write);
        QCOMPARE(refused.tries, 10);
        QCOMPARE(refused.elapsedMs, 12500);
        QCOMPARE(refused.outcome, RadioOutcome::WriteFailed);
        QCOMPARE(refused.failuresInARow, 3);
        QCOMPARE(refused.failed, 3);
        // Three failures in a row do not by themselves raise flag. The flag comes from checkCable,
        // as the flagged case below shows.
        QVERIFY(!refused.flag);

        // The recorded code is EchoOnly, but the interruption makes both the diagnosis and the
        // outcome Interrupted, matching failureFacts.
        const CableView interrupted = cableView(with(failedAt(UpdateStep::Erase, DiagnosisCode::EchoOnly),
                                                     [](SlotStatus& s) {
                                                         s.state = SlotState::Interrupted;
                                                         s.last->interrupted = true;
                                                     }),
                                                StationHold::None, 3000);
        QCOMPARE(interrupted.diagnosis, DiagnosisCode::Interrupted);
        QCOMPARE(interrupted.outcome, RadioOutcome::Interrupted);

        // A failed open with Reason::Other shows as WouldNotOpen, and its detail text is carried
        // through unchanged.
        const CableView busy = cableView(unpluggedWith(PortOpenFailure::Reason::Other), StationHold::None, 0);
        QCOMPARE(busy.portProblem, PortProblem::WouldNotOpen);
        QCOMPARE(busy.portDetail, QStringLiteral("Unknown error"));

        // A port in use with a known holder reports that holder's name and pid.
        const CableView held = cableView(with(in(SlotState::InUse),
                                              [](SlotStatus& s) {
                                                  s.holders = {{812, QStringLiteral("ModemManager")}};
                                              }),
                                         StationHold::None, 0);
        QCOMPARE(held.holder, QStringLiteral("ModemManager"));
        QCOMPARE(held.holderPid, 812);

        // checkCable raises the flag, and the run of failures is reported as given, here 4.
        const CableView flagged = cableView(with(in(SlotState::Waiting),
                                                 [](SlotStatus& s) {
                                                     s.checkCable = true;
                                                     s.failuresInARow = 4;
                                                 }),
                                            StationHold::None, 3000);
        QVERIFY(flagged.flag);
        QCOMPARE(flagged.failuresInARow, 4);
    }

    // How the update ended while its radio is on; what the latest radio came
    // to once it is off.
    void afterTheRadio_data() {
        QTest::addColumn<SlotStatus>("slot");
        // outcome is the name of the view's outcome, or "none" when it has none. lastRadio is what
        // the latest radio came to.
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<LastRadio>("lastRadio");
        using S = SlotState;
        // While the completed radio is still on, the outcome shows and lastRadio is None.
        QTest::newRow("completed, on") << completed() << "completed" << LastRadio::None;
        // Once the slot is back to waiting, the outcome is gone and lastRadio holds Completed.
        QTest::newRow("completed, taken off")
            << with(completed(), [](SlotStatus& s) { s.state = S::Waiting; }) << "none"
            << LastRadio::Completed;
        // A failed slot that is then unplugged keeps Failed as its last radio.
        QTest::newRow("failed, adapter gone") << with(failedAt(UpdateStep::Write, DiagnosisCode::PortFailed),
                                                      [](SlotStatus& s) { s.state = S::Unplugged; })
                                              << "none" << LastRadio::Failed;
        // notUpdated records why the radio off the cable was not updated. RegionError leads to
        // OtherRegion.
        QTest::newRow("region, taken off")
            << with(in(S::Waiting), [](SlotStatus& s) { s.notUpdated = S::RegionError; }) << "none"
            << LastRadio::OtherRegion;
        // Refused leads to NotARadio, even while the slot is in NoSignal.
        QTest::newRow("not a radio, taken off")
            << with(in(S::NoSignal), [](SlotStatus& s) { s.notUpdated = S::Refused; }) << "none"
            << LastRadio::NotARadio;
        QTest::newRow("never a radio") << in(S::Waiting) << "none" << LastRadio::None;
    }

    void afterTheRadio() {
        QFETCH(SlotStatus, slot);
        const CableView view = cableView(slot, StationHold::None, 3000);
        // The outcome is optional, so a missing one is named "none" to match the column.
        QTEST(view.outcome ? outcomeName(*view.outcome) : QStringLiteral("none"), "outcome");
        QTEST(view.lastRadio, "lastRadio");
    }

    // Only a failure in the erase or the write leaves the radio without firmware. The end step is
    // not included.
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
        QTEST(cableView(failedAt(step, DiagnosisCode::EchoOnly), StationHold::None, 3000).noFirmware,
              "noFirmware");
    }

    void writeProgress_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("percent");
        // The last row is the same 0xFEFF that writeProgress sets as the slot's lastRow.
        const int first = MemoryImage::FirstRow, last = 0xFEFF;
        // The erase shows 0 and the end shows 100, whatever row is given.
        QTest::newRow("erase") << int(UpdateStep::Erase) << 0 << 0;
        QTest::newRow("first row") << int(UpdateStep::Write) << first << 0;
        // The midpoint between the first and last rows gives 49, not 50.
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
        // lastRow must match the data's last row so that the last row reads 100.
        slot.lastRow = 0xFEFF;
        const CableView view = cableView(slot, StationHold::None, 3000);
        QTEST(view.percent, "percent");
        QCOMPARE(view.step, UpdateStep(step));
    }

    // A restart that came too soon shows the third argument as rearmAfterMs, along with an 8000 ms
    // figure for rearmToSetMs.
    void slowRestartNoted() {
        SlotStatus slot = completed();
        slot.restartedTooSoon = true;
        const CableView noted = cableView(slot, StationHold::None, 3000);
        QCOMPARE(noted.rearmAfterMs, 3000);
        QCOMPARE(noted.rearmToSetMs, 8000);
        // Without restartedTooSoon, rearmToSetMs stays 0.
        QCOMPARE(cableView(completed(), StationHold::None, 3000).rearmToSetMs, 0);
    }

    // One hold shows when several hold at once: a stop first, for nothing
    // will start again, then the log, then a pause.
    void oneHoldShown_data() {
        QTest::addColumn<bool>("stopping");
        QTest::addColumn<bool>("waitingForLog");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<StationHold>("hold");
        QTest::newRow("none") << false << false << false << StationHold::None;
        // Each row turns on a set of holds, and only the one of highest rank is shown.
        QTest::newRow("paused") << false << false << true << StationHold::Paused;
        QTest::newRow("log, paused") << false << true << true << StationHold::WaitingForLog;
        // With all three holds active, Stopping outranks both the log and the pause.
        QTest::newRow("stopping, log, paused") << true << true << true << StationHold::Stopping;
        QTest::newRow("stopping, paused") << true << false << true << StationHold::Stopping;
    }

    void oneHoldShown() {
        QFETCH(bool, stopping);
        QFETCH(bool, waitingForLog);
        QFETCH(bool, paused);
        QTEST(stationHold(stopping, waitingForLog, paused), "hold");
    }

    // Every code has a name of its own, the same in every language.
    void namesApart() {
        // Walks every enumerator from first to last as an int. Each name must be non-empty, lower
        // case and free of spaces, and the set must end up with one name per code, so no two codes
        // share a name.
        const auto apart = [](auto first, auto last, auto name) {
            QSet<QString> names;
            for (int code = int(first); code <= int(last); ++code) {
                const QString n = name(decltype(first)(code));
                QVERIFY2(!n.isEmpty() && n == n.toLower() && !n.contains(QLatin1Char(' ')), qPrintable(n));
                names.insert(n);
            }
            // The check relies on the enumerators being numbered without gaps from first to last.
            QCOMPARE(names.size(), int(last) - int(first) + 1);
        };
        // Each call gives an enum's first and last enumerator. An enumerator added after the last
        // must also be passed here to be checked.
        apart(CableLook::Unplugged, CableLook::NotUpdated, cableLookName);
        apart(CableTone::Plain, CableTone::Bad, cableToneName);
        apart(CableState::Unplugged, CableState::NotARadio, cableStateName);
        apart(StationHold::None, StationHold::WaitingForLog, stationHoldName);
        apart(PortProblem::None, PortProblem::WouldNotOpen, portProblemName);
        apart(CableTodo::None, CableTodo::StartsWhenLogTakesRecords, cableTodoName);
        apart(LastRadio::None, LastRadio::NotARadio, lastRadioName);
    }
};

// The test runs under a GUI-less main with a core application only.
QTEST_GUILESS_MAIN(CableViewTest)
#include "tst_cable_view.moc"
