#include "cable_words.h"

#include "advice.h"
#include "link/update_sequence.h"
#include "port_holders.h"
#include "record/attempt_record.h"

#include <QCoreApplication>
#include <QLocale>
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
    case CableState::Unknown:
        //: a cable's state word: a newer station told a state this program has no word for
        return said(QT_TRANSLATE_NOOP("cable_view", "unknown"));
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

QString unfinishedText() {
    return unfinishedAdvice().text();
}

QString unfinishedSinceText(const QDateTime& began) {
    QString advice = unfinishedText();
    if (!advice.isEmpty())
        advice[0] = advice[0].toUpper();
    return QCoreApplication::translate("station_window", "An update begun here at %1 never ended. %2")
        .arg(QLocale().toString(began.toLocalTime(), QLocale::ShortFormat), advice);
}

QString causeText(const QString& stepName, const QString& codeName) {
    if (codeName == QLatin1String("unfinished"))
        return QCoreApplication::translate("log_html", "the program stopped before the update ended");
    FailureFacts facts;
    facts.step = UpdateStep::Done;
    for (const UpdateStep step :
         {UpdateStep::Identify, UpdateStep::Connect, UpdateStep::Erase, UpdateStep::Write, UpdateStep::End})
        if (updateStepName(step) == stepName)
            facts.step = step;
    facts.code = diagnosisCodeFromName(codeName);
    return failureWhat(facts);
}

QString logWaitText(int heldRecords) {
    if (heldRecords <= 0) // a start record failed: its radio was not updated, nothing is held
        return holdWord(StationHold::WaitingForLog);
    return heldRecords == 1 ? QCoreApplication::translate("station", "waiting for the log: 1 record held")
                            : QCoreApplication::translate("station", "waiting for the log: %1 records held")
                                  .arg(heldRecords);
}

QString holdText(StationHold hold, int heldRecords) {
    switch (hold) {
    case StationHold::None:
        return {};
    case StationHold::WaitingForLog:
        return logWaitText(heldRecords);
    case StationHold::Paused:
    case StationHold::Stopping:
        break;
    }
    return QCoreApplication::translate("station_lines", "%1: no new radio").arg(holdWord(hold));
}

QString withoutFirmwareText(const QStringList& cables) {
    if (cables.isEmpty())
        return {};
    //: the cable whose radio an abandoned update left without firmware
    return cables.size() == 1
               ? QCoreApplication::translate(
                     "station_lines", "left without working firmware: %1 — put it back on to update it")
                     .arg(cables.first())
               //: the cables whose radios an abandoned update left without firmware
               : QCoreApplication::translate(
                     "station_lines", "left without working firmware: %1 — put each back on to update it")
                     .arg(cables.join(QStringLiteral(", ")));
}

QString cableHeading(const QString& name, const QString& where) {
    if (name == where)
        return QCoreApplication::translate("station_view", "cable %1").arg(where);
    return QCoreApplication::translate("station_view", "cable %1: %2").arg(name, where);
}

QString noCableYetText() {
    return QCoreApplication::translate("station_view", "waiting for a USB or ACM serial adapter");
}

QString noCableYetLine() {
    return QCoreApplication::translate(
        "station_view", "waiting for a USB or ACM serial adapter; each is added as it is plugged in\n");
}

QString moreCablesText(int more) {
    return QCoreApplication::translate("station_view", "... and %n more cables", nullptr, more);
}

QString followStartText(const QString& cable) {
    return QCoreApplication::translate("log_follow", "%1  updating: leave the radio on").arg(cable);
}

QString followRefusedText(const QString& cable, const CableView& view) {
    return QCoreApplication::translate("log_follow", "%1  %2: %3")
        .arg(cable, stateWord(view), adviceText(view));
}

QString followTooSoonText(const QString& cable) {
    return QCoreApplication::translate("log_follow",
                                       "%1  the radio was seen again soon after its update: radios here may "
                                       "restart slower than the rearm time")
        .arg(cable);
}

QString followUnfinishedText(const QString& cable) {
    return QCoreApplication::translate("log_follow", "%1  unfinished: %2").arg(cable, unfinishedText());
}

QString followEndedText(const QString& cable, const CableView& view, double seconds) {
    const QString word = view.state != CableState::Failed
                             ? QCoreApplication::translate("log_follow", "%1 in %2 s")
                                   .arg(stateWord(view))
                                   .arg(seconds, 0, 'f', 1)
                         : view.outcome ? QCoreApplication::translate("log_follow", "%1 (%2)")
                                              .arg(stateWord(view), outcomeWord(*view.outcome))
                                        : stateWord(view);
    return QCoreApplication::translate("log_follow", "%1  %2: %3").arg(cable, word, adviceText(view));
}

