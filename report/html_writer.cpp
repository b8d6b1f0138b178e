/*
 * Turns a finished Report into one self-contained HTML page. The page holds a style sheet and
 * shared SVG fill patterns, the period and sources, the totals, inline SVG charts of attempts and
 * yield per day, a bar chart of failure causes, and tables per cable, station, operator and image.
 * logReportHtml is the only entry point: it widens the report's days to every calendar day once,
 * then hands that list to both day charts and to the period line. Every chart shares one
 * horizontal frame (ChartWidth, PlotLeft, PlotWidth) and the series fills from fillOf, so one
 * legend fits them all. Text taken from the logs passes through esc before it enters the markup.
 */
#include "html_writer.h"

#include "station/cable_words.h"
#include "station/station_words.h"
#include "words/translate.h"

#include <QDate>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace rqv5 {

namespace {

// Escapes the HTML special characters of text from the logs (names, labels, causes, file names),
// so it shows as text and is never read as markup.
QString esc(const QString& text) {
    return text.toHtmlEscaped();
}

// Stands in any cell or label where a value is absent: no yield, no median, an empty group key.
const QString None = QStringLiteral("\u2014");

// A share is a fraction, so it is scaled by 100 with one decimal: 0.923 gives "92.3 %"; no share
// gives the dash.
QString percent(std::optional<double> share) {
    return share ? QStringLiteral("%1 %").arg(*share * 100, 0, 'f', 1) : None;
}

// Seconds with one decimal, or the dash when there is no median.
QString seconds(std::optional<double> s) {
    return s ? QStringLiteral("%1 s").arg(*s, 0, 'f', 1) : None;
}

// A cause as the station says it to the technician.
QString causeWords(const FailureCause& cause) {
    // causeText gives the words in running case; only the first character is raised, and an empty
    // text is returned as it is.
    QString words = causeText(cause.step, cause.code);
    if (!words.isEmpty())
        words[0] = words[0].toUpper();
    return words;
}

// The patterns that tell the series apart without colour: completed solid,
// failed hatched, unfinished dotted.
const char* const Patterns =
    R"svg(<svg width="0" height="0" aria-hidden="true" style="position:absolute"><defs>
<pattern id="p-failed" width="6" height="6" patternUnits="userSpaceOnUse" patternTransform="rotate(45)"><rect width="6" height="6" fill="#fde0dc"/><line x1="0" y1="0" x2="0" y2="6" stroke="#b71c1c" stroke-width="3"/></pattern>
<pattern id="p-unfinished" width="6" height="6" patternUnits="userSpaceOnUse"><rect width="6" height="6" fill="#fff8e1"/><circle cx="3" cy="3" r="1.5" fill="#6d4c00"/></pattern>
</defs></svg>
)svg";

// The series index follows the order of the counts in radiosPerDay and of the legend's names: 0
// completed, 1 failed, anything else unfinished. The two patterned fills point at the ids defined
// in Patterns, which pageStart puts once in the body so every chart on the page can use them.
QString fillOf(int series) {
    switch (series) {
    case 0:
        return QStringLiteral("#2e7d32");
    case 1:
        return QStringLiteral("url(#p-failed)");
    default:
        return QStringLiteral("url(#p-unfinished)");
    }
}

// One swatch per series with the same fill as the bars, so the chart can be read in print or
// without colour.
QString legend() {
    QString html = QStringLiteral("<p class=\"legend\">");
    //: a chart's legend: attempts that completed, failed, did not finish
    const QStringList names{translate("log_html", "completed"), translate("log_html", "failed"),
                            translate("log_html", "unfinished")};
    // i runs over the same three indices fillOf knows, and names must stay in that order.
    for (int i = 0; i < 3; ++i)
        html += QStringLiteral("<svg width=\"14\" height=\"14\" aria-hidden=\"true\"><rect width=\"14\" "
                               "height=\"14\" fill=\"%1\" stroke=\"#333\"/></svg> %2 ")
                    .arg(fillOf(i), names[i]);
    return html + QStringLiteral("</p>\n");
}

