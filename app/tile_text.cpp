#include "tile_text.h"

#include "image/memory_image.h"
#include "station/advice.h"

#include <QLocale>

namespace rqv5 {

QString minutesText(qint64 seconds) {
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString crcText(std::uint32_t crc) {
    return QString::number(crc, 16).rightJustified(8, QLatin1Char('0'));
}

namespace {

bool passedRadio(const RadioResult& result) {
    return result.outcome.passed() && !result.interrupted;
}

// An update that failed once the flash was being erased or written has left
// the radio without working firmware.
bool leftWithoutFirmware(const RadioResult& result) {
    return !passedRadio(result) &&
           (result.outcome.step == UpdateStep::Erase || result.outcome.step == UpdateStep::Write);
}

QString completedText(const RadioResult& result, const TileNotes& notes) {
    QString text = QStringLiteral("in %1").arg(minutesText(qint64(result.seconds + 0.5)));
    if (notes.crc32)
        text += QStringLiteral(" \u00b7 CRC-32 %1").arg(crcText(*notes.crc32));
    return text;
}

// The radio taken off (or the cable gone): what the cable's latest radio came
// to stays until the next update starts here.
QString afterRadioText(const SlotStatus& slot, const TileNotes& notes) {
    if (!notes.notUpdated.isEmpty())
        return QStringLiteral("Last radio: %1").arg(notes.notUpdated);
    if (const std::optional<RadioResult>& last = slot.last) {
        QString text =
            QStringLiteral("Last radio: %1")
                .arg(passedRadio(*last)
                         ? QStringLiteral("Completed. in %1").arg(minutesText(qint64(last->seconds + 0.5)))
                         : last->outcomeText());
        if (slot.state == SlotState::Unplugged && leftWithoutFirmware(*last))
            text +=
                QStringLiteral("\nThe radio has no working firmware: plug the adapter back in and put the "
                               "radio on again");
        return text;
    }
    if (notes.unfinished)
        return QStringLiteral("An update begun here at %1 never ended: that radio may have no working "
                              "firmware; put it on again")
            .arg(QLocale().toString(notes.unfinished->time.toLocalTime(), QLocale::ShortFormat));
    return {};
}

QString updatingDetail(const SlotStatus& slot, int percent) {
    const QString time = minutesText(slot.elapsed.isValid() ? slot.elapsed.elapsed() / 1000 : 0);
    return slot.step == UpdateStep::Write
               ? QStringLiteral("write %1 % \u00b7 %2").arg(percent).arg(time)
               : QStringLiteral("%1 \u00b7 %2").arg(updateStepName(slot.step), time);
}

int writePercent(const SlotStatus& slot) {
    if (slot.step == UpdateStep::Write && slot.lastRow > MemoryImage::FirstRow)
        return 100 * (slot.row - MemoryImage::FirstRow) / (slot.lastRow - MemoryImage::FirstRow);
    return slot.step > UpdateStep::Write ? 100 : 0;
}

// The pixel sizes of a tile's words at scale 1.
} // namespace

// A rule's words as a tile's sentence: its first letter capitalised.
QString sentence(QString text) {
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

TileText tileText(const SlotStatus& slot, const TileNotes& notes, StationHold hold) {
    TileText t;
    t.look = tileLook(slot);
    const std::optional<RadioResult>& last = slot.last;
    switch (t.look) {
    case TileLook::Unplugged:
        t.state = QStringLiteral("Unplugged");
        t.detail = sentence(unpluggedAdvice(slot.portFailure).text());
        break;
    case TileLook::NoSignal:
        if (slot.state == SlotState::InUse) {
            t.state = QStringLiteral("In use");
            t.detail = sentence(slot.detail);
            break;
        }
        t.state = QStringLiteral("No signal");
        t.detail = sentence(noSignalAdvice().text());
        break;
    case TileLook::Waiting:
        // A radio put on here would start now, but for the hold.
        t.state = hold == StationHold::Paused          ? QStringLiteral("Paused")
                  : hold == StationHold::Stopping      ? QStringLiteral("Stopping")
                  : hold == StationHold::WaitingForLog ? QStringLiteral("Waiting for the log")
                                                       : QStringLiteral("Waiting for a radio");
        if (hold == StationHold::Paused)
            t.detail = QStringLiteral("No new radio starts; press Resume (Alt+P)");
        else if (hold == StationHold::Stopping)
            t.detail = QStringLiteral("No new radio starts");
        else if (hold == StationHold::WaitingForLog)
            t.detail = QStringLiteral("No new radio starts until the log takes records again");
        break;
    case TileLook::Updating:
        t.state = QStringLiteral("Updating");
        t.percent = writePercent(slot);
        t.detail = updatingDetail(slot, t.percent);
        break;
    case TileLook::Completed:
        t.state = QStringLiteral("Completed.");
        t.detail = completedText(*last, notes);
        break;
    case TileLook::Failed:
        t.state = last ? last->outcomeText() : slot.detail;
        if (last && !last->interrupted) {
            // The advice in plain words; the protocol's detail stays in the log.
            const Advice advice = adviceFor(failureFacts(*last, std::max(1, notes.failuresInARow)));
            t.detail = sentence(advice.what);
            t.hint = sentence(advice.action);
        } else {
            t.detail = last ? last->diagnosis() : QString();
            t.hint = QStringLiteral("Take the radio off and put it back to try again");
        }
        break;
    case TileLook::NotUpdated:
        t.state = slot.state == SlotState::RegionError ? QStringLiteral("Region error")
                                                       : QStringLiteral("Not a radio");
        t.detail = slot.detail;
        t.hint = QStringLiteral("Take the radio off");
        break;
    }
    if (t.look == TileLook::Waiting || t.look == TileLook::NoSignal || t.look == TileLook::Unplugged)
        t.hint = afterRadioText(slot, notes);
    const auto addHint = [&t](const QString& more) {
        t.hint = t.hint.isEmpty() ? more : t.hint + QLatin1Char('\n') + more;
    };
    if (notes.checkCable)
        addHint(QStringLiteral("Check this cable: %1 failures in a row while other cables complete")
                    .arg(notes.failuresInARow));
    if (slot.restartedTooSoon && (t.look == TileLook::Waiting || t.look == TileLook::Completed))
        addHint(sentence(restartedTooSoonText(notes.rearmAfterMs)));
    return t;
}

} // namespace rqv5
