#include "tile_text.h"

#include "advice.h"
#include "cable_words.h"

#include <QLocale>
#include <algorithm>

namespace rqv5 {

// The heading is the ended update's outcome as the program words it, else the
// station's state word; what happened and what to do below it (the lost
// firmware with what to do), each a sentence, and whatever else the station
// says of the cable after them. The view alone holds everything a tile says:
// the running update's time as the view was taken, the latest update's time
// once it ended.
TileText tileText(const CableView& view, const TileNotes& notes) {
    TileText t;
    t.look = view.look;
    t.counts = cableCountsText(view);
    t.state = view.outcome ? outcomeWord(*view.outcome) : sentence(stateWord(view));
    if (view.look == CableLook::Updating) {
        t.percent = view.percent;
        t.detail = tileProgressText(view);
    } else if (view.look == CableLook::Completed && view.elapsedMs >= 0) {
        t.detail = tileCompletedText(view.elapsedMs, notes.crc32);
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
