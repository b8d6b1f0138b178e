// The seating rule alone, without a port, a thread or a clock: what a cable's
// probes saw, in order, and what the cable does after each.
#include "station/seating.h"

#include <QHash>
#include <QTest>

using namespace rqv5;

namespace {

using Kind = ProbeResult::Kind;

// One probe's outcome as a letter: '.' nothing to do, 'u' an update starts,
// 'T' an update starts and the radio came back too soon after its restart;
// else the state shown: 'w' waiting, 'n' no signal, 'x' unplugged,
// 'r' region error, 'f' refused; '~' after it: the next probe only after
// NotRadioProbeMs.
char letter(const SeatingStep& step) {
    // Runs the seating rule, seatingStep and seatingAfterUpdate, over short scripts with no port
    // or timer, and turns each probe's SeatingStep into a letter. run() keeps one Seating value
    // and passes each step's returned seating into the next call, together with the pause and
    // finish flags it reads from the script. sequences compares these letter strings, nextProbe
    // checks the delay after the last probe, and rearmTimeGiven checks that a custom rearm time
    // sets the boundary. A started update is reported ahead of any state, so its state letter
    // never shows.
    if (step.startUpdate)
        return step.restartedTooSoon ? 'T' : 'u';
    // No state means the step changes nothing the cable shows.
    if (!step.state)
        return '.';
    switch (*step.state) {
    case SlotState::Waiting:
        return 'w';
    case SlotState::NoSignal:
        return 'n';
    case SlotState::Unplugged:
        return 'x';
    case SlotState::RegionError:
        return 'r';
    case SlotState::Refused:
        return 'f';
    default:
        // States not listed map to '?', which no expected string contains, so such a result fails
        // the comparison.
        return '?';
    }
}

std::optional<Kind> probeKind(const QString& word) {
    // Unknown words give nullopt, and run() then treats them as an update's end or a hold word.
    static const QHash<QString, Kind> kinds{{"none", Kind::NoSignal}, {"echo", Kind::EchoOnly},
                                            {"ok", Kind::Ok},         {"re", Kind::Region},
                                            {"other", Kind::Other},   {"lost", Kind::PortLost}};
    return kinds.contains(word) ? std::optional<Kind>(kinds.value(word)) : std::nullopt;
}

// Runs "what@ms ..." through the rule: a probe kind (none, echo, ok, re, other,
// lost), an update's end (done: completed, fail), or the station's pause,
// resume and finish. Returns a letter per probe.
QString run(const QString& script) {
    const SlotTiming timing; // the program's: 500, 300, 150, 3000 ms
    Seating seating;
    bool paused = false, finishing = false;
    QString letters;
    // Tokens are "word@ms"; a token without '@' reads its time as 0, because toLongLong on an
    // empty string returns 0.
    for (const QString& token : script.split(' ', Qt::SkipEmptyParts)) {
        const QString what = token.section('@', 0, 0);
        const std::int64_t ms = token.section('@', 1).toLongLong();
        if (const auto kind = probeKind(what)) {
            const SeatingStep step = seatingStep(seating, {*kind, ms, paused, finishing}, timing);
            // "!" marks a too-soon restart seen while a start was blocked, for example by a pause,
            // and goes before that probe's letter.
            if (step.restartedTooSoon && !step.startUpdate)
                letters += '!';
            // The returned seating replaces the old one; without this every probe would be judged
            // against the first state.
            seating = step.seating;
            letters += letter(step);
            if (step.nextProbeMs == NotRadioProbeMs)
                letters += '~';
        } else if (what == "done" || what == "fail") {
            // done and fail only record when the update ended and whether it completed; they add
            // no letter.
            seating = seatingAfterUpdate(seating, ms, what == "done");
        } else {
            // Words other than pause, resume and finish leave paused as it was; finishing never
            // turns off once set.
            paused = what == "pause" ? true : what == "resume" ? false : paused;
            finishing = finishing || what == "finish";
        }
    }
    return letters;
}

} // namespace

class SeatingTest : public QObject {
    Q_OBJECT

private slots:
    void sequences_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");

