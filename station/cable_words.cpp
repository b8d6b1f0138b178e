#include "cable_words.h"

#include "advice.h"
#include "port_holders.h"

#include <QCoreApplication>
#include <algorithm>

namespace rqv5 {

namespace {

QString said(const char* text) {
    return QCoreApplication::translate("cable_view", text);
}

// The facts of the failed update the view tells of.
FailureFacts failureOf(const CableView& view) {
    return {view.step, view.diagnosis, view.tries, std::max(1, view.failuresInARow)};
}

} // namespace

QString holdWord(StationHold hold) {
    switch (hold) {
    case StationHold::None:
        break;
    case StationHold::Paused:
        //: why no new radio starts
        return said(QT_TRANSLATE_NOOP("cable_view", "paused"));
    case StationHold::Stopping:
        //: why no new radio starts
        return said(QT_TRANSLATE_NOOP("cable_view", "stopping"));
    case StationHold::WaitingForLog:
        //: why no new radio starts: the log takes no record
        return said(QT_TRANSLATE_NOOP("cable_view", "waiting for the log"));
    }
    return {};
}

QString stateWord(const CableView& view) {
    switch (view.state) {
    case CableState::Unplugged:
        //: a cable's state word: its adapter is not there
        return said(QT_TRANSLATE_NOOP("cable_view", "unplugged"));
    case CableState::NoSignal:
        //: a cable's state word: not even the cable's echo comes back
        return said(QT_TRANSLATE_NOOP("cable_view", "no signal"));
    case CableState::InUse:
        //: a cable's state word: another program holds its port
        return said(QT_TRANSLATE_NOOP("cable_view", "in use"));
    case CableState::Waiting:
        //: a cable's state word: no radio is on it yet
        return said(QT_TRANSLATE_NOOP("cable_view", "waiting for a radio"));
    case CableState::RadioOnPaused:
        //: a cable's state word
        return said(QT_TRANSLATE_NOOP("cable_view", "radio on, paused"));
    case CableState::NoNewRadio:
        //: a cable's state word: %1 says why no new radio starts (paused, stopping, ...)
        return said(QT_TRANSLATE_NOOP("cable_view", "%1: no new radio")).arg(holdWord(view.hold));
    case CableState::Updating:
        //: a cable's state word
        return said(QT_TRANSLATE_NOOP("cable_view", "updating"));
    case CableState::Completed:
        //: a cable's state word: its radio's update completed
        return said(QT_TRANSLATE_NOOP("cable_view", "completed"));
    case CableState::Failed:
        //: a cable's state word: its radio's update failed
        return said(QT_TRANSLATE_NOOP("cable_view", "failed"));
    case CableState::Interrupted:
        //: a cable's state word: its radio's update was stopped
        return said(QT_TRANSLATE_NOOP("cable_view", "interrupted"));
    case CableState::WrongRegion:
        //: a cable's state word: a radio for another region is on it
        return said(QT_TRANSLATE_NOOP("cable_view", "wrong region"));
    case CableState::NotARadio:
        //: a cable's state word: what is on it answered what no RQ-V5 answers
        return said(QT_TRANSLATE_NOOP("cable_view", "not a radio"));
    }
    return {};
}

QString outcomeWord(RadioOutcome outcome) {
    // The outcome texts an update ends with, as the window always had them.
    const char* text = "Completed.";
    switch (outcome) {
    case RadioOutcome::Completed:
        break;
    case RadioOutcome::RegionError:
        text = "Region error";
        break;
    case RadioOutcome::IdentifyFailed:
        text = "Error";
        break;
    case RadioOutcome::ConnectFailed:
        text = "Connect failed.";
        break;
    case RadioOutcome::EraseFailed:
        text = "Erase failed.";
        break;
    case RadioOutcome::WriteFailed:
        text = "Write failed.";
        break;
    case RadioOutcome::EndFailed:
        text = "Disconnect failed.";
        break;
    case RadioOutcome::Interrupted:
        text = "Interrupted.";
        break;
    }
    return QCoreApplication::translate("UpdateOutcome", text);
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
        break;
    }
    return {};
}

QString happenedText(const CableView& view) {
    const QString what = whatText(view);
    if (!view.noFirmware)
        return what;
    return what.isEmpty() ? noFirmwareText()
                          : QCoreApplication::translate("advice", "%1: %2").arg(what, noFirmwareText());
}

QString todoText(const CableView& view) {
    const QString action = todoWords(view.todo, view.tryAnotherCable);
    if (!view.noFirmware)
        return action;
    //: the lost firmware; what to do
    return action.isEmpty() ? noFirmwareText()
                            : said(QT_TRANSLATE_NOOP("cable_view", "%1; %2")).arg(noFirmwareText(), action);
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
                                          : QCoreApplication::translate("advice", "%1: %2").arg(what, todo);
    const QString flag = flagText(view);
    if (flag.isEmpty())
        return text;
    //: check this cable; what happened and what to do
    return text.isEmpty() ? flag : said(QT_TRANSLATE_NOOP("cable_view", "%1; %2")).arg(flag, text);
}

QString lastRadioText(const CableView& view) {
    switch (view.lastRadio) {
    case LastRadio::None:
        break;
    case LastRadio::OtherRegion:
    case LastRadio::NotARadio: {
        const Advice advice =
            view.lastRadio == LastRadio::OtherRegion ? otherRegionAdvice() : notARadioAdvice();
        return said(QT_TRANSLATE_NOOP("cable_view", "last radio: %1, not updated")).arg(advice.what);
    }
    case LastRadio::Completed:
        return said(QT_TRANSLATE_NOOP("cable_view", "last radio: completed in %1 s"))
            .arg(double(view.elapsedMs) / 1000, 0, 'f', 1);
    case LastRadio::Failed: {
        const FailureFacts facts = failureOf(view);
        // The lost firmware unsaid where the view says it already.
        if (leavesNoFirmware(facts.step) && !view.noFirmware)
            //: %1 is what happened, %2 that the radio has no working firmware
            return said(QT_TRANSLATE_NOOP("cable_view", "last radio: %1: %2"))
                .arg(failureWhat(facts), noFirmwareText());
        return said(QT_TRANSLATE_NOOP("cable_view", "last radio: %1")).arg(failureWhat(facts));
    }
    }
    return {};
}

QString slowRestartText(const CableView& view) {
    return view.rearmToSetMs > 0 ? restartedTooSoonText(view.rearmAfterMs) : QString();
}

} // namespace rqv5