QString historyTipText(int count) {
    return QCoreApplication::translate("station_window",
                                       "The last %1 radios on this cable: green completed, red failed")
        .arg(count);
}

QString closeWhileUpdatingText(const QStringList& cables) {
    if (cables.isEmpty())
        return QCoreApplication::translate(
            "station_window", "Radios are being updated. If you close now, their updates stop and "
                              "those radios are left without working firmware until they are "
                              "updated again.");
    if (cables.size() == 1)
        return QCoreApplication::translate(
                   "station_window", "A radio is being updated on %1. If you close now, their updates stop "
                                     "and those radios are left without working firmware until they are "
                                     "updated again.")
            .arg(cables.first());
    return QCoreApplication::translate(
               "station_window", "Radios are being updated on %1 and %2. If you close now, their updates "
                                 "stop and those radios are left without working firmware until they are "
                                 "updated again.")
        .arg(cables.mid(0, cables.size() - 1).join(QStringLiteral(", ")), cables.last());
}

QString unfinishedFoundText(const QString& cable, const QString& device, const QString& time,
                            bool stillRunning) {
    if (stillRunning)
        return QCoreApplication::translate("run_record",
                                           "rqv5flash: the update on %1 (%2) begun at %3 is still running in "
                                           "another run of the program\n")
            .arg(cable, device, time);
    return QCoreApplication::translate("run_record",
                                       "rqv5flash: the update on %1 (%2) begun at %3 never ended; the radio "
                                       "may need updating again\n")
        .arg(cable, device, time);
}

QString unfinishedLoggedText() {
    return QCoreApplication::translate("run_record", "  its end is now logged: unfinished\n");
}

QString cableCountsText(const CableView& view) {
    return QCoreApplication::translate("station_window", "passed %1 \u00b7 failed %2")
        .arg(view.passed)
        .arg(view.failed);
}

namespace {

// "92 %", or "-" before the first radio.
QString yieldPercent(const StationTotals& totals) {
    return totals.passed + totals.failed == 0 ? QStringLiteral("-")
                                              : QStringLiteral("%1 %").arg(qRound(100 * totals.yield()));
}

} // namespace

QString windowTotalsText(const StationTotals& totals) {
    return windowTotalsText(totals, totals.since.isValid() ? totals.since.elapsed() : 0);
}

QString windowTotalsText(const StationTotals& totals, qint64 elapsedMs) {
    const std::optional<double> perHour = totals.perHourShown(elapsedMs);
    return QCoreApplication::translate("station_window", "Passed %1   Failed %2   Yield %3   %4 radios/hour")
        .arg(totals.passed)
        .arg(totals.failed)
        .arg(yieldPercent(totals))
        .arg(perHour ? QString::number(*perHour, 'f', 1) : QStringLiteral("\u2014"));
}

QStringList totalsLineParts(const StationTotals& totals) {
    return {QCoreApplication::translate("station_lines", "passed %1").arg(totals.passed),
            QCoreApplication::translate("station_lines", "failed %1").arg(totals.failed),
            QCoreApplication::translate("station_lines", "yield %1").arg(yieldPercent(totals))};
}

QString perHourPart(const StationTotals& totals) {
    return perHourPart(totals, totals.since.isValid() ? totals.since.elapsed() : 0);
}

QString serviceTotalsText(const StationTotals& totals, int updating, int cables) {
    return QStringLiteral("%1 updating, %2 completed, %3 failed, %4 %5")
        .arg(updating)
        .arg(totals.passed)
        .arg(totals.failed)
        .arg(cables)
        .arg(cables == 1 ? QStringLiteral("cable") : QStringLiteral("cables"));
}

QString perHourPart(const StationTotals& totals, qint64 elapsedMs) {
    const auto perHour = totals.perHourShown(elapsedMs);
    return perHour ? QCoreApplication::translate("station_lines", "%1 radios/h").arg(*perHour, 0, 'f', 1)
                   : QCoreApplication::translate("station_lines", "— radios/h");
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
    QString text =
        QCoreApplication::translate("station_window", "in %1").arg(minutesText((elapsedMs + 500) / 1000));
    if (crc32)
        text += QCoreApplication::translate("station_window", " \u00b7 CRC-32 %1").arg(crc32Text(*crc32));
    return text;
}

QString tileProgressText(const CableView& view) {
    const QString time = minutesText(std::max<qint64>(0, view.elapsedMs) / 1000);
    return view.step == UpdateStep::Write
               ? QCoreApplication::translate("station_window", "write %1 % \u00b7 %2")
                     .arg(view.percent)
                     .arg(time)
               : QCoreApplication::translate("station_window", "%1 \u00b7 %2")
                     .arg(updateStepShown(view.step), time);
}

} // namespace rqv5
