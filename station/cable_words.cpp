#include "cable_words.h"

#include "advice.h"
#include "link/update_sequence.h"
#include "port_holders.h"
#include "record/attempt_record.h"
#include "station_words.h"
#include "words/translate.h"

#include <QLocale>
#include <algorithm>

namespace rqv5 {

// Every sentence here is in the translation context "cable_words": a
// translator finds a cable's words together, each sentence once.

namespace {

// The facts of the failed update the view tells of.
FailureFacts failureOf(const CableView& view) {
    return {view.step, view.diagnosis, view.tries, std::max(1, view.failuresInARow)};
}

// The step as a technician knows it: "the erase", "the write". It stands in
// sentences such as "the update was stopped during %1".
QString stepWords(UpdateStep step) {
    switch (step) {
    case UpdateStep::Identify:
        //: a step, in "... during %1": the first exchange with the radio
        return translate("cable_words", "the first contact");
    case UpdateStep::Connect:
        //: a step, in "... during %1"
        return translate("cable_words", "the switch to loading firmware");
    case UpdateStep::Erase:
        //: a step, in "... during %1"
        return translate("cable_words", "the erase");
    case UpdateStep::Write:
        //: a step, in "... during %1"
        return translate("cable_words", "the write");
    case UpdateStep::End:
        //: a step, in "... during %1"
        return translate("cable_words", "the end of the update");
    case UpdateStep::Done:
        break;
    }
    //: a step, in "... during %1"
    return translate("cable_words", "the update");
}

// What the radio did when it answered, but not as the step needs.
QString answeredWhat(UpdateStep step, int tries) {
    switch (step) {
    case UpdateStep::Identify:
        return translate("cable_words", "the radio gave an answer no RQ-V5 gives");
    case UpdateStep::Connect:
        return translate("cable_words", "the radio would not switch to loading firmware");
    case UpdateStep::Erase:
        return tries > 0
                   ? translate("cable_words", "the radio refused to erase its firmware (%1 tries)").arg(tries)
                   : translate("cable_words", "the radio refused to erase its firmware");
    case UpdateStep::Write:
        return tries > 0
                   ? translate("cable_words", "the radio refused to store its firmware (%1 tries)").arg(tries)
                   : translate("cable_words", "the radio refused to store its firmware");
    case UpdateStep::End:
        return translate("cable_words", "the radio did not confirm the end of the update");
    case UpdateStep::Done:
        break;
    }
    return translate("cable_words", "the radio refused the update");
}

} // namespace

// What happened in a failed update, as the technician reads it.
QString failureWhat(const FailureFacts& facts) {
    const QString step = stepWords(facts.step);
    switch (facts.code) {
    case DiagnosisCode::Interrupted:
        return translate("cable_words", "the update was stopped during %1").arg(step);
    case DiagnosisCode::PortFailed:
        return translate("cable_words", "the adapter went away during %1").arg(step);
    case DiagnosisCode::PortNotOpened:
        return translate("cable_words", "the adapter could not be opened");
    case DiagnosisCode::NoSignal:
        return translate("cable_words", "nothing came back, not even the cable's echo during %1").arg(step);
    case DiagnosisCode::EchoOnly:
        return translate("cable_words", "the radio stopped answering during %1").arg(step);
    case DiagnosisCode::TimedOut:
        return translate("cable_words", "the radio stopped answering in the middle of a reply during %1")
            .arg(step);
    case DiagnosisCode::OtherRegion:
        return otherRegionAdvice().what;
    case DiagnosisCode::Answered:
    case DiagnosisCode::RefusedPacket:
        return answeredWhat(facts.step, facts.tries);
    case DiagnosisCode::None:
        break;
    }
    return translate("cable_words", "the update failed during %1").arg(step);
}

QString unpluggedWhat(PortProblem problem, const QString& detail) {
    switch (problem) {
    case PortProblem::PermissionDenied:
        return translate("cable_words", "this user may not open the port");
    case PortProblem::Busy:
        return translate("cable_words", "another program holds the port");
    case PortProblem::WouldNotOpen:
        return translate("cable_words", "the port would not open (%1)").arg(detail);
    case PortProblem::None:
    case PortProblem::NotThere:
        break;
    }
    return translate("cable_words", "the adapter is not there");
}

Advice noSignalAdvice() {
    return {translate("cable_words", "not even the cable's echo comes back"),
            todoWords(CableTodo::CheckCable)};
}

Advice otherRegionAdvice() {
    return {translate("cable_words", "the radio is for another region"),
            todoWords(CableTodo::TakeOffOtherRegion)};
}

Advice notARadioAdvice() {
    return {translate("cable_words", "it answered what no RQ-V5 answers"), todoWords(CableTodo::TakeOff)};
}

Advice unfinishedAdvice() {
    return {translate("cable_words",
                      "the program stopped during the update, so the radio may have no working "
                      "firmware"),
            todoWords(CableTodo::PutBackOn)};
}

QString noFirmwareText() {
    return translate("cable_words", "the radio has no working firmware");
}

QString checkCableText(int failuresInARow) {
    return translate("cable_words", "check this cable: %1 failed in a row while other cables completed")
        .arg(failuresInARow);
}

QString Advice::text() const {
    if (noFirmware)
        //: what happened, that the radio has no working firmware, what to do
        return translate("cable_words", "%1: %2; %3").arg(what, noFirmwareText(), action);
    //: what happened, what to do
    return translate("cable_words", "%1: %2").arg(what, action);
}

QString todoWords(CableTodo todo, bool tryAnotherCable) {
    const QString action = todoWords(todo);
    if (!tryAnotherCable || action.isEmpty())
        return action;
    //: %1 is what to do first
    return translate("cable_words", "%1; if it fails again, try another cable").arg(action);
}

QString todoWords(CableTodo todo) {
    switch (todo) {
    case CableTodo::None:
        break;
    case CableTodo::PlugItIn:
        return translate("cable_words", "plug it in");
    case CableTodo::CloseThatProgram:
        return translate("cable_words", "close that program");
    case CableTodo::JoinDialout:
        return translate(
            "cable_words",
            "add the user to the dialout group (sudo usermod -aG dialout $USER) and log in again");
    case CableTodo::ReplugAdapter:
        return translate("cable_words", "unplug the adapter and plug it in again");
    case CableTodo::CheckCable:
        return translate("cable_words", "check the cable and the adapter");
    case CableTodo::TakeOff:
        return translate("cable_words", "take it off");
    case CableTodo::TakeOffOtherRegion:
        return translate("cable_words", "take it off; this station does not update it");
    case CableTodo::TryAgain:
        return translate("cable_words", "take it off and put it back to try again");
    case CableTodo::PutBackOn:
        return translate("cable_words", "put it back on to update it");
    case CableTodo::ReplugAdapterAndRadio:
        return translate("cable_words", "plug the adapter back in and put the radio on again");
    case CableTodo::CheckNoOtherProgram:
        return translate("cable_words", "check that no other program uses it, then put the radio on again");
    case CableTodo::CheckCableThenRadioAgain:
        return translate("cable_words", "check the cable and the adapter, then put the radio on again");
    case CableTodo::CheckSeated:
        return translate("cable_words",
                         "check that it sits firmly on the cable, then take it off and put it back");
    case CableTodo::StartsOnResume:
        return translate("cable_words", "starts when you resume");
    case CableTodo::TakeOffNotUpdated:
        return translate("cable_words", "the radio on it is not updated: take it off");
    case CableTodo::StartsWhenLogTakesRecords:
        return translate("cable_words", "the radio on it starts once the log takes records again");
    }
    return {};
}

QString restartedTooSoonText(int rearmAfterMs) {
    return translate("cable_words",
                     "a radio here answered again soon after its update and was updated once more: radios "
                     "here may restart slower than the rearm time (%1 s); set --rearm-after %2")
        .arg(rearmAfterMs / 1000.0)
        .arg(suggestedRearmSeconds(rearmAfterMs));
}

QString heldText(const QList<PortHolder>& holders) {
    if (holders.isEmpty())
        return QStringLiteral("another program holds the port: close that program");
    const PortHolder& holder = holders.first();
    if (holder.likely)
        return translate("cable_words", "another program holds the port; ModemManager is running (pid %1) "
                                        "and may be the one: add the rule or stop it")
            .arg(holder.pid);
    // ModemManager probes every new serial port it is not told to ignore; the
    // package's udev rule tells it to leave the bench's adapters alone.
    const QString action = holder.name == QLatin1String("ModemManager")
                               ? QStringLiteral("stop it or add the rule")
                               : QStringLiteral("close it");
    return QStringLiteral("held by %1 (pid %2): %3").arg(holder.name).arg(holder.pid).arg(action);
}

QString stateWord(const CableView& view) {
    switch (view.state) {
    case CableState::Unplugged:
        //: a cable's state word: its adapter is not there
        return translate("cable_words", "unplugged");
    case CableState::NoSignal:
        //: a cable's state word: not even the cable's echo comes back
        return translate("cable_words", "no signal");
    case CableState::InUse:
        //: a cable's state word: another program holds its port
        return translate("cable_words", "in use");
    case CableState::Waiting:
        //: a cable's state word: no radio is on it yet
        return translate("cable_words", "waiting for a radio");
    case CableState::RadioOnPaused:
        //: a cable's state word
        return translate("cable_words", "radio on, paused");
    case CableState::NoNewRadio:
        return noNewRadioText(view.hold);
    case CableState::Updating:
        //: a cable's state word
        return translate("cable_words", "updating");
    case CableState::Completed:
        //: a cable's state word: its radio's update completed
        return translate("cable_words", "completed");
    case CableState::Failed:
        //: a cable's state word: its radio's update failed
        return translate("cable_words", "failed");
    case CableState::Interrupted:
        //: a cable's state word: its radio's update was stopped
        return translate("cable_words", "interrupted");
    case CableState::WrongRegion:
        //: a cable's state word: a radio for another region is on it
        return translate("cable_words", "wrong region");
    case CableState::NotARadio:
        //: a cable's state word: what is on it answered what no RQ-V5 answers
        return translate("cable_words", "not a radio");
    case CableState::Unknown:
        //: a cable's state word: a newer station told a state this program has no word for
        return translate("cable_words", "unknown");
    }
    return {};
}

QString outcomeWord(RadioOutcome outcome) {
    return outcomeWords(outcome).shown();
}

QString whatText(const CableView& view) {
    switch (view.state) {
    case CableState::Unplugged:
        return unpluggedWhat(view.portProblem, view.portDetail);
    case CableState::NoSignal:
        return noSignalAdvice().what;
    case CableState::InUse:
        // Who holds the port, and what to do about it.
        return heldText(view.holderPid ? QList<PortHolder>{{view.holderPid, view.holder}}
                                       : QList<PortHolder>{});
    case CableState::Failed:
    case CableState::Interrupted:
        return failureWhat(failureOf(view));
    case CableState::WrongRegion:
        return otherRegionAdvice().what;
    case CableState::NotARadio:
        return notARadioAdvice().what;
    case CableState::Waiting:
    case CableState::RadioOnPaused:
    case CableState::NoNewRadio:
    case CableState::Updating:
    case CableState::Completed:
    case CableState::Unknown:
        break;
    }
    return {};
}

QString todoText(const CableView& view) {
    const QString action = todoWords(view.todo, view.tryAnotherCable);
    if (!view.noFirmware)
        return action;
    //: the lost firmware; what to do
    return action.isEmpty() ? noFirmwareText()
                            : translate("cable_words", "%1; %2").arg(noFirmwareText(), action);
}

QString flagText(const CableView& view) {
    return view.flag ? checkCableText(view.failuresInARow) : QString();
}

QString adviceText(const CableView& view) {
    // What happened, then what to do with the lost firmware said first, as
    // Advice::text() joins them; any part may be missing.
    const QString what = whatText(view);
    const QString todo = todoText(view);
    const QString text = what.isEmpty()   ? todo
                         : todo.isEmpty() ? what
                                          : translate("cable_words", "%1: %2").arg(what, todo);
    const QString flag = flagText(view);
    if (flag.isEmpty())
        return text;
    //: check this cable; what happened and what to do
    return text.isEmpty() ? flag : translate("cable_words", "%1; %2").arg(flag, text);
}

QString lastRadioText(const CableView& view) {
    switch (view.lastRadio) {
    case LastRadio::None:
        break;
    case LastRadio::OtherRegion:
    case LastRadio::NotARadio: {
        const Advice advice =
            view.lastRadio == LastRadio::OtherRegion ? otherRegionAdvice() : notARadioAdvice();
        return translate("cable_words", "last radio: %1, not updated").arg(advice.what);
    }
    case LastRadio::Completed:
        return translate("cable_words", "last radio: completed in %1 s")
            .arg(double(view.elapsedMs) / 1000, 0, 'f', 1);
    case LastRadio::Failed: {
        const FailureFacts facts = failureOf(view);
        // The lost firmware unsaid where the view says it already.
        if (leavesNoFirmware(facts.step) && !view.noFirmware)
            //: %1 is what happened, %2 that the radio has no working firmware
            return translate("cable_words", "last radio: %1: %2").arg(failureWhat(facts), noFirmwareText());
        return translate("cable_words", "last radio: %1").arg(failureWhat(facts));
    }
    }
    return {};
}

QString slowRestartText(const CableView& view) {
    return view.rearmToSetMs > 0 ? restartedTooSoonText(view.rearmAfterMs) : QString();
}

QString unfinishedText() {
    return unfinishedAdvice().text();
}

QString unfinishedSinceText(const QDateTime& began) {
    QString advice = unfinishedText();
    if (!advice.isEmpty())
        advice[0] = advice[0].toUpper();
    return translate("cable_words", "An update begun here at %1 never ended. %2")
        .arg(QLocale().toString(began.toLocalTime(), QLocale::ShortFormat), advice);
}

QString causeText(const QString& stepName, const QString& codeName) {
    if (codeName == QLatin1String("unfinished"))
        return translate("cable_words", "the program stopped before the update ended");
    FailureFacts facts;
    facts.step = UpdateStep::Done;
    for (const UpdateStep step :
         {UpdateStep::Identify, UpdateStep::Connect, UpdateStep::Erase, UpdateStep::Write, UpdateStep::End})
        if (updateStepName(step) == stepName)
            facts.step = step;
    facts.code = diagnosisCodeFromName(codeName);
    return failureWhat(facts);
}

QString cableHeading(const QString& name, const QString& where) {
    if (name == where)
        return translate("cable_words", "cable %1").arg(where);
    return translate("cable_words", "cable %1: %2").arg(name, where);
}

QString followStartText(const QString& cable) {
    return translate("cable_words", "%1  updating: leave the radio on").arg(cable);
}

QString followRefusedText(const QString& cable, const CableView& view) {
    return translate("cable_words", "%1  %2: %3").arg(cable, stateWord(view), adviceText(view));
}

QString followTooSoonText(const QString& cable) {
    return translate("cable_words", "%1  the radio was seen again soon after its update: radios here may "
                                    "restart slower than the rearm time")
        .arg(cable);
}

QString followUnfinishedText(const QString& cable) {
    return translate("cable_words", "%1  unfinished: %2").arg(cable, unfinishedText());
}

QString followEndedText(const QString& cable, const CableView& view, double seconds) {
    const QString word =
        view.state != CableState::Failed
            ? translate("cable_words", "%1 in %2 s").arg(stateWord(view)).arg(seconds, 0, 'f', 1)
        : view.outcome ? translate("cable_words", "%1 (%2)").arg(stateWord(view), outcomeWord(*view.outcome))
                       : stateWord(view);
    return translate("cable_words", "%1  %2: %3").arg(cable, word, adviceText(view));
}

QString historyTipText(int count) {
    return translate("cable_words", "The last %1 radios on this cable: green completed, red failed")
        .arg(count);
}

QString cableCountsText(const CableView& view) {
    return countsText(view.passed, view.failed);
}

QString minutesText(qint64 seconds) {
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString sentence(QString text) {
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

QString tileCompletedText(qint64 elapsedMs, std::optional<std::uint32_t> crc32) {
    QString text = translate("cable_words", "in %1").arg(minutesText((elapsedMs + 500) / 1000));
    if (crc32)
        text += translate("cable_words", " \u00b7 CRC-32 %1").arg(crc32Text(*crc32));
    return text;
}

QString tileProgressText(const CableView& view) {
    const QString time = minutesText(std::max<qint64>(0, view.elapsedMs) / 1000);
    return view.step == UpdateStep::Write
               ? translate("cable_words", "write %1 % \u00b7 %2").arg(view.percent).arg(time)
               : translate("cable_words", "%1 \u00b7 %2").arg(updateStepShown(view.step), time);
}

} // namespace rqv5
