#include "cable_view.h"

#include "advice.h"

#include <QCoreApplication>
#include <algorithm>

namespace rqv5 {

namespace {} // namespace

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
        //: a cable's state word: no radio is on it yet
        view.state = QCoreApplication::translate("cable_view", "waiting for a radio");
        return;
    }
    if (hold == StationHold::Paused && slot.radioOn) {
        //: a cable's state word
        view.state = QCoreApplication::translate("cable_view", "radio on, paused");
        view.action = QCoreApplication::translate("cable_view", "starts when you resume");
        return;
    }
    //: a cable's state word: %1 says why no new radio starts (paused, stopping, ...)
    view.state = QCoreApplication::translate("cable_view", "%1: no new radio").arg(holdWord(hold));
    if (slot.radioOn)
        view.action =
            hold == StationHold::Stopping
                ? QCoreApplication::translate("cable_view", "the radio on it is not updated: take it off")
                : QCoreApplication::translate("cable_view",
                                              "the radio on it starts once the log takes records again");
}

// What the cable's latest radio came to, once it is off the cable; the lost
// firmware unsaid where the view says it already.
QString lastRadioText(const SlotStatus& slot, bool firmwareSaid) {
    if (slot.notUpdated) {
        const Advice advice =
            *slot.notUpdated == SlotState::RegionError ? otherRegionAdvice() : notARadioAdvice();
        return QCoreApplication::translate("cable_view", "last radio: %1, not updated").arg(advice.what);
    }
    if (!slot.last)
        return {};
    if (slot.last->passed())
        return QCoreApplication::translate("cable_view", "last radio: completed in %1 s")
            .arg(slot.last->seconds, 0, 'f', 1);
    const Advice advice = failureAdvice(slot);
    if (advice.noFirmware && !firmwareSaid)
        //: %1 is what happened, %2 that the radio has no working firmware
        return QCoreApplication::translate("cable_view", "last radio: %1: %2")
            .arg(advice.what, noFirmwareText());
    return QCoreApplication::translate("cable_view", "last radio: %1").arg(advice.what);
}

} // namespace

QString holdWord(StationHold hold) {
    switch (hold) {
    case StationHold::None:
        break;
    case StationHold::Paused:
        //: why no new radio starts
        return QCoreApplication::translate("cable_view", "paused");
    case StationHold::Stopping:
        //: why no new radio starts
        return QCoreApplication::translate("cable_view", "stopping");
    case StationHold::WaitingForLog:
        //: why no new radio starts: the log takes no record
        return QCoreApplication::translate("cable_view", "waiting for the log");
    }
    return {};
}

QString CableView::happened() const {
    if (!noFirmware)
        return what;
    return what.isEmpty() ? noFirmwareText()
                          : QCoreApplication::translate("advice", "%1: %2").arg(what, noFirmwareText());
}

QString CableView::todo() const {
    if (!noFirmware)
        return action;
    //: the lost firmware; what to do
    return action.isEmpty()
               ? noFirmwareText()
               : QCoreApplication::translate("cable_view", "%1; %2").arg(noFirmwareText(), action);
}

QString CableView::advice() const {
    // What happened, then what to do with the lost firmware said first, as
    // Advice::text() joins them; any part may be missing.
    const QString todoText = todo();
    const QString text = what.isEmpty() ? todoText
                         : todoText.isEmpty()
                             ? what
                             : QCoreApplication::translate("advice", "%1: %2").arg(what, todoText);
    if (flag.isEmpty())
        return text;
    //: check this cable; what happened and what to do
    return text.isEmpty() ? flag : QCoreApplication::translate("cable_view", "%1; %2").arg(flag, text);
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
        //: a cable's state word: its adapter is not there
        view.state = QCoreApplication::translate("cable_view", "unplugged");
        tell(view, unpluggedAdvice(slot.portFailure));
        break;
    case SlotState::NoSignal:
        //: a cable's state word: not even the cable's echo comes back
        view.state = QCoreApplication::translate("cable_view", "no signal");
        view.tone = CableTone::Bad;
        tell(view, noSignalAdvice());
        break;
    case SlotState::InUse:
        //: a cable's state word: another program holds its port
        view.state = QCoreApplication::translate("cable_view", "in use");
        view.tone = CableTone::Bad;
        view.what = slot.detail; // who holds the port, and what to do about it
        break;
    case SlotState::Waiting:
        waitingView(view, slot, hold);
        break;
    case SlotState::Updating:
        //: a cable's state word
        view.state = QCoreApplication::translate("cable_view", "updating");
        view.percent = writePercent(slot);
        break;
    case SlotState::Completed:
        //: a cable's state word: its radio's update completed
        view.state = QCoreApplication::translate("cable_view", "completed");
        view.tone = CableTone::Good;
        view.action = QCoreApplication::translate("advice", "take it off");
        break;
    case SlotState::Failed:
    case SlotState::Interrupted:
        view.state = slot.state == SlotState::Interrupted
                         //: a cable's state word: its radio's update was stopped
                         ? QCoreApplication::translate("cable_view", "interrupted")
                         //: a cable's state word: its radio's update failed
                         : QCoreApplication::translate("cable_view", "failed");
        view.tone = CableTone::Bad;
        if (slot.last)
            tell(view, failureAdvice(slot));
        else
            view.what = slot.detail;
        break;
    case SlotState::RegionError:
        //: a cable's state word: a radio for another region is on it
        view.state = QCoreApplication::translate("cable_view", "wrong region");
        view.tone = CableTone::Bad;
        tell(view, otherRegionAdvice());
        break;
    case SlotState::Refused:
        //: a cable's state word: what is on it answered what no RQ-V5 answers
        view.state = QCoreApplication::translate("cable_view", "not a radio");
        view.tone = CableTone::Bad;
        tell(view, notARadioAdvice());
        break;
    }
    if (slot.last && updateEnded(slot.state))
        view.outcome = outcomeTextShown(slot.last->outcomeText());
    // An adapter pulled in the middle of an erase or a write: the radio, still
    // on its cable, has no working firmware, and the cable's line says so.
    if (slot.state == SlotState::Unplugged && slot.last && !slot.last->passed() &&
        leavesNoFirmware(slot.last->outcome.step))
        view.noFirmware = true;
    if (view.look == CableLook::Unplugged || view.look == CableLook::NoSignal ||
        view.look == CableLook::Waiting)
        view.lastRadio = lastRadioText(slot, view.noFirmware);
    if (slot.checkCable)
        view.flag = checkCableText(slot.failuresInARow);
    if (slot.restartedTooSoon)
        view.note = restartedTooSoonText(rearmAfterMs);
    return view;
}

} // namespace rqv5
