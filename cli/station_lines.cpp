/*
 * Turns the state of a station's cables and totals into text for the terminal and plain views.
 * cableFacts and totalsFacts copy what a StationFeed reports into plain structs, and cableStatus
 * words a cable's state. layoutFor picks the name and bar widths once for the whole list, so
 * cableRows lines every row up the same way, while plainLine gives a single line. elideMiddle,
 * painted, colourWanted and packParts are also used by the site view's bench lines.
 */
#include "station_lines.h"

#include "cli_output.h"
#include "live_lines.h"
#include "station/advice.h"
#include "station/cable_names.h"
#include "station/cable_words.h"
#include "station/station_words.h"
#include "update_progress.h"
#include "words/translate.h"

#include <QSet>
#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace rqv5::cli {

namespace {

// Width of the state word column: every word is padded to it.
constexpr int WordWidth = 11; // "interrupted"
constexpr int StepWidth = 8;  // "identify"
constexpr int MinNameWidth = 8;

// One decimal: 12.34 becomes "12.3 s".
QString secondsText(double seconds) {
    return QStringLiteral("%1 s").arg(seconds, 0, 'f', 1);
}

// The step is padded to 8 columns, and a percentage, right-aligned in 3, follows only during the
// write step; the elapsed clock ends the text.
QString updatingProgress(const CableFacts& facts) {
    QString progress = padColumns(updateStepShown(facts.step), StepWidth);
    if (facts.step == UpdateStep::Write)
        progress += QStringLiteral("  %1%").arg(facts.view.percent, 3);
    return progress + QStringLiteral("  ") + clockText(facts.elapsedMs);
}

// The narrowest the names may be cut to: each still differs from the others
// as much as the whole names do. Never below `least`.
int distinctWidth(const QList<CableFacts>& cables, int least, int longest) {
    QSet<QString> whole;
    for (const CableFacts& cable : cables)
        whole.insert(cable.name);
    for (int width = least; width < longest; ++width) {
        QSet<QString> cut;
        for (const QString& name : std::as_const(whole))
            cut.insert(elideMiddle(name, width));
        if (cut.size() == whole.size())
            return width;
    }
    return longest;
}

} // namespace

CableStatus cableStatus(const CableFacts& facts) {
    const CableView& view = facts.view;
    CableStatus status{stateWord(view), view.tone, {}, false, adviceText(view)};
    if (view.look == CableLook::Updating) {
        status.progress = updatingProgress(facts);
        status.writing = facts.step == UpdateStep::Write;
    } else if ((view.look == CableLook::Completed || view.look == CableLook::Failed) &&
               facts.lastSeconds >= 0) {
        status.progress = secondsText(facts.lastSeconds);
    }
    return status;
}

QString cableShortName(const QString& name) {
    return cableShortNames({name}).first();
}

// Widths are counted in display columns. At width 10 the tail keeps 2·9/3 = 6 columns and the head
// 10−1−6 = 3, with an ellipsis between.
QString elideMiddle(const QString& text, int width) {
    if (displayColumns(text) <= width)
        return text;
    // With room for one column or less there is no space for an ellipsis: the leftmost columns are
    // kept, none when the width is negative.
    if (width <= 1)
        return leftColumns(text, std::max(0, width));
    // The end tells more: a serial number, the last number of a socket.
    const int tail = 2 * (width - 1) / 3;
    return leftColumns(text, width - 1 - tail) + QChar(0x2026) + rightColumns(text, tail);
}

QString painted(const QString& text, Tone tone, bool colour) {
    if (!colour || tone == Tone::Plain)
        return text;
    // Green for Good, bold red for Bad, and always a reset afterwards, so the colour does not run
    // into the rest of the line.
    const QString code = tone == Tone::Good ? QStringLiteral("\x1b[32m") : QStringLiteral("\x1b[1;31m");
    return code + text + QStringLiteral("\x1b[0m");
}

// Colour only on a terminal, and not when NO_COLOR is set to a non-empty value; an empty NO_COLOR
// counts as unset.
bool colourWanted(std::FILE* stream) {
    const char* noColour = std::getenv("NO_COLOR");
    return ::isatty(::fileno(stream)) == 1 && (noColour == nullptr || *noColour == '\0');
}

LineLayout layoutFor(const QList<CableFacts>& cables, int columns, bool colour) {
    LineLayout layout;
    layout.columns = columns > 0 ? columns : 0;
    layout.colour = colour;
    int longestName = MinNameWidth;
    // The longest state, "updating  identify  100%  00:00": the bar comes
    // only with room for it whatever the cables do now.
    const int longestRest = WordWidth + 2 + StepWidth + 2 + 4 + 2 + 5;
    bool writing = false;
    for (const CableFacts& cable : cables) {
        longestName = std::max<int>(longestName, int(displayColumns(cable.name)));
        writing = writing || cableStatus(cable).writing;
    }
    if (columns <= 0) {
        layout.nameWidth = longestName;
        return layout;
    }
    // The bar only when every name and state fits beside it.
    constexpr int BarWidth = 20;
    // With names 12 wide, 12 + 2 + 34 + 3 + 20 = 71 ≤ 80, so an 80-column terminal gets the bar.
    if (writing && longestName + 2 + longestRest + 3 + BarWidth <= columns)
        layout.barWidth = BarWidth;
    // A name is cut only as far as its state needs to show beside it, and
    // never to where it no longer tells its cable apart: the progress after
    // the state gives way to the window first.
    const int least = distinctWidth(cables, std::min(MinNameWidth, longestName), longestName);
    // Room for the name is what is left beside the state word, kept between least and the longest
    // name: 30 columns, longest 20 and least 8 gives 30 − 2 − 11 = 17. least never exceeds
    // longestName, as clamp requires.
    layout.nameWidth = std::clamp(columns - 2 - WordWidth, least, longestName);
    return layout;
}

