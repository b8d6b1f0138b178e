#include "text_writer.h"

#include "station/station_words.h"
#include "words/translate.h"

#include <QJsonArray>
#include <algorithm>

namespace rqv5 {

namespace {

QJsonValue orNull(std::optional<double> value, double scale) {
    return value ? QJsonValue(qRound64(*value * scale) / scale) : QJsonValue();
}

QJsonObject totalsJson(const AttemptTotals& t) {
    QJsonObject o{{QStringLiteral("attempts"), t.attempts},
                  {QStringLiteral("passed"), t.passed},
                  {QStringLiteral("failed"), t.failed},
                  {QStringLiteral("unfinished"), t.unfinished},
                  {QStringLiteral("running"), t.running},
                  {QStringLiteral("yield"), orNull(t.yield(), 10000)},
                  {QStringLiteral("median_seconds"), orNull(t.medianSeconds, 1000)},
                  {QStringLiteral("refused"), t.refused()},
                  {QStringLiteral("refused_other_region"), t.refusedOtherRegion},
                  {QStringLiteral("refused_not_a_radio"), t.refusedNotARadio}};
    if (!t.key.isNull())
        o.insert(QStringLiteral("key"), t.key);
    if (t.flagged)
        o.insert(QStringLiteral("flagged"), true);
    return o;
}

// "; 2 radios not updated: 1 of another region, 1 not an RQ-V5", or nothing
// when every radio put on was updated.
QString refusedText(const AttemptTotals& t) {
    return refusedClause(t.refusedOtherRegion, t.refusedNotARadio);
}

// "; 2 still running", or nothing when no update was under way.
QString runningText(const AttemptTotals& t) {
    if (t.running == 0)
        return {};
    //: attempts under way as the report is made, counted apart from the others
    return translate("log", "; %1 still running").arg(t.running);
}

// "1 attempt, 1 passed, 0 failed, 0 unfinished, yield 100.0 %, median 46.2 s";
// a yield and a median of no finished attempt are "—".
QString totalsText(const AttemptTotals& t) {
    const QString none = QStringLiteral("\u2014");
    //: the totals of a report line; %7 is the refused radios' clause, or nothing
    const QString text =
        t.attempts == 1
            ? translate("log", "%1 attempt, %2 passed, %3 failed, %4 unfinished, yield %5, median %6%7")
            : translate("log", "%1 attempts, %2 passed, %3 failed, %4 unfinished, yield %5, median %6%7");
    return text.arg(t.attempts)
        .arg(t.passed)
        .arg(t.failed)
        .arg(t.unfinished)
        .arg(t.yield() ? QStringLiteral("%1 %").arg(*t.yield() * 100, 0, 'f', 1) : none,
             t.medianSeconds ? translate("log", "%1 s").arg(*t.medianSeconds, 0, 'f', 1) : none,
             runningText(t) + refusedText(t));
}

// A group's line. Its key is what the logs say (an operator's name, an
// image's label): joined to the line, never read as a pattern of arg().
QString totalsLine(const AttemptTotals& t, int width) {
    return (t.key.isEmpty() ? QStringLiteral("-") : t.key).leftJustified(width) + QStringLiteral("  ") +
           totalsText(t) +
           (t.flagged ? translate("log", "  <- fails far more often than the other cables") : QString()) +
           QLatin1Char('\n');
}

QJsonArray filesJson(const Report& rows) {
    QJsonArray files;
    for (const LogFileReading& f : rows.files) {
        QJsonObject file{{QStringLiteral("path"), f.path},
                         {QStringLiteral("records"), f.records},
                         {QStringLiteral("skipped_lines"), f.skippedLines}};
        if (!f.error.isEmpty())
            file.insert(QStringLiteral("error"), f.error.english());
        if (f.duplicate)
            file.insert(QStringLiteral("duplicate"), true);
        files.append(file);
    }
    return files;
}

} // namespace

QString reportText(const Report& report, bool grouped) {
    QString text = totalsText(report.all) + QLatin1Char('\n');
    int width = 1;
    for (const AttemptTotals& g : report.groups)
        width = std::max(width, int(g.key.size()));
    if (grouped)
        for (const AttemptTotals& g : report.groups)
            text += totalsLine(g, width);
    return text;
}

QJsonObject reportJson(const Report& report, bool grouped) {
    QJsonObject json = totalsJson(report.all);
    QJsonArray list;
    for (const AttemptTotals& g : report.groups)
        list.append(totalsJson(g));
    if (grouped)
        json.insert(QStringLiteral("groups"), list);
    json.insert(QStringLiteral("skipped_lines"), report.skippedLines);
    json.insert(QStringLiteral("files"), filesJson(report));
    if (!report.database.isEmpty())
        json.insert(QStringLiteral("database"), report.database);
    return json;
}

} // namespace rqv5
