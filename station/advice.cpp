#include "advice.h"

#include "seating.h"

#include <QCoreApplication>

namespace rqv5 {

namespace {

// The step as a technician knows it: "the erase", "the write". It stands in
// sentences such as "the update was stopped during %1".
QString stepWords(UpdateStep step) {
    switch (step) {
    case UpdateStep::Identify:
        //: a step, in "... during %1": the first exchange with the radio
        return QCoreApplication::translate("advice", "the first contact");
    case UpdateStep::Connect:
        //: a step, in "... during %1"
        return QCoreApplication::translate("advice", "the switch to loading firmware");
    case UpdateStep::Erase:
        //: a step, in "... during %1"
        return QCoreApplication::translate("advice", "the erase");
    case UpdateStep::Write:
        //: a step, in "... during %1"
        return QCoreApplication::translate("advice", "the write");
    case UpdateStep::End:
        //: a step, in "... during %1"
        return QCoreApplication::translate("advice", "the end of the update");
    case UpdateStep::Done:
        break;
    }
    //: a step, in "... during %1"
    return QCoreApplication::translate("advice", "the update");
}

// What the radio did when it answered, but not as the step needs.
QString answeredWhat(UpdateStep step, int tries) {
    switch (step) {
    case UpdateStep::Identify:
        return QCoreApplication::translate("advice", "the radio gave an answer no RQ-V5 gives");
    case UpdateStep::Connect:
        return QCoreApplication::translate("advice", "the radio would not switch to loading firmware");
    case UpdateStep::Erase:
        return tries > 0 ? QCoreApplication::translate("advice",
                                                       "the radio refused to erase its firmware (%1 tries)")
                               .arg(tries)
                         : QCoreApplication::translate("advice", "the radio refused to erase its firmware");
    case UpdateStep::Write:
        return tries > 0 ? QCoreApplication::translate("advice",
                                                       "the radio refused to store its firmware (%1 tries)")
                               .arg(tries)
                         : QCoreApplication::translate("advice", "the radio refused to store its firmware");
    case UpdateStep::End:
        return QCoreApplication::translate("advice", "the radio did not confirm the end of the update");
    case UpdateStep::Done:
        break;
    }
    return QCoreApplication::translate("advice", "the radio refused the update");
}

} // namespace

// What happened in a failed update, as the technician reads it.
QString failureWhat(const FailureFacts& facts) {
    const QString step = stepWords(facts.step);
    const auto during = [&step](const char* text) {
        return QCoreApplication::translate("advice", text).arg(step);
    };
    switch (facts.code) {
    case DiagnosisCode::Interrupted:
        return during(QT_TRANSLATE_NOOP("advice", "the update was stopped during %1"));
    case DiagnosisCode::PortFailed:
        return during(QT_TRANSLATE_NOOP("advice", "the adapter went away during %1"));
    case DiagnosisCode::PortNotOpened:
        return QCoreApplication::translate("advice", "the adapter could not be opened");
    case DiagnosisCode::NoSignal:
        return during(QT_TRANSLATE_NOOP("advice", "nothing came back, not even the cable's echo during %1"));
    case DiagnosisCode::EchoOnly:
        return during(QT_TRANSLATE_NOOP("advice", "the radio stopped answering during %1"));
    case DiagnosisCode::TimedOut:
        return during(
            QT_TRANSLATE_NOOP("advice", "the radio stopped answering in the middle of a reply during %1"));
    case DiagnosisCode::OtherRegion:
        return otherRegionAdvice().what;
    case DiagnosisCode::Answered:
    case DiagnosisCode::RefusedPacket:
        return answeredWhat(facts.step, facts.tries);
    case DiagnosisCode::None:
        break;
    }
    return during(QT_TRANSLATE_NOOP("advice", "the update failed during %1"));
}

CableTodo unpluggedTodo(PortProblem problem) {
    switch (problem) {
    case PortProblem::PermissionDenied:
        return CableTodo::JoinDialout;
    case PortProblem::Busy:
        return CableTodo::CloseThatProgram;
    case PortProblem::WouldNotOpen:
        return CableTodo::ReplugAdapter;
    case PortProblem::None:
    case PortProblem::NotThere:
        break;
    }
    return CableTodo::PlugItIn;
}

bool leavesNoFirmware(UpdateStep step) {
    return step == UpdateStep::Erase || step == UpdateStep::Write;
}

CableTodo failureTodo(const FailureFacts& facts) {
    switch (facts.code) {
    case DiagnosisCode::Interrupted:
        return CableTodo::PutBackOn;
    case DiagnosisCode::PortFailed:
        return CableTodo::ReplugAdapterAndRadio;
    case DiagnosisCode::PortNotOpened:
        return CableTodo::CheckNoOtherProgram;
    case DiagnosisCode::NoSignal:
        return CableTodo::CheckCableThenRadioAgain;
    case DiagnosisCode::EchoOnly:
    case DiagnosisCode::TimedOut:
        return CableTodo::CheckSeated;
    case DiagnosisCode::OtherRegion:
        return CableTodo::TakeOffOtherRegion;
    case DiagnosisCode::Answered:
    case DiagnosisCode::RefusedPacket:
    case DiagnosisCode::None:
        break;
    }
    return CableTodo::TryAgain;
}

bool triesAnotherCable(const FailureFacts& facts) {
    // The same cable failing twice may be the cable, not the radio.
    return facts.failuresOnCable >= 2 && facts.code != DiagnosisCode::Interrupted;
}

QString unpluggedWhat(PortProblem problem, const QString& detail) {
    switch (problem) {
    case PortProblem::PermissionDenied:
        return QCoreApplication::translate("advice", "this user may not open the port");
    case PortProblem::Busy:
        return QCoreApplication::translate("advice", "another program holds the port");
    case PortProblem::WouldNotOpen:
        return QCoreApplication::translate("advice", "the port would not open (%1)").arg(detail);
    case PortProblem::None:
    case PortProblem::NotThere:
        break;
    }
    return QCoreApplication::translate("advice", "the adapter is not there");
}

Advice noSignalAdvice() {
    return {QCoreApplication::translate("advice", "not even the cable's echo comes back"),
            todoWords(CableTodo::CheckCable)};
}

Advice otherRegionAdvice() {
    return {QCoreApplication::translate("advice", "the radio is for another region"),
            todoWords(CableTodo::TakeOffOtherRegion)};
}

Advice notARadioAdvice() {
    return {QCoreApplication::translate("advice", "it answered what no RQ-V5 answers"),
            todoWords(CableTodo::TakeOff)};
}

Advice unfinishedAdvice() {
    return {QCoreApplication::translate(
                "advice", "the program stopped during the update, so the radio may have no working "
                          "firmware"),
            todoWords(CableTodo::PutBackOn)};
}

QString todoWords(CableTodo todo, bool tryAnotherCable) {
    const QString action = todoWords(todo);
    if (!tryAnotherCable || action.isEmpty())
        return action;
    //: %1 is what to do first
    return QCoreApplication::translate("advice", "%1; if it fails again, try another cable").arg(action);
}

QString todoWords(CableTodo todo) {
    const auto advice = [](const char* text) { return QCoreApplication::translate("advice", text); };
    switch (todo) {
    case CableTodo::None:
        break;
    case CableTodo::PlugItIn:
        return advice(QT_TRANSLATE_NOOP("advice", "plug it in"));
    case CableTodo::CloseThatProgram:
        return advice(QT_TRANSLATE_NOOP("advice", "close that program"));
    case CableTodo::JoinDialout:
        return advice(QT_TRANSLATE_NOOP(
            "advice", "add the user to the dialout group (sudo usermod -aG dialout $USER) and log in again"));
    case CableTodo::ReplugAdapter:
        return advice(QT_TRANSLATE_NOOP("advice", "unplug the adapter and plug it in again"));
    case CableTodo::CheckCable:
        return advice(QT_TRANSLATE_NOOP("advice", "check the cable and the adapter"));
    case CableTodo::TakeOff:
        return advice(QT_TRANSLATE_NOOP("advice", "take it off"));
    case CableTodo::TakeOffOtherRegion:
        return advice(QT_TRANSLATE_NOOP("advice", "take it off; this station does not update it"));
    case CableTodo::TryAgain:
        return advice(QT_TRANSLATE_NOOP("advice", "take it off and put it back to try again"));
    case CableTodo::PutBackOn:
        return advice(QT_TRANSLATE_NOOP("advice", "put it back on to update it"));
    case CableTodo::ReplugAdapterAndRadio:
        return advice(QT_TRANSLATE_NOOP("advice", "plug the adapter back in and put the radio on again"));
    case CableTodo::CheckNoOtherProgram:
        return advice(
            QT_TRANSLATE_NOOP("advice", "check that no other program uses it, then put the radio on again"));
    case CableTodo::CheckCableThenRadioAgain:
        return advice(
            QT_TRANSLATE_NOOP("advice", "check the cable and the adapter, then put the radio on again"));
    case CableTodo::CheckSeated:
        return advice(QT_TRANSLATE_NOOP(
            "advice", "check that it sits firmly on the cable, then take it off and put it back"));
    case CableTodo::StartsOnResume:
        return QCoreApplication::translate("cable_view", "starts when you resume");
    case CableTodo::TakeOffNotUpdated:
        return QCoreApplication::translate("cable_view", "the radio on it is not updated: take it off");
    case CableTodo::StartsWhenLogTakesRecords:
        return QCoreApplication::translate("cable_view",
                                           "the radio on it starts once the log takes records again");
    }
    return {};
}

QString noFirmwareText() {
    return QCoreApplication::translate("advice", "the radio has no working firmware");
}

QString checkCableText(int failuresInARow) {
    return QCoreApplication::translate("advice",
                                       "check this cable: %1 failed in a row while other cables completed")
        .arg(failuresInARow);
}

QString Advice::text() const {
    if (noFirmware)
        //: what happened, that the radio has no working firmware, what to do
        return QCoreApplication::translate("advice", "%1: %2; %3").arg(what, noFirmwareText(), action);
    //: what happened, what to do
    return QCoreApplication::translate("advice", "%1: %2").arg(what, action);
}

FailureFacts failureFacts(const RadioResult& result, int failuresOnCable) {
    FailureFacts facts;
    facts.step = result.outcome.step;
    facts.failuresOnCable = failuresOnCable;
    facts.code = result.interrupted ? DiagnosisCode::Interrupted : result.diagnosisCode();
    facts.tries = result.outcome.tries;
    return facts;
}

int suggestedRearmSeconds(int rearmAfterMs) {
    // A radio seen within the too-soon window restarted at most that much later.
    return (rearmAfterMs + TooSoonAfterRearmMs + 999) / 1000;
}

QString restartedTooSoonText(int rearmAfterMs) {
    return QCoreApplication::translate(
               "advice",
               "a radio here answered again soon after its update and was updated once more: radios "
               "here may restart slower than the rearm time (%1 s); set --rearm-after %2")
        .arg(rearmAfterMs / 1000.0)
        .arg(suggestedRearmSeconds(rearmAfterMs));
}

} // namespace rqv5