// Every day from the first to the last that has an attempt, those without any
// too, so the bars keep the calendar's spacing.
QList<AttemptTotals> everyDay(const QList<AttemptTotals>& days) {
    // With no day at all there is nothing to span, and the charts print their own empty text.
    if (days.isEmpty())
        return {};
    QList<AttemptTotals> all;
    // The keys must be ISO dates in ascending order: the walk moves through the calendar and
    // through days in step, taking a day's totals only when its key is the next one expected. For
    // keys on the 1st and the 4th of a month the result has four entries, the 2nd and 3rd with
    // zero totals.
    const QDate first = QDate::fromString(days.first().key, Qt::ISODate);
    const QDate last = QDate::fromString(days.last().key, Qt::ISODate);
    qsizetype next = 0;
    for (QDate day = first; day.isValid() && day <= last; day = day.addDays(1)) {
        const QString key = day.toString(Qt::ISODate);
        if (next < days.size() && days[next].key == key) {
            all.append(days[next++]);
        } else {
            AttemptTotals empty;
            empty.key = key;
            all.append(empty);
        }
    }
    return all;
}

// The plot starts PlotLeft px from the left edge to leave room for the scale labels and keeps 8 px
// on the right, so PlotWidth is 880 - 44 - 8 = 828 px.
constexpr int ChartWidth = 880;
constexpr int PlotLeft = 44;
constexpr int PlotWidth = ChartWidth - PlotLeft - 8;

// Day labels under a chart: as many as fit without running into each other
// or past the chart's right edge (a label is about 60 px wide, centred on its
// day).
QString dayLabels(const QList<AttemptTotals>& days, double step, int y) {
    // Shows one label every `every` days so that labels are at least 80 px apart. With 94 days,
    // step is 828 / 94 ≈ 8.8 px, ceil(80 / 8.8) = 10, and every tenth day is labelled.
    const int every = std::max(1, int(std::ceil(80.0 / step)));
    QString svg;
    for (qsizetype i = 0; i < days.size(); i += every) {
        // The label is centred on its day's slot, half a step in.
        const double x = PlotLeft + (double(i) + 0.5) * step;
        // The first label is always drawn; a later one is dropped, with all after it, once its
        // right half would pass the chart's edge.
        if (i > 0 && x + 32 > ChartWidth)
            break;
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\" class=\"day\">%3</text>")
                   .arg(x, 0, 'f', 1)
                   .arg(y)
                   .arg(days[i].key);
    }
    return svg;
}

// An inline chart's opening tag, ChartWidth wide, with its title for a screen reader.
QString chartStart(const QString& title, int height) {
    return QStringLiteral(
               "<svg class=\"chart\" role=\"img\" viewBox=\"0 0 %1 %2\" width=\"%1\" height=\"%2\">"
               "<title>%3</title>")
        .arg(ChartWidth)
        .arg(height)
        .arg(title);
}

