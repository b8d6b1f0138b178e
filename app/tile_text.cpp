#include "tile_text.h"

#include "cli/language.h"
#include "station/advice.h"
#include "station/cable_words.h"

#include <QLocale>

namespace rqv5 {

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

namespace {

QString completedText(const RadioResult& result, const TileNotes& notes) {
    QString text = translate("station_window", "in %1").arg(minutesText(qint64(result.seconds + 0.5)));
    if (notes.crc32)
        text += translate("station_window", " \u00b7 CRC-32 %1").arg(crc32Text(*notes.crc32));
    return text;
}

QString updatingDetail(const SlotStatus& slot, int percent) {
    const QString time = minutesText(slot.elapsed.isValid() ? slot.elapsed.elapsed() / 1000 : 0);
    return slot.step == UpdateStep::Write
               ? translate("station_window", "write %1 % \u00b7 %2").arg(percent).arg(time)
               : translate("station_window", "%1 \u00b7 %2").arg(updateStepShown(slot.step), time);
}

} // namespace

// The heading is the ended update's outcome as the program words it, else the
// station's state word; what happened and what to do below it (the lost
// firmware with what to do), each a sentence, and whatever else the station
// says of the cable after them.
TileText tileText(const SlotStatus& slot, const TileNotes& notes, StationHold hold) {
    const CableView view = cableView(slot, hold, notes.rearmAfterMs);
    TileText t;
    t.look = view.look;
    t.counts = cableCountsText(view);
    t.state = view.outcome ? outcomeWord(*view.outcome) : sentence(stateWord(view));
    if (view.look == CableLook::Updating) {
        t.percent = view.percent;
        t.detail = updatingDetail(slot, view.percent);
    } else if (view.look == CableLook::Completed && slot.last) {
        t.detail = completedText(*slot.last, notes);
    } else {
        t.detail = sentence(whatText(view));
    }
    const auto addHint = [&t](const QString& more) {
        if (!more.isEmpty())
            t.hint = t.hint.isEmpty() ? sentence(more) : t.hint + QLatin1Char('\n') + sentence(more);
    };
    // What to do stays on the tile when its detail gives way (a failure, on a
    // crowded screen): a radio left without firmware is said with it.
    if (view.look != CableLook::Completed)
        addHint(todoText(view));
    addHint(lastRadioText(view));
    if (view.lastRadio == LastRadio::None && !slot.last && notes.unfinished &&
        (view.look == CableLook::Waiting || view.look == CableLook::NoSignal ||
         view.look == CableLook::Unplugged))
        addHint(unfinishedSinceText(notes.unfinished->time));
    addHint(flagText(view));
    if (view.look == CableLook::Waiting || view.look == CableLook::Completed)
        addHint(slowRestartText(view));
    return t;
}

} // namespace rqv5
