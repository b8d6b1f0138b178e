// What a cable shows in words, made once for the terminal, the window and the
// log's follower: every state, every kind of failure, the first and the second
// failure on a cable, the pauses with and without a radio on, a flagged cable.
#include "cable_slots.h"
#include "station/cable_words.h"
#include "station/station_words.h"

#include <QTest>

using namespace rqv5;
using namespace rqv5::test;

Q_DECLARE_METATYPE(rqv5::StationHold)

class CableWordsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a slot and the station's hold with the expected state word and advice; an
    // empty advice means nothing is shown under the state.
    void view_data() {
        QTest::addColumn<SlotStatus>("slot");
        QTest::addColumn<StationHold>("hold");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("advice");
        using S = SlotState;
        using H = StationHold;
        using U = UpdateStep;
        using D = DiagnosisCode;
        const H none = H::None;

        // A bare unplugged slot gets the generic plug-in advice; the rows after it show which
        // extra facts change that sentence.
        QTest::newRow("unplugged") << in(S::Unplugged) << none << "unplugged"
                                   << "the adapter is not there: plug it in";
        // A port that failed to open as busy turns the advice into the other-program sentence,
        // while the state word stays unplugged.
        QTest::newRow("unplugged, busy") << with(in(S::Unplugged),
                                                 [](SlotStatus& s) {
                                                     PortOpenFailure busy;
                                                     busy.reason = PortOpenFailure::Reason::Busy;
                                                     s.portFailure = busy;
                                                 })
                                         << none << "unplugged"
                                         << "another program holds the port: close that program";
        // An unplugged slot whose last update failed in the write keeps the unplugged word but
        // gains the lost-firmware clause, because the flash was being written; the erase row gives
        // the same text.
        QTest::newRow("unplugged in the write")
            << with(failedAt(U::Write, D::PortFailed), [](SlotStatus& s) { s.state = S::Unplugged; }) << none
            << "unplugged"
            << "the adapter is not there: the radio has no working firmware; "
               "plug it in";
        QTest::newRow("unplugged in the erase")
            << with(failedAt(U::Erase, D::PortFailed), [](SlotStatus& s) { s.state = S::Unplugged; }) << none
            << "unplugged"
            << "the adapter is not there: the radio has no working firmware; "
               "plug it in";
        // Failing at Connect, before the flash is touched, gives the same advice as a plain
        // unplugged slot.
        QTest::newRow("unplugged before the erase")
            << with(failedAt(U::Connect, D::PortFailed), [](SlotStatus& s) { s.state = S::Unplugged; })
            << none << "unplugged"
            << "the adapter is not there: plug it in";
        QTest::newRow("no signal") << in(S::NoSignal) << none << "no signal"
                                   << "not even the cable's echo comes back: check the cable and the adapter";
        // A known holder is named with its pid; with no holders recorded, the next row falls back
        // to the same sentence as a busy port.
        QTest::newRow("in use") << with(in(S::InUse),
                                        [](SlotStatus& s) {
                                            s.holders = {{812, QStringLiteral("ModemManager")}};
                                        })
                                << none << "in use"
                                << "held by ModemManager (pid 812): stop it or add the rule";
        QTest::newRow("in use, holder unseen") << in(S::InUse) << none << "in use"
                                               << "another program holds the port: close that program";
        // Plain waiting has no advice; the hold rows after it show the hold replacing the state
        // word of a waiting slot.
        QTest::newRow("waiting") << in(S::Waiting) << none << "waiting for a radio"
                                 << "";
        QTest::newRow("paused, empty") << in(S::Waiting) << H::Paused << "paused: no new radio"
                                       << "";
        // With a radio still on, Paused promises a start on resume, while Stopping asks for the
        // radio to be taken off since no update will begin.
        QTest::newRow("paused, radio on") << with(in(S::Waiting), [](SlotStatus& s) { s.radioOn = true; })
                                          << H::Paused << "radio on, paused"
                                          << "starts when you resume";
        QTest::newRow("stopping, radio on") << with(in(S::Waiting), [](SlotStatus& s) { s.radioOn = true; })
                                            << H::Stopping << "stopping: no new radio"
                                            << "the radio on it is not updated: take it off";
        QTest::newRow("waiting for the log")
            << in(S::Waiting) << H::WaitingForLog << "waiting for the log: no new radio"
            << "";
        QTest::newRow("updating") << in(S::Updating) << none << "updating"
                                  << "";
        // A finished radio only needs to be taken off.
        QTest::newRow("completed") << completed() << none << "completed"
                                   << "take it off";
        // RegionError and Refused are seatings that are never updated, so both advise taking the
        // radio off.
        QTest::newRow("region")
            << in(S::RegionError) << none << "wrong region"
            << "the radio is for another region: take it off; this station does not update it";
        QTest::newRow("not a radio") << in(S::Refused) << none << "not a radio"
                                     << "it answered what no RQ-V5 answers: take it off";

        // Every kind of failure, worded by the advice rule.
        QTest::newRow("write refused")
            << failedAt(U::Write, D::RefusedPacket, 1, 10) << none << "failed"
            << "the radio refused to store its firmware (10 tries): the radio has no "
               "working firmware; take it off and put it back to try again";
        // failedAt's third argument is the failure count and its fourth the tries shown in
        // brackets; at a count of 2 the advice gains the try-another-cable clause that the count-1
        // row above lacks.
        QTest::newRow("write refused, second failure")
            << failedAt(U::Write, D::RefusedPacket, 2, 10) << none << "failed"
            << "the radio refused to store its firmware (10 tries): the radio has no working firmware; take "
               "it "
               "off and put it back to try again; if it fails again, try another cable";
        // The failure advice is what happened, then the lost-firmware clause for Erase and Write
        // only, then what to do; EchoOnly asks to check the seat before retrying.
        QTest::newRow("erase, echo only") << failedAt(U::Erase, D::EchoOnly) << none << "failed"
                                          << "the radio stopped answering during the erase: the radio has no "
                                             "working firmware; check that it sits firmly on the cable, then "
                                             "take it off and put it back";
        // NoSignal during identify points at the cable and adapter, and there is no firmware
        // clause because the flash was not touched.
        QTest::newRow("identify, no signal")
            << failedAt(U::Identify, D::NoSignal) << none << "failed"
            << "nothing came back, not even the cable's echo during the first "
               "contact: check the cable and the adapter, then put the radio on "
               "again";
        QTest::newRow("connect, timed out")
            << failedAt(U::Connect, D::TimedOut) << none << "failed"
            << "the radio stopped answering in the middle of a reply during the "
               "switch to loading firmware: check that it sits firmly on the "
               "cable, then take it off and put it back";
        // A failure at End leaves the firmware in place, so only the retry sentence follows.
        QTest::newRow("end, answered")
            << failedAt(U::End, D::Answered) << none << "failed"
            << "the radio did not confirm the end of the update: take it off and put "
               "it back to try again";
        QTest::newRow("write, adapter pulled")
            << failedAt(U::Write, D::PortFailed) << none << "failed"
            << "the adapter went away during the write: the radio has no "
               "working firmware; plug the adapter back in and put the radio "
               "on again";
        // PortNotOpened is about opening the adapter, where PortFailed above is about the adapter
        // going away during a step.
        QTest::newRow("port not opened")
            << failedAt(U::Identify, D::PortNotOpened) << none << "failed"
            << "the adapter could not be opened: check that no other program uses "
               "it, then put the radio on again";
        QTest::newRow("identify, another region")
            << failedAt(U::Identify, D::OtherRegion) << none << "failed"
            << "the radio is for another region: take it off; this station does not update it";
        // Both the slot state and the last record's interrupted flag are set; the Interrupted
        // state word wins over the Stopping hold, unlike the waiting rows above.
        QTest::newRow("interrupted in the write") << with(failedAt(U::Write, D::Interrupted),
                                                          [](SlotStatus& s) {
                                                              s.state = S::Interrupted;
                                                              s.last->interrupted = true;
                                                          })
                                                  << H::Stopping << "interrupted"
                                                  << "the update was stopped during the write: the radio has "
                                                     "no working firmware; put it back on to "
                                                     "update it";
        // With checkCable set and a count of 3, the flag sentence comes first, then the usual
        // failure advice, then the try-another-cable clause.
        QTest::newRow("flagged")
            << with(failedAt(U::Identify, D::EchoOnly, 3), [](SlotStatus& s) { s.checkCable = true; }) << none
            << "failed"
            << "check this cable: 3 failed in a row while other cables completed; the radio "
               "stopped answering during the first contact: check that it sits firmly on "
               "the cable, then take it off and put it back; if it fails again, try another "
               "cable";
        QTest::newRow("flagged, radio off")
            << with(in(S::Waiting),
                    [](SlotStatus& s) {
                        s.checkCable = true;
                        s.failuresInARow = 4;
                    })
            << none << "waiting for a radio"
            << "check this cable: 4 failed in a row while other cables completed";
    }

    void view() {
        QFETCH(SlotStatus, slot);
        QFETCH(StationHold, hold);
        // The 3000 passed to cableView is the rearm time in ms, which slowRestartNoted shows as "3
        // s"; the last check means that when nothing happened and nothing is to be done, the
        // advice is exactly the flag text.
        const CableView view = cableView(slot, hold, 3000);
        QTEST(stateWord(view), "state");
        QTEST(adviceText(view), "advice");
        // What happened and what to do say it all, the flag aside.
        QCOMPARE(whatText(view).isEmpty() && todoText(view).isEmpty(), adviceText(view) == flagText(view));
    }

    // The outcome as the program words it, once an update has ended here, and
    // what the latest radio came to once it is off.
    void afterTheRadio_data() {
        // The outcome word applies while the radio is still on; the last-radio line appears once
        // it is off.
        QTest::addColumn<SlotStatus>("slot");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("lastRadio");
        using S = SlotState;
        // While completed() still holds the radio, the outcome is worded and there is no
        // last-radio line; setting the state to Waiting moves the result into the last-radio line
        // with its duration.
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
        // notUpdated records why the latest radio was left alone, which gives a last-radio line
        // even though no update ran.
        QTest::newRow("region, taken off")
            << with(in(S::Waiting), [](SlotStatus& s) { s.notUpdated = S::RegionError; }) << ""
            << "last radio: the radio is for another region, not updated";
        // A slot that never held a radio shows neither text.
        QTest::newRow("never a radio") << in(S::Waiting) << ""
                                       << "";
    }

    void afterTheRadio() {
        QFETCH(SlotStatus, slot);
        const CableView view = cableView(slot, StationHold::None, 3000);
        // With no outcome the test compares a null QString, which equals the empty row value.
        QTEST(view.outcome ? outcomeWord(*view.outcome) : QString(), "outcome");
        QTEST(lastRadioText(view), "lastRadio");
    }

    // Each step fails with EchoOnly; noFirmware is expected only for Erase and Write, and End
    // stays false even though it comes after the write.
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
        // The advice contains the lost-firmware phrase exactly when noFirmware is set, so the flag
        // and the wording stay in step.
        QCOMPARE(adviceText(view).contains(QStringLiteral("the radio has no working firmware")),
                 view.noFirmware);
        // What to do says it first, where what happened is not shown.
        QCOMPARE(todoText(view).startsWith(QStringLiteral("the radio has no working firmware; ")),
                 view.noFirmware);
    }

    // restartedTooSoon on a completed slot produces a note that quotes the rearm time passed in
    // (3000 ms shown as 3 s); without the flag the note is empty.
    void slowRestartNoted() {
        SlotStatus slot = completed();
        slot.restartedTooSoon = true;
        QCOMPARE(
            slowRestartText(cableView(slot, StationHold::None, 3000)),
            QStringLiteral("a radio here answered again soon after its update and was updated once more: "
                           "radios here may restart slower than the rearm time (3 s); set --rearm-after 8"));
        QVERIFY(slowRestartText(cableView(completed(), StationHold::None, 3000)).isEmpty());
    }

    // The hold as a part of the terminal's totals and the service's status.
    void holdText_data() {
        // held is the number of records waiting for the log; only WaitingForLog shows it, so the
        // Stopping row with 2 held still shows no count.
        QTest::addColumn<StationHold>("hold");
        QTest::addColumn<int>("held");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << StationHold::None << 0 << "";
        QTest::newRow("paused") << StationHold::Paused << 0 << "paused: no new radio";
        QTest::newRow("stopping") << StationHold::Stopping << 2 << "stopping: no new radio";
        QTest::newRow("log, nothing held") << StationHold::WaitingForLog << 0 << "waiting for the log";
        // One record is singular and two are plural; zero drops the count entirely.
        QTest::newRow("log, one held")
            << StationHold::WaitingForLog << 1 << "waiting for the log: 1 record held";
        QTest::newRow("log, two held")
            << StationHold::WaitingForLog << 2 << "waiting for the log: 2 records held";
    }

    void holdText() {
        QFETCH(StationHold, hold);
        QFETCH(int, held);
        QTEST(rqv5::holdText(hold, held), "text");
    }

    // A failure's cause in the report, from the log's codes alone.
    void causeText_data() {
        // step and code are the strings the log stores, not enum values.
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("echo only in the write") << "write"
                                                << "echo_only"
                                                << "the radio stopped answering during the write";
        QTest::newRow("refused erase") << "erase"
                                       << "refused_packet"
                                       << "the radio refused to erase its firmware";
        // The unfinished code ignores the step; when neither is given, the generic sentence still
        // fills in "during the update".
        QTest::newRow("unfinished") << ""
                                    << "unfinished"
                                    << "the program stopped before the update ended";
        QTest::newRow("neither told") << ""
                                      << ""
                                      << "the update failed during the update";
    }

    void causeText() {
        QFETCH(QString, step);
        QFETCH(QString, code);
        QTEST(rqv5::causeText(step, code), "text");
    }

    // The cables left without firmware when the station stops: none, one, several.
    void withoutFirmware_data() {
        QTest::addColumn<QStringList>("cables");
        QTest::addColumn<QString>("text");
        // An empty list gives an empty text; one cable gets "put it back", and several, joined
        // with ", ", get "put each back".
        QTest::newRow("none") << QStringList{} << "";
        QTest::newRow("one") << QStringList{"A3"}
                             << "left without working firmware: A3 \u2014 put it back on to update it";
        QTest::newRow("two") << QStringList{"A3", "B1"}
                             << "left without working firmware: A3, B1 \u2014 put each back on to update it";
    }

    void withoutFirmware() {
        QFETCH(QStringList, cables);
        QTEST(withoutFirmwareText(cables), "text");
    }

    // A cable named by where it is is not named twice.
    void cableHeading_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("text");
        // When the name equals the device path the heading names it once; otherwise the name and
        // the path are joined by a colon.
        QTest::newRow("named by its device") << "/dev/ttyUSB0"
                                             << "/dev/ttyUSB0"
                                             << "cable /dev/ttyUSB0";
        QTest::newRow("short name") << "A3"
                                    << "/dev/ttyUSB0"
                                    << "cable A3: /dev/ttyUSB0";
    }

    void cableHeading() {
        QFETCH(QString, name);
        QFETCH(QString, where);
        QTEST(rqv5::cableHeading(name, where), "text");
    }

    // Yield is passed over passed plus failed, rounded: 11 of 12 is 91.7 %, shown as 92 %; with no
    // radios at all it is a dash.
    void totals() {
        StationTotals totals;
        totals.passed = 11;
        totals.failed = 1;
        QCOMPARE(totalsLineParts(totals), (QStringList{"passed 11", "failed 1", "yield 92 %"}));
        QCOMPARE(totalsLineParts(StationTotals{}).last(), QStringLiteral("yield -"));
        // Without a span, the window text goes on past the yield, so only its start is fixed.
        QVERIFY(windowTotalsText(totals).startsWith(QStringLiteral("Passed 11   Failed 1   Yield 92 %   ")));
        // Counted over twenty minutes elsewhere (a station seen over the bus).
        QCOMPARE(windowTotalsText(totals, 20 * 60 * 1000),
                 QStringLiteral("Passed 11   Failed 1   Yield 92 %   33.0 radios/hour"));
        // The rate counts passed radios only: 11 over twenty minutes is 33.0 per hour, where all
        // 12 would give 36.0; a one-minute span gives a dash instead of a rate.
        QCOMPARE(windowTotalsText(totals, 60 * 1000),
                 QStringLiteral("Passed 11   Failed 1   Yield 92 %   \u2014 radios/hour"));
        // The first number is the updating count passed in and the last is the cable count, which
        // is singular at 1.
        QCOMPARE(serviceTotalsText(totals, 2, 4),
                 QStringLiteral("2 updating, 11 completed, 1 failed, 4 cables"));
        QCOMPARE(serviceTotalsText(totals, 0, 1),
                 QStringLiteral("0 updating, 11 completed, 1 failed, 1 cable"));
    }
};

// QTEST_GUILESS_MAIN runs the tests without a GUI application, and the .moc include supplies the
// Q_OBJECT code for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(CableWordsTest)
#include "tst_cable_words.moc"