// A stacked bar per calendar day: completed at the bottom, then failed, then unfinished, scaled so
// the busiest day reaches near the top.
QString radiosPerDay(const QList<AttemptTotals>& days) {
    if (days.isEmpty())
        return QStringLiteral("<p>%1</p>\n").arg(translate("log_html", "No attempt in this period."));
    // Starting at 1 keeps the division below from being by zero when every day has no attempt.
    int most = 1;
    for (const AttemptTotals& d : days)
        most = std::max(most, d.attempts);
    constexpr int Height = 220;
    // Each day gets an equal slot of the plot; a bar fills 80% of it but never less than 1 px.
    // With 30 days the slot is 27.6 px and the bar 22.1 px.
    const double step = double(PlotWidth) / days.size();
    const double barWidth = std::max(1.0, step * 0.8);
    QString svg =
        chartStart(translate("log_html", "Radios per day: completed, failed and unfinished"), Height + 40);
    svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" class=\"axis\"/>")
               .arg(PlotLeft)
               .arg(Height)
               .arg(PlotLeft + PlotWidth);
    svg += QStringLiteral("<text x=\"%1\" y=\"12\" class=\"scale\">%2</text>").arg(PlotLeft - 6).arg(most);
    svg += QStringLiteral("<text x=\"%1\" y=\"%2\" class=\"scale\">0</text>").arg(PlotLeft - 6).arg(Height);
    for (qsizetype i = 0; i < days.size(); ++i) {
        const AttemptTotals& d = days[i];
        // The bar is centred in its slot.
        const double x = PlotLeft + double(i) * step + (step - barWidth) / 2;
        double y = Height;
        // The group's title gives a screen reader and a hover tooltip the day's three counts.
        svg += QStringLiteral("<g><title>%1</title>")
                   .arg(translate("log_html", "%1: %2 completed, %3 failed, %4 unfinished"))
                   .arg(d.key)
                   .arg(d.passed)
                   .arg(d.failed)
                   .arg(d.unfinished);
        const int counts[] = {d.passed, d.failed, d.unfinished};
        for (int series = 0; series < 3; ++series) {
            if (counts[series] == 0)
                continue;
            // Heights are scaled to Height - 20, which leaves 20 px above the tallest bar for its
            // count. With most = 40 and 30 completed, h = 30 / 40 × 200 = 150 px; y falls by each
            // segment's height, so each segment sits on top of the one before.
            const double h = double(counts[series]) / most * (Height - 20);
            y -= h;
            svg += QStringLiteral(
                       "<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\" stroke=\"#333\" "
                       "stroke-width=\"0.5\"/>")
                       .arg(x, 0, 'f', 1)
                       .arg(y, 0, 'f', 1)
                       .arg(barWidth, 0, 'f', 1)
                       .arg(h, 0, 'f', 1)
                       .arg(fillOf(series));
        }
        svg += QStringLiteral("</g>");
        // The total is written above the bar only when the bar is at least 18 px wide; y is by
        // then the top of the stack.
        if (barWidth >= 18 && d.attempts > 0)
            svg += QStringLiteral("<text x=\"%1\" y=\"%2\" class=\"count\">%3</text>")
                       .arg(x + barWidth / 2, 0, 'f', 1)
                       .arg(y - 3, 0, 'f', 1)
                       .arg(d.attempts);
    }
    svg += dayLabels(days, step, Height + 16);
    return svg + QStringLiteral("</svg>\n") + legend();
}

// One bar per day with the yield as its height on a 0–100% scale; returns nothing when there are
// no days, since radiosPerDay has already said so.
QString yieldPerDay(const QList<AttemptTotals>& days) {
    if (days.isEmpty())
        return {};
    constexpr int Height = 160;
    const double step = double(PlotWidth) / days.size();
    const double barWidth = std::max(1.0, step * 0.8);
    QString svg = chartStart(translate("log_html", "Yield per day"), Height + 40);
    for (const int share : {0, 50, 100}) {
        // The scale lines at 0, 50 and 100% fall at y = 160, 90 and 20; only the 0% line is drawn
        // as the axis, the other two as dashed grid lines.
        const double y = Height - share / 100.0 * (Height - 20);
        svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" class=\"%4\"/>"
                              "<text x=\"%5\" y=\"%6\" class=\"scale\">%7 %</text>")
                   .arg(PlotLeft)
                   .arg(y, 0, 'f', 1)
                   .arg(PlotLeft + PlotWidth)
                   .arg(share == 0 ? QStringLiteral("axis") : QStringLiteral("grid"))
                   .arg(PlotLeft - 6)
                   .arg(y + 4, 0, 'f', 1)
                   .arg(share);
    }
    for (qsizetype i = 0; i < days.size(); ++i) {
        const AttemptTotals& d = days[i];
        const double x = PlotLeft + double(i) * step + (step - barWidth) / 2;
        const auto yield = d.yield();
        // A day with no yield gets a dash at the baseline, where wide enough, instead of a
        // zero-height bar, so it is not read as a yield of 0%.
        if (!yield) {
            if (barWidth >= 10)
                svg += QStringLiteral("<text x=\"%1\" y=\"%2\" class=\"count\">%3</text>")
                           .arg(x + barWidth / 2, 0, 'f', 1)
                           .arg(Height - 3)
                           .arg(None);
            continue;
        }
        const double h = *yield * (Height - 20);
        svg += QStringLiteral(
                   "<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"#5c6bc0\" stroke=\"#333\" "
                   "stroke-width=\"0.5\"><title>%5</title></rect>")
                   .arg(x, 0, 'f', 1)
                   .arg(Height - h, 0, 'f', 1)
                   .arg(barWidth, 0, 'f', 1)
                   .arg(h, 0, 'f', 1)
                   .arg(translate("log_html", "%1: yield %2").arg(d.key, percent(yield)));
        // The rounded percentage is printed above the bar only from 30 px wide, where it fits.
        if (barWidth >= 30)
            svg += QStringLiteral("<text x=\"%1\" y=\"%2\" class=\"count\">%3</text>")
                       .arg(x + barWidth / 2, 0, 'f', 1)
                       .arg(Height - h - 3, 0, 'f', 1)
                       .arg(QString::number(qRound(*yield * 100)) + QStringLiteral(" %"));
    }
    svg += dayLabels(days, step, Height + 16);
    return svg + QStringLiteral("</svg>\n");
}

