#include "advice.h"

#include "seating.h"

namespace rqv5 {

namespace {

// The step as a technician knows it: "the erase", "the write".
QString stepWords(UpdateStep step) {
    switch (step) {
    case UpdateStep::Identify:
        return QStringLiteral("the first contact");
    case UpdateStep::Connect:
        return QStringLiteral("the switch to loading firmware");
    case UpdateStep::Erase:
        return QStringLiteral("the erase");
    case UpdateStep::Write:
        return QStringLiteral("the write");
    case UpdateStep::End:
        return QStringLiteral("the end of the update");
    case UpdateStep::Done:
        break;
    }
    return QStringLiteral("the update");
}

QString triesText(int tries) {
    return tries > 0 ? QStringLiteral(" (%1 tries)").arg(tries) : QString();
}

// What the radio did when it answered, but not as the step needs.
QString answeredWhat(UpdateStep step, int tries) {
    switch (step) {
    case UpdateStep::Identify:
        return QStringLiteral("the radio gave an answer no RQ-V5 gives");
    case UpdateStep::Connect:
        return QStringLiteral("the radio would not switch to loading firmware");
    case UpdateStep::Erase:
        return QStringLiteral("the radio refused to erase its firmware") + triesText(tries);
    case UpdateStep::Write:
        return QStringLiteral("the radio refused to store its firmware") + triesText(tries);
    case UpdateStep::End:
        return QStringLiteral("the radio did not confirm the end of the update");
    case UpdateStep::Done:
        break;
    }
    return QStringLiteral("the radio refused the update");
}

const QString PutBack = QStringLiteral("take it off and put it back to try again");

Advice adviceOf(const FailureFacts& facts) {
    const QString during = QStringLiteral(" during ") + stepWords(facts.step);
    switch (facts.code) {
    case DiagnosisCode::Interrupted:
        return {QStringLiteral("the update was stopped") + during,
                QStringLiteral("put it back on to update it")};
    case DiagnosisCode::PortFailed:
        return {QStringLiteral("the adapter went away") + during,
                QStringLiteral("plug the adapter back in and put the radio on again")};
    case DiagnosisCode::PortNotOpened:
        return {QStringLiteral("the adapter could not be opened"),
                QStringLiteral("check that no other program uses it, then put the radio on again")};
    case DiagnosisCode::NoSignal:
        return {QStringLiteral("nothing came back, not even the cable's echo") + during,
                QStringLiteral("check the cable and the adapter, then put the radio on again")};
    case DiagnosisCode::EchoOnly:
        return {QStringLiteral("the radio stopped answering") + during,
                QStringLiteral("check that it sits firmly on the cable, then take it off and put it back")};
    case DiagnosisCode::TimedOut:
        return {QStringLiteral("the radio stopped answering in the middle of a reply") + during,
                QStringLiteral("check that it sits firmly on the cable, then take it off and put it back")};
    case DiagnosisCode::OtherRegion:
        return otherRegionAdvice();
    case DiagnosisCode::Answered:
    case DiagnosisCode::RefusedPacket:
        return {answeredWhat(facts.step, facts.tries), PutBack};
    case DiagnosisCode::None:
        break;
    }
    return {QStringLiteral("the update failed") + during, PutBack};
}

} // namespace

bool leavesNoFirmware(UpdateStep step) {
    return step == UpdateStep::Erase || step == UpdateStep::Write;
}

Advice adviceFor(const FailureFacts& facts) {
    Advice advice = adviceOf(facts);
    advice.noFirmware = leavesNoFirmware(facts.step);
    // The same cable failing twice may be the cable, not the radio.
    if (facts.failuresOnCable >= 2 && facts.code != DiagnosisCode::Interrupted)
        advice.action += QStringLiteral("; if it fails again, try another cable");
    return advice;
}

Advice unpluggedAdvice(const std::optional<PortOpenFailure>& failure) {
    using Reason = PortOpenFailure::Reason;
    switch (failure ? failure->reason : Reason::NoSuchDevice) {
    case Reason::PermissionDenied:
        return {
            QStringLiteral("this user may not open the port"),
            QStringLiteral("add the user to the dialout group (sudo usermod -aG dialout $USER) and log in "
                           "again")};
    case Reason::Busy:
        return {QStringLiteral("another program holds the port"), QStringLiteral("close that program")};
    case Reason::Other:
        return {QStringLiteral("the port would not open (%1)").arg(failure->detail),
                QStringLiteral("unplug the adapter and plug it in again")};
    case Reason::NotChosen:
    case Reason::NoSuchDevice:
        break;
    }
    return {QStringLiteral("the adapter is not there"), QStringLiteral("plug it in")};
}

Advice noSignalAdvice() {
    return {QStringLiteral("not even the cable's echo comes back"),
            QStringLiteral("check the cable and the adapter")};
}

Advice otherRegionAdvice() {
    return {otherRegionText(), QStringLiteral("take it off; this station does not update it")};
}

Advice notARadioAdvice() {
    return {QStringLiteral("it answered what no RQ-V5 answers"), QStringLiteral("take it off")};
}

Advice unfinishedAdvice() {
    return {
        QStringLiteral("the program stopped during the update, so the radio may have no working firmware"),
        QStringLiteral("put it back on to update it")};
}

QString noFirmwareText() {
    return QStringLiteral("the radio has no working firmware");
}

QString checkCableText(int failuresInARow) {
    return QStringLiteral("check this cable: %1 failed in a row while other cables completed")
        .arg(failuresInARow);
}

QString Advice::text() const {
    return what +
           (noFirmware ? QStringLiteral(": ") + noFirmwareText() + QStringLiteral("; ")
                       : QStringLiteral(": ")) +
           action;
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
    return QStringLiteral(
               "a radio here answered again soon after its update and was updated once more: radios "
               "here may restart slower than the rearm time (%1 s); set --rearm-after %2")
        .arg(rearmAfterMs / 1000.0)
        .arg(suggestedRearmSeconds(rearmAfterMs));
}

} // namespace rqv5