QStringList cableRows(const CableFacts& facts, const LineLayout& layout) {
    const CableStatus status = cableStatus(facts);
    QString progress = status.progress;
    if (status.writing && layout.barWidth > 0)
        progress += QStringLiteral("  [%1]").arg(progressBar(facts.view.percent, layout.barWidth));
    const QString name = padColumns(elideMiddle(facts.name, layout.nameWidth), layout.nameWidth);
    const QString word = padColumns(status.word, WordWidth);
    QString row = name + QStringLiteral("  ") + painted(word, status.tone, layout.colour);
    // The visible width is counted without the colour codes painted adds.
    qsizetype visible = displayColumns(name) + 2 + displayColumns(word);
    if (!progress.isEmpty()) {
        row += QStringLiteral("  ") + progress;
        visible += 2 + displayColumns(progress);
    }
    if (status.advice.isEmpty())
        return {row};
    // The advice stays on the row when the width is unknown or it fits; otherwise it is wrapped on
    // its own rows, indented by four.
    if (layout.columns == 0 || visible + 2 + displayColumns(status.advice) <= layout.columns)
        return {row + QStringLiteral("  ") + status.advice};
    return QStringList{row} + wrapText(QStringLiteral("    ") + status.advice, layout.columns).split('\n');
}

// The full name is used, and the progress is simplified so its padding collapses.
QString plainLine(const CableFacts& facts) {
    const CableStatus status = cableStatus(facts);
    QString text = facts.name + QStringLiteral(": ") + status.word;
    if (!status.progress.isEmpty())
        text += QStringLiteral(" (") + status.progress.simplified() + QLatin1Char(')');
    if (!status.advice.isEmpty())
        text += QStringLiteral(": ") + status.advice;
    return text;
}

QStringList totalsParts(const TotalsFacts& facts) {
    QStringList parts = totalsLineParts(facts.totals);
    if (const QString hold = holdText(facts.hold, facts.heldRecords); !hold.isEmpty())
        parts << hold;
    if (facts.wrongAccessCode)
        parts << translate("station_lines", "wrong access code: boot block left as it is");
    else
        parts << (facts.bootBlock ? translate("station_lines", "boot block written")
                                  : translate("station_lines", "boot block left as it is"));
    parts << perHourPart(facts.totals, facts.countedMs);
    parts << translate("station_lines", "image CRC-32 %1").arg(crc32Text(facts.crc32));
    return parts;
}

// A part placed on an empty row stays whole even if wider than columns. With 20 columns and parts
// "abcdefgh", "ijklmnop", "q": 8 + 2 + 8 = 18 fits, then 18 + 2 + 1 = 21 starts a new row.
QStringList packParts(const QStringList& parts, int columns) {
    QStringList rows{QString()};
    for (const QString& part : parts) {
        if (rows.last().isEmpty())
            rows.last() = part;
        else if (columns > 0 && displayColumns(rows.last()) + 2 + displayColumns(part) > columns)
            rows << part;
        else
            rows.last() += QStringLiteral("  ") + part;
    }
    return rows;
}

QString withoutFirmwareText(const QList<CableFacts>& cables) {
    QStringList names;
    for (const CableFacts& cable : cables)
        if (cable.leftNoFirmware)
            names << cable.name;
    return rqv5::withoutFirmwareText(names);
}

CableFacts cableFacts(const bus::StationFeed& feed, int index) {
    const bus::CableSnapshot& cable = feed.cables().at(index);
    CableFacts facts;
    facts.name = cable.shortName;
    facts.view = feed.cableView(index);
    facts.step = facts.view.step;
    const bool updating = facts.view.look == CableLook::Updating;
    // The elapsed time counts only while updating, and never below 0.
    facts.elapsedMs = updating ? std::max<qint64>(0, facts.view.elapsedMs) : 0;
    // lastSeconds is set only for a cable that has stopped, has an outcome and has a non-negative
    // elapsed time.
    if (!updating && !cable.outcome.isEmpty() && facts.view.elapsedMs >= 0)
        facts.lastSeconds = double(facts.view.elapsedMs) / 1000.0;
    // Listed as left without firmware only when interrupted with noFirmware set.
    facts.leftNoFirmware = facts.view.state == CableState::Interrupted && facts.view.noFirmware;
    return facts;
}

TotalsFacts totalsFacts(const bus::StationFeed& feed, bool wrongAccessCode) {
    const bus::StationSnapshot& station = feed.station();
    TotalsFacts facts;
    facts.totals.passed = station.passed;
    facts.totals.failed = station.failed;
    facts.countedMs = feed.countedMs();
    // The CRC is parsed as hexadecimal; text that does not parse gives 0.
    facts.crc32 = station.imageCrc32.toUInt(nullptr, 16);
    facts.bootBlock = station.bootBlock;
    facts.wrongAccessCode = wrongAccessCode;
    facts.hold = feed.hold();
    facts.heldRecords = station.heldRecords;
    return facts;
}

} // namespace rqv5::cli