// One horizontal bar per cause, with its words on the left and its count after the bar.
QString failuresByCause(const QList<FailureCause>& causes) {
    if (causes.isEmpty())
        return QStringLiteral("<p>%1</p>\n").arg(translate("log_html", "No failure in this period."));
    constexpr int Row = 24;
    constexpr int LabelWidth = 470;
    // The bars share the 350 px (880 - 470 - 60) between the labels and the room kept for the
    // count.
    constexpr int BarArea = ChartWidth - LabelWidth - 60;
    // The first cause is taken as the largest, so causes must come largest first for every bar to
    // stay within BarArea.
    const int most = causes.first().count;
    QString svg =
        chartStart(translate("log_html", "Failures by cause, largest first"), int(Row * causes.size() + 4));
    for (qsizetype i = 0; i < causes.size(); ++i) {
        const FailureCause& c = causes[i];
        const double y = double(i) * Row + 2;
        // A bar is at least 1 px, so a rare cause still shows.
        const double w = std::max(1.0, double(c.count) / most * BarArea);
        svg +=
            QStringLiteral("<text x=\"%1\" y=\"%2\" class=\"cause\">%3</text>"
                           "<rect x=\"%4\" y=\"%5\" width=\"%6\" height=\"%7\" fill=\"%8\" stroke=\"#333\"/>"
                           "<text x=\"%9\" y=\"%2\" class=\"n\">%10</text>")
                .arg(LabelWidth - 8)
                .arg(y + 16, 0, 'f', 1)
                .arg(esc(causeWords(c)))
                .arg(LabelWidth)
                .arg(y + 3, 0, 'f', 1)
                .arg(w, 0, 'f', 1)
                .arg(Row - 6)
                .arg(fillOf(c.code == QLatin1String("unfinished") ? 2 : 1))
                .arg(LabelWidth + w + 6, 0, 'f', 1)
                .arg(c.count);
    }
    return svg + QStringLiteral("</svg>\n");
}

// A table's column heading, marked for lupdate where it is named.
QString heading(const char* text) {
    // Takes a plain C string so that literals marked with QT_TRANSLATE_NOOP can be extracted for
    // translation and still be translated when the page is made.
    return translate("log_html", text);
}

// The headings of the counts every group's row shows.
QString countHeadings() {
    QString html;
    // The order must match the cells groupTable writes after the key: attempts, completed, failed,
    // unfinished, refused (headed "not updated"), yield, median.
    for (const char* text :
         {QT_TRANSLATE_NOOP("log_html", "attempts"), QT_TRANSLATE_NOOP("log_html", "completed"),
          QT_TRANSLATE_NOOP("log_html", "failed"), QT_TRANSLATE_NOOP("log_html", "unfinished"),
          QT_TRANSLATE_NOOP("log_html", "not updated"), QT_TRANSLATE_NOOP("log_html", "yield"),
          QT_TRANSLATE_NOOP("log_html", "median")})
        html += QStringLiteral("<th>%1</th>").arg(heading(text));
    return html;
}