        // An echo alone is Waiting; a silent line is NoSignal, and the next echo returns the cable
        // to Waiting.
        QTest::newRow("a cable without a radio") << "echo@0 echo@500 none@1000 echo@1500"
                                                 << "wwnw";
        // A single ok only starts confirming; the echo at 650 sends the cable back to Waiting.
        QTest::newRow("a bounce: one answer, then silence") << "echo@0 ok@500 echo@650 echo@1150"
                                                            << "w.ww";
        // The second ok in a row starts the update; later oks on the same seating, even at 60000,
        // start nothing.
        QTest::newRow("two answers in a row: one update") << "echo@0 ok@500 ok@650 ok@1150 ok@1650 ok@60000"
                                                          << "w.u...";
        QTest::newRow("two answers apart: each one alone") << "ok@0 echo@150 ok@650 echo@800 ok@1300"
                                                           << ".w.w.";
        // After done@60000 the echoes up to 62999 stay "." inside the 3000 ms rearm time; the ok
        // at 64000 keeps the radio seated, so the echo at 66999, under 3000 ms after it, still
        // frees nothing.
        QTest::newRow("restart shorter than the rearm time")
            << "ok@0 ok@150 done@60000 echo@60500 echo@62500 echo@62999 ok@63500 ok@64000 echo@66999"
            << ".u......";
        // The echo at 63000, exactly 3000 ms after the end, frees the cable ("w"), so the next two
        // oks update again.
        QTest::newRow("restart longer than the rearm time: updated again")
            << "ok@0 ok@150 done@60000 echo@60500 echo@62999 echo@63000 ok@70000 ok@70150"
            << ".u..w.u";
        // The answer at 60500 keeps the seating; the echo at 64000, 3500 ms after it, frees the
        // cable.
        QTest::newRow("taken off, another radio put on")
            << "ok@0 ok@150 done@60000 ok@60500 echo@61000 echo@64000 ok@90000 ok@90150"
            << ".u..w.u";
        // With no freeing echo between them, the oks count as the same seated radio and nothing
        // starts.
        QTest::newRow("swapped within the rearm time: not seen")
            << "ok@0 ok@150 done@60000 echo@60500 ok@62000 ok@62500 ok@70000"
            << ".u....";
        // While paused, the oks start nothing; the first probe after resume starts the radio that
        // is still on, and the next probe is ".".
        QTest::newRow("paused: none started, the radio still on is updated once resumed")
            << "pause@0 ok@0 ok@150 ok@650 resume@700 ok@1150 ok@1650"
            << "...u.";
        QTest::newRow("finishing: none started") << "finish@0 ok@0 ok@150 ok@650"
                                                 << "...";
        // Two re answers give "r"; the echo at 3650, 3000 ms after the last re, frees the cable,
        // and two oks then update.
        QTest::newRow("region error: seated, not updated")
            << "re@0 re@150 re@650 echo@1150 echo@3650 ok@4000 ok@4150"
            << ".r..w.u";
        // Two other answers give "f", and every probe on that seating is followed by "~", the
        // slower NotRadioProbeMs pace.
        QTest::newRow("another answer: seated, not updated, probed seldom")
            << "other@0 other@150 other@10150 other@20150" << ".f~.~.~";
        // Silence ends the refused seating; "n" has no "~", so probing returns to the usual pace.
        QTest::newRow("no radio goes quiet: free again, probed as often as before")
            << "other@0 other@150 none@10150 echo@10650" << ".f~nw";
        // An ok after a refused seating counts as a new first answer, so the next ok updates.
        QTest::newRow("no radio, then a radio answers: updated") << "other@0 other@150 ok@10150 ok@10300"
                                                                 << ".f~.u";
        QTest::newRow("no radio, then another region") << "other@0 other@150 re@10150 re@10300"
                                                       << ".f~.r";
        // A re followed by an ok is no confirmed region; the ok at 300 is the second in a row and
        // starts the update.
        QTest::newRow("region error then OK on one seating") << "re@0 ok@150 ok@300"
                                                             << "..u";
        // A lost port shows "x"; once the cable answers again, the radio is updated again without
        // waiting out the rearm time.
        QTest::newRow("port lost, then plugged in again: updated again")
            << "ok@0 ok@150 done@60000 lost@60500 lost@61500 ok@62500 ok@62650"
            << ".uxx.u";
        // An echo right after a lost port is Waiting, even though it comes only 1500 ms after
        // done, inside the rearm time.
        QTest::newRow("port lost during the rearm time") << "ok@0 ok@150 done@60000 lost@60500 echo@61500"
                                                         << ".uxw";
        // ok@64150 starts an update 4150 ms after a completed end and is marked "T"; the same gap
        // after the second update gives a plain "u", so the note is made once.
        QTest::newRow("seen again too soon after a completed update, told once")
            << "ok@0 ok@150 done@60000 echo@63000 ok@64000 ok@64150 done@120000 echo@123000 ok@124000 "
               "ok@124150"
            << ".uw.Tw.u";
        // A start 8150 ms after the end is a plain "u", outside the too-soon time.
        QTest::newRow("seen again after the too-soon time")
            << "ok@0 ok@150 done@60000 echo@63000 ok@68000 ok@68150"
            << ".uw.u";
        // Only a completed update leads to "T"; after fail the same timing gives "u".
        QTest::newRow("seen again soon after a failed update: not told")
            << "ok@0 ok@150 fail@60000 echo@63000 ok@64000 ok@64150"
            << ".uw.u";
        // The answer at 61000 shows the radio came back before the echo, so its later update is
        // not flagged.
        QTest::newRow("it answered after its restart: not told")
            << "ok@0 ok@150 done@60000 ok@61000 echo@64000 ok@65000 ok@65150"
            << ".u.w.u";
        // Paused at the too-soon moment, the step reports it ("!") without starting; after resume
        // the start is a plain "u".
        QTest::newRow("too soon while paused: told, not started")
            << "ok@0 ok@150 done@60000 echo@63000 pause@63500 ok@64000 ok@64150 resume@64200 ok@64650"
            << ".uw.!.u";
    }

    void sequences() {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        QCOMPARE(run(script), expected);
    }

    // When the next probe comes, counted from this probe's start.
    void nextProbe_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("nextMs");
        // Expected delays are 500 ms on an empty or seated cable, 150 ms to confirm a first answer
        // and 1000 ms after a lost port.
        QTest::newRow("empty cable") << "echo@0" << 500;
        QTest::newRow("first answer: confirm soon") << "ok@0" << 150;
        QTest::newRow("confirmed") << "ok@0 ok@150" << 500;
        QTest::newRow("seated, silent") << "ok@0 ok@150 echo@650" << 500;
        QTest::newRow("port lost") << "lost@0" << 1000;
    }

    void nextProbe() {
        QFETCH(QString, script);
        QFETCH(int, nextMs);
        Seating seating;
        SeatingStep step;
        // Unlike in run(), every token must be a probe word, because probeKind's result is
        // dereferenced; only the last step's delay is checked.
        for (const QString& token : script.split(' ')) {
            step = seatingStep(seating, {*probeKind(token.section('@', 0, 0)), token.section('@', 1).toInt()},
                               SlotTiming{});
            seating = step.seating;
        }
        QCOMPARE(step.nextProbeMs, nextMs);
    }

    // The rearm time is the one given, not the program's default.
    void rearmTimeGiven() {
        SlotTiming timing;
        timing.rearmAfterMs = 10000;
        Seating seating;
        // Two oks seat and start the radio; the end at 60000 begins the 10000 ms rearm time.
        for (const auto& [kind, ms] : {std::pair{Kind::Ok, 0}, {Kind::Ok, 150}})
            seating = seatingStep(seating, {kind, ms}, timing).seating;
        seating = seatingAfterUpdate(seating, 60000, true);
        // An echo 1 ms before 60000 + 10000 changes nothing, while at exactly 70000 the cable is
        // Waiting, so the boundary is inclusive.
        QVERIFY(!seatingStep(seating, {Kind::EchoOnly, 69999}, timing).state);
        QCOMPARE(seatingStep(seating, {Kind::EchoOnly, 70000}, timing).state, SlotState::Waiting);
    }
};

// Runs the seating tests without a GUI application; the .moc include supplies the Q_OBJECT code
// for the class declared here.
QTEST_GUILESS_MAIN(SeatingTest)
#include "tst_seating.moc"
