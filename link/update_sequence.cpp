#include "update_sequence.h"

#include "words/translate.h"

#include <iterator>

namespace rqv5 {

namespace {

// The two letters of a status reply code.
QString replyName(std::int16_t code) {
    static const char* const names[] = {"OK", "NG", "ED", "CT", "BE", "PG", "RA", "EE"};
    if (code >= 0 && code < std::int16_t(std::size(names)))
        return QLatin1String(names[code]);
    return QString::number(code);
}

// A step that failed, with what the link saw. A reply the procedure took as
// an answer but the step does not (the radio said OK where only CT switches it
// into flash loading) is named here, since the link saw nothing wrong.
UpdateOutcome failed(UpdateStep step, const char* text, const Link& link, std::int16_t result = ReplyUnknown,
                     const char* wanted = nullptr) {
    QString diagnosis = link.lastFailure;
    DiagnosisCode code = link.lastFailureCode;
    if (diagnosis.isEmpty() && wanted) {
        diagnosis = QStringLiteral("answered %1, not %2").arg(replyName(result), QLatin1String(wanted));
        code = DiagnosisCode::Answered;
    }
    return {step, QString::fromLatin1(text), diagnosis, code, link.lastFailureTries};
}

void notify(const StepObserver& onStep, UpdateStep step) {
    if (onStep)
        onStep(step);
}

} // namespace

QString updateStepName(UpdateStep step) {
    return QLatin1String(codeName(step));
}

QString updateStepShown(UpdateStep step) {
    switch (step) {
    case UpdateStep::Identify:
        //: a step of the update, in a progress line
        return translate("UpdateStep", "identify");
    case UpdateStep::Connect:
        //: a step of the update: switching the radio into flash loading
        return translate("UpdateStep", "connect");
    case UpdateStep::Erase:
        //: a step of the update, in a progress line
        return translate("UpdateStep", "erase");
    case UpdateStep::Write:
        //: a step of the update, in a progress line
        return translate("UpdateStep", "write");
    case UpdateStep::End:
        //: a step of the update: ending flash loading
        return translate("UpdateStep", "end");
    case UpdateStep::Done:
        break;
    }
    //: every step of the update has passed
    return translate("UpdateStep", "done");
}

UpdateOutcome identifyRadio(Link& link) {
    const ReplyCode identified = link.IdentifyDevice();
    if (identified == ReplyOK)
        return {UpdateStep::Done, {}, {}, DiagnosisCode::None};
    if (identified == ReplyRE)
        return {UpdateStep::Identify, QStringLiteral("Region error"),
                otherRegionText() + QStringLiteral(": it answered RE"), DiagnosisCode::OtherRegion};
    return failed(UpdateStep::Identify, "Error", link);
}

UpdateOutcome programRadio(Link& link, const StepObserver& onStep) {
    notify(onStep, UpdateStep::Connect);
    if (const ReplyCode code = link.ConnectDevice(ModeFlash); code != ReplyCT)
        return failed(UpdateStep::Connect, "Connect failed.", link, code, "CT");
    notify(onStep, UpdateStep::Erase);
    if (const std::int16_t code = link.FlashErase(); code != ReplyBE)
        return failed(UpdateStep::Erase, "Erase failed.", link, code, "BE");
    notify(onStep, UpdateStep::Write);
    if (link.FlashWriteImage() != 0)
        return failed(UpdateStep::Write, "Write failed.", link);
    notify(onStep, UpdateStep::End);
    if (const std::int16_t code = link.FlashEnd(); code != ReplyED)
        return failed(UpdateStep::End, "Disconnect failed.", link, code, "ED");
    return {UpdateStep::Done, QStringLiteral("Completed."), {}, DiagnosisCode::None};
}

UpdateOutcome updateRadio(Link& link, const StepObserver& onStep) {
    notify(onStep, UpdateStep::Identify);
    const UpdateOutcome identified = identifyRadio(link);
    if (!identified.passed())
        return identified;
    return programRadio(link, onStep);
}

} // namespace rqv5