// A table of per-group totals; with flags set it adds a "check" column and marks a flagged row
// both with a class and with a sign and a text, so the mark does not rest on colour alone.
QString groupTable(const QString& heading, const QString& what, const QList<AttemptTotals>& groups,
                   bool flags) {
    QString html =
        QStringLiteral(
            "<h2>%1</h2>\n<table class=\"groups\"><thead><tr><th>%2</th>%3%4</tr></thead><tbody>\n")
            .arg(esc(heading), esc(what), countHeadings(),
                 //: a table heading: whether the cable is to be checked
                 flags ? QStringLiteral("<th>%1</th>").arg(translate("log_html", "check")) : QString());
    for (const AttemptTotals& g : groups) {
        // One call of arg(): the key is what the logs say (an operator's
        // name, an image's label), never read as a pattern.
        html += QStringLiteral("<tr%1><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td><td>%7</td>"
                               "<td>%8</td><td>%9</td>")
                    .arg(g.flagged ? QStringLiteral(" class=\"flagged\"") : QString(),
                         esc(g.key.isEmpty() ? None : g.key), QString::number(g.attempts),
                         QString::number(g.passed), QString::number(g.failed), QString::number(g.unfinished),
                         QString::number(g.refused()), percent(g.yield()), seconds(g.medianSeconds));
        // The cell count per row must match the heading: with flags set, each row gets a cell,
        // empty when not flagged.
        if (flags)
            html +=
                g.flagged
                    ? QStringLiteral("<td title=\"%1\">\u2691 %2</td>")
                          .arg(translate("log_html", "its failure rate is more than twice the other cables'"),
                               translate("log_html", "fails far more often than the other cables"))
                    : QStringLiteral("<td></td>");
        html += QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</tbody></table>\n");
}

const char* const Style = R"css(<style>
body{font-family:sans-serif;margin:24px;color:#111;background:#fff;max-width:920px}
h1{font-size:1.5em;margin-bottom:4px}h2{font-size:1.15em;margin-top:28px}
.meta{color:#444;font-size:.9em}
table{border-collapse:collapse;max-width:100%}th,td{border:1px solid #999;padding:3px 8px;text-align:right;white-space:nowrap}
th:first-child,td:first-child{text-align:left}
table.groups{width:100%}
table.groups td[title]{white-space:normal;text-align:left}
table.totals td{font-size:1.3em;font-weight:bold}
tr.flagged td{font-weight:bold;background:#fde0dc}tr.flagged td:last-child{text-align:left}
.chart{display:block;max-width:100%;height:auto}
.chart text{font-size:11px;fill:#111}.chart .day{text-anchor:middle}.chart .scale{text-anchor:end}
.chart .count{text-anchor:middle;font-weight:bold}.chart .cause{text-anchor:end;font-size:13px}
.chart .n{font-size:13px;font-weight:bold}.chart .axis{stroke:#333}.chart .grid{stroke:#bbb;stroke-dasharray:3 3}
.legend svg{vertical-align:middle}
@page{size:A4 portrait;margin:12mm}
@media print{body{margin:0;max-width:none;font-size:10pt}th,td{white-space:normal;padding:2px 4px}
h2{break-after:avoid}.chart,tr{break-inside:avoid}}
</style>
)css";

// The page's opening, up to its heading.
QString pageStart(const QString& title) {
    // The lang attribute comes from translation, so a translated page declares its own language.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<title>%2</title>\n")
               //: the page's language as HTML names it: en, ja, de ...
               .arg(translate("log_html", "en"), title) +
           QLatin1String(Style) + QStringLiteral("</head>\n<body>\n") + QLatin1String(Patterns) +
           QStringLiteral("<h1>%1</h1>\n").arg(title);
}

// The period, the sources read and when the page was made.
QString meta(const Report& report, const QList<AttemptTotals>& days, bool utc, const QDateTime& made) {
    QString html = QStringLiteral("<p class=\"meta\">");
    // The days are the widened calendar from everyDay, so first and last are the period's bounds;
    // with no days the period is left out.
    if (!days.isEmpty())
        html += (utc ? translate("log_html", "%1 to %2 (UTC). ")
                     : translate("log_html", "%1 to %2 (local time). "))
                    .arg(days.first().key, days.last().key);
    QStringList sources;
    for (const QString& name : report.sourceNames())
        sources.append(esc(name));
    //: %1 lists the log files read, %2 is when the page was made
    return html +
           translate("log_html", "From %1. Made %2.")
               .arg(sources.join(QStringLiteral(", ")), made.toString(Qt::ISODate)) +
           QStringLiteral("</p>\n");
}

// The totals of all attempts, each cell marked with what it holds.
QString totalsTable(const AttemptTotals& all) {
    // QString::arg fills the lowest-numbered placeholder left, so the chained calls fill %1 to %7
    // with the values and the last call fills %8 to %15 with the headings. The heading order must
    // match the cells: here "not updated" is the last column, unlike countHeadings.
    QString html =
        QStringLiteral("<h2>%8</h2>\n<table class=\"totals\"><tr><th>%9</th><th>%10</th>"
                       "<th>%11</th><th>%12</th><th>%13</th><th>%14</th>"
                       "<th>%15</th></tr>\n<tr><td data-total=\"attempts\">%1</td>"
                       "<td data-total=\"passed\">%2</td><td data-total=\"failed\">%3</td>"
                       "<td data-total=\"unfinished\">%4</td><td data-total=\"yield\">%5</td>"
                       "<td data-total=\"median\">%6</td><td data-total=\"refused\">%7</td></tr></table>\n")
            .arg(all.attempts)
            .arg(all.passed)
            .arg(all.failed)
            .arg(all.unfinished)
            .arg(percent(all.yield()), seconds(all.medianSeconds))
            .arg(all.refused())
            .arg(translate("log_html", "Totals"), heading(QT_TRANSLATE_NOOP("log_html", "attempts")),
                 heading(QT_TRANSLATE_NOOP("log_html", "completed")),
                 heading(QT_TRANSLATE_NOOP("log_html", "failed")),
                 heading(QT_TRANSLATE_NOOP("log_html", "unfinished")),
                 heading(QT_TRANSLATE_NOOP("log_html", "yield")),
                 heading(QT_TRANSLATE_NOOP("log_html", "median")),
                 heading(QT_TRANSLATE_NOOP("log_html", "not updated")));
    // The refused radios get a line of explanation only when there are any.
    if (all.refused() > 0)
        html +=
            QStringLiteral("<p>%1</p>\n").arg(refusedPageText(all.refusedOtherRegion, all.refusedNotARadio));
    // Running attempts are not in any column; they get their own sentence, marked with data-total
    // like the cells, only when there are some.
    if (all.running > 0)
        html += QStringLiteral("<p>%1</p>\n")
                    .arg(translate("log_html", "Still running as the page was made, counted apart from the "
                                               "attempts and in no yield: %1.")
                             .arg(QStringLiteral("<span data-total=\"running\">%1</span>").arg(all.running)));
    return html;
}

// The tables of the stations, operators and images, each where there is more than one.
QString moreTables(const Report& report) {
    // Each entry refers to one of the report's lists and keeps its texts untranslated, so they are
    // translated only when a table is written.
    const struct {
        const QList<AttemptTotals>& groups;
        const char* heading;
        const char* what;
    } more[] = {
        {report.stations, QT_TRANSLATE_NOOP("log_html", "Stations"),
         QT_TRANSLATE_NOOP("log_html", "station")},
        {report.operators, QT_TRANSLATE_NOOP("log_html", "Operators"),
         QT_TRANSLATE_NOOP("log_html", "operator")},
        {report.images, QT_TRANSLATE_NOOP("log_html", "Images"), QT_TRANSLATE_NOOP("log_html", "image")}};
    QString html;
    for (const auto& m : more) {
        // A group with a single member would repeat the totals, so its table is left out.
        if (m.groups.size() > 1)
            html +=
                groupTable(translate("log_html", m.heading), translate("log_html", m.what), m.groups, false);
    }
    return html;
}

} // namespace

// utc only chooses the wording of the period; made is written as given. The sections follow a
// fixed order, and the page is returned as UTF-8 to match its meta charset.
QByteArray logReportHtml(const Report& report, bool utc, const QDateTime& made) {
    const QList<AttemptTotals> days = everyDay(report.days);
    //: the page's title and heading
    QString html = pageStart(translate("log_html", "RQ-V5 updates")) + meta(report, days, utc, made);
    html += totalsTable(report.all);
    html += QStringLiteral("<h2>%1</h2>\n").arg(translate("log_html", "Radios per day")) + radiosPerDay(days);
    html += QStringLiteral("<h2>%1</h2>\n<p class=\"meta\">%2</p>\n")
                .arg(translate("log_html", "Yield per day"),
                     translate("log_html", "Completed among all attempts; %1 where no attempt finished.")
                         .arg(None)) +
            yieldPerDay(days);
    html += QStringLiteral("<h2>%1</h2>\n").arg(translate("log_html", "Failures by cause")) +
            failuresByCause(report.causes);
    // The cables are always tabled, even when there is only one, and only this table carries the
    // check column.
    html += groupTable(translate("log_html", "Cables"), heading(QT_TRANSLATE_NOOP("log_html", "cable")),
                       report.cables, true);
    html += moreTables(report) + QStringLiteral("</body>\n</html>\n");
    return html.toUtf8();
}

} // namespace rqv5
