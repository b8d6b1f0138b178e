#include "update_sequence.h"

namespace rqv5 {

namespace {

UpdateOutcome failed(UpdateStep step, const char* text) {
    return {step, QString::fromLatin1(text)};
}

void notify(const StepObserver& onStep, UpdateStep step) {
    if (onStep)
        onStep(step);
}

} // namespace

QString updateStepName(UpdateStep step) {
    switch (step) {
    case UpdateStep::Identify:
        return QStringLiteral("identify");
    case UpdateStep::Connect:
        return QStringLiteral("connect");
    case UpdateStep::Erase:
        return QStringLiteral("erase");
    case UpdateStep::Write:
        return QStringLiteral("write");
    case UpdateStep::End:
        return QStringLiteral("end");
    case UpdateStep::Done:
        break;
    }
    return QStringLiteral("done");
}

UpdateOutcome identifyRadio(Link& link) {
    const ReplyCode identified = link.IdentifyDevice();
    if (identified == ReplyOK)
        return {UpdateStep::Done, {}};
    return failed(UpdateStep::Identify, identified == ReplyRE ? "Region error" : "Error");
}

UpdateOutcome programRadio(Link& link, const StepObserver& onStep) {
    notify(onStep, UpdateStep::Connect);
    if (link.ConnectDevice(ModeFlash) != ReplyCT)
        return failed(UpdateStep::Connect, "Connect failed.");
    notify(onStep, UpdateStep::Erase);
    if (link.FlashErase() != ReplyBE)
        return failed(UpdateStep::Erase, "Erase failed.");
    notify(onStep, UpdateStep::Write);
    if (link.FlashWriteImage() != 0)
        return failed(UpdateStep::Write, "Write failed.");
    notify(onStep, UpdateStep::End);
    if (link.FlashEnd() != ReplyED)
        return failed(UpdateStep::End, "Disconnect failed.");
    return {UpdateStep::Done, QStringLiteral("Completed.")};
}

UpdateOutcome updateRadio(Link& link, const StepObserver& onStep) {
    notify(onStep, UpdateStep::Identify);
    const UpdateOutcome identified = identifyRadio(link);
    if (!identified.passed())
        return identified;
    return programRadio(link, onStep);
}

} // namespace rqv5
