#include "cable_view.h"

#include "advice.h"

#include <algorithm>

namespace rqv5 {

namespace {

} // namespace

CableLook cableLook(SlotState state) {
    switch (state) {
    case SlotState::Unplugged:
        return CableLook::Unplugged;
    case SlotState::NoSignal:
    case SlotState::InUse:
        return CableLook::NoSignal;
    case SlotState::Waiting:
        return CableLook::Waiting;
    case SlotState::Updating:
        return CableLook::Updating;
    case SlotState::Completed:
        return CableLook::Completed;
    case SlotState::Failed:
    case SlotState::Interrupted:
        return CableLook::Failed;
    case SlotState::RegionError:
    case SlotState::Refused:
        return CableLook::NotUpdated;
    }
    return CableLook::Waiting;
}

namespace {

void tell(CableView& view, const Advice& advice) {
    view.what = advice.what;
    view.action = advice.action;
    view.noFirmware = advice.noFirmware;
}

// The advice for the cable's last update, which failed.
Advice failureAdvice(const SlotStatus& slot) {
    return adviceFor(failureFacts(*slot.last, std::max(1, slot.failuresInARow)));
}

// A waiting cable while no new radio starts, with or without a radio on it.
void waitingView(CableView& view, const SlotStatus& slot, StationHold hold) {
    if (hold == StationHold::None) {
        view.state = QStringLiteral("waiting for a radio");
        return;
    }
    if (hold == StationHold::Paused && slot.radioOn) {
        view.state = QStringLiteral("radio on, paused");
        view.action = QStringLiteral("starts when you resume");
        return;
    }
    view.state = holdWord(hold) + QStringLiteral(": no new radio");
    if (slot.radioOn)
        view.action = hold == StationHold::Stopping
                          ? QStringLiteral("the radio on it is not updated: take it off")
                          : QStringLiteral("the radio on it starts once the log takes records again");
}

// What the cable's latest radio came to, once it is off the cable.
QString lastRadioText(const SlotStatus& slot) {
    if (slot.notUpdated) {
        const Advice advice =
            *slot.notUpdated == SlotState::RegionError ? otherRegionAdvice() : notARadioAdvice();
        return QStringLiteral("last radio: %1, not updated").arg(advice.what);
    }
    if (!slot.last)
        return {};
    if (slot.last->passed())
        return QStringLiteral("last radio: completed in %1 s").arg(slot.last->seconds, 0, 'f', 1);
    const Advice advice = failureAdvice(slot);
    return QStringLiteral("last radio: ") + advice.what +
           (advice.noFirmware ? QStringLiteral(": ") + noFirmwareText() : QString());
}

} // namespace

QString holdWord(StationHold hold) {
    switch (hold) {
    case StationHold::None:
        break;
    case StationHold::Paused:
        return QStringLiteral("paused");
    case StationHold::Stopping:
        return QStringLiteral("stopping");
    case StationHold::WaitingForLog:
        return QStringLiteral("waiting for the log");
    }
    return {};
}

QString CableView::happened() const {
    if (!noFirmware)
        return what;
    return what.isEmpty() ? noFirmwareText() : what + QStringLiteral(": ") + noFirmwareText();
}

QString CableView::advice() const {
    QString text = what;
    if (noFirmware)
        text += (text.isEmpty() ? QString() : QStringLiteral(": ")) + noFirmwareText();
    if (!action.isEmpty())
        text += (text.isEmpty() ? QString()
                 : noFirmware   ? QStringLiteral("; ")
                                : QStringLiteral(": ")) +
                action;
    if (flag.isEmpty())
        return text;
    return text.isEmpty() ? flag : flag + QStringLiteral("; ") + text;
}

int writePercent(const SlotStatus& slot) {
    if (slot.step > UpdateStep::Write)
        return 100;
    if (slot.step < UpdateStep::Write || slot.lastRow <= MemoryImage::FirstRow)
        return 0;
    const int span = slot.lastRow - MemoryImage::FirstRow;
    return 100 * std::clamp(slot.row - MemoryImage::FirstRow, 0, span) / span;
}

CableView cableView(const SlotStatus& slot, StationHold hold, int rearmAfterMs) {
    CableView view;
    view.look = cableLook(slot.state);
    switch (slot.state) {
    case SlotState::Unplugged:
        view.state = QStringLiteral("unplugged");
        tell(view, unpluggedAdvice(slot.portFailure));
        break;
    case SlotState::NoSignal:
        view.state = QStringLiteral("no signal");
        view.tone = CableTone::Bad;
        tell(view, noSignalAdvice());
        break;
    case SlotState::InUse:
        view.state = QStringLiteral("in use");
        view.tone = CableTone::Bad;
        view.what = slot.detail; // who holds the port, and what to do about it
        break;
    case SlotState::Waiting:
        waitingView(view, slot, hold);
        break;
    case SlotState::Updating:
        view.state = QStringLiteral("updating");
        view.percent = writePercent(slot);
        break;
    case SlotState::Completed:
        view.state = QStringLiteral("completed");
        view.tone = CableTone::Good;
        view.action = QStringLiteral("take it off");
        break;
    case SlotState::Failed:
    case SlotState::Interrupted:
        view.state =
            slot.state == SlotState::Interrupted ? QStringLiteral("interrupted") : QStringLiteral("failed");
        view.tone = CableTone::Bad;
        if (slot.last)
            tell(view, failureAdvice(slot));
        else
            view.what = slot.detail;
        break;
    case SlotState::RegionError:
        view.state = QStringLiteral("wrong region");
        view.tone = CableTone::Bad;
        tell(view, otherRegionAdvice());
        break;
    case SlotState::Refused:
        view.state = QStringLiteral("not a radio");
        view.tone = CableTone::Bad;
        tell(view, notARadioAdvice());
        break;
    }
    if (slot.last && updateEnded(slot.state))
        view.outcome = slot.last->outcomeText();
    if (view.look == CableLook::Unplugged || view.look == CableLook::NoSignal ||
        view.look == CableLook::Waiting)
        view.lastRadio = lastRadioText(slot);
    if (slot.checkCable)
        view.flag = checkCableText(slot.failuresInARow);
    if (slot.restartedTooSoon)
        view.note = restartedTooSoonText(rearmAfterMs);
    return view;
}

} // namespace rqv5
