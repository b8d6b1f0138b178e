#include "tile_text.h"

#include "cli/language.h"
#include "station/advice.h"
#include "station/cable_words.h"

#include <QLocale>
#include <algorithm>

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

QString completedText(qint64 elapsedMs, const TileNotes& notes) {
    QString text = translate("station_window", "in %1").arg(minutesText((elapsedMs + 500) / 1000));
    if (notes.crc32)
        text += translate("station_window", " \u00b7 CRC-32 %1").arg(crc32Text(*notes.crc32));
    return text;
}

QString updatingDetail(const CableView& view) {
    const QString time = minutesText(std::max<qint64>(0, view.elapsedMs) / 1000);
    return view.step == UpdateStep::Write
               ? translate("station_window", "write %1 % \u00b7 %2").arg(view.percent).arg(time)
               : translate("station_window", "%1 \u00b7 %2").arg(updateStepShown(view.step), time);
}

} // namespace

// The heading is the ended update's outcome as the program words it, else the
// station's state word; what happened and what to do below it (the lost
// firmware with what to do), each a sentence, and whatever else the station
// says of the cable after them.
TileText tileText(const SlotStatus& slot, const TileNotes& notes, StationHold hold) {
    return tileText(cableView(slot, hold, notes.rearmAfterMs), notes);
}

// The view alone holds everything a tile says: the running update's time as
// the view was taken, the latest update's time once it ended.
TileText tileText(const CableView& view, const TileNotes& notes) {
    TileText t;
    t.look = view.look;
    t.counts = cableCountsText(view);
    t.state = view.outcome ? outcomeWord(*view.outcome) : sentence(stateWord(view));
    if (view.look == CableLook::Updating) {
        t.percent = view.percent;
        t.detail = updatingDetail(view);
    } else if (view.look == CableLook::Completed && view.elapsedMs >= 0) {
        t.detail = completedText(view.elapsedMs, notes);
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
    if (view.lastRadio == LastRadio::None && view.elapsedMs < 0 && notes.unfinished &&
        (view.look == CableLook::Waiting || view.look == CableLook::NoSignal ||
         view.look == CableLook::Unplugged))
        addHint(unfinishedSinceText(notes.unfinished->time));
    addHint(flagText(view));
    if (view.look == CableLook::Waiting || view.look == CableLook::Completed)
        addHint(slowRestartText(view));
    return t;
}

} // namespace rqv5
