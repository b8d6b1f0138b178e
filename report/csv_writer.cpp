#include "csv_writer.h"

#include "record/attempt_record.h"

#include <QDate>
#include <QDateTime>
#include <cstdio>

namespace rqv5 {

namespace {

// Appends `text` as one cell, in UTF-8. A cell a spreadsheet would take for a
// formula (=, +, - or @ first, or a tab or a carriage return that some of
// them skip before one) is written with a single quote before it, as the
// advice on CSV injection has it: an operator's name or a slot from the logs
// is shown as typed, never run. A cell with a comma, a quote or a line break
// is quoted, its quotes doubled.
void appendCell(QByteArray& out, QStringView text) {
    static constexpr QStringView starts = u"=+-@\t\r";
    const bool formula = !text.isEmpty() && starts.contains(text.front());
    const bool quoted = text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r');
    if (quoted)
        out += '"';
    if (formula)
        out += '\'';
    if (quoted)
        out += text.toUtf8().replace('"', "\"\"");
    else
        out += text.toUtf8();
    if (quoted)
        out += '"';
}

// A record's time as the log writes it (recordTimeText()), made by hand: a
// year of attempts has two of them in each of millions of rows.
void appendTime(QByteArray& out, const QDateTime& time) {
    if (!time.isValid())
        return;
    constexpr qint64 DayMs = 86'400'000;
    const qint64 ms = time.toMSecsSinceEpoch();
    const qint64 inDay = (ms % DayMs + DayMs) % DayMs;
    const QDate date = QDate(1970, 1, 1).addDays((ms - inDay) / DayMs);
    if (date.year() < 1000 || date.year() > 9999) {
        out += recordTimeText(time).toUtf8();
        return;
    }
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", date.year(), date.month(),
                                date.day(), int(inDay / 3'600'000), int(inDay / 60'000 % 60),
                                int(inDay / 1000 % 60), int(inDay % 1000));
    out.append(text, n);
}

} // namespace

QByteArray attemptsCsv(const QList<AttemptRow>& rows) {
    return attemptsCsvHeader() + attemptsCsvRows(rows);
}

QByteArray attemptsCsvHeader() {
    return QByteArrayLiteral("attempt,station,slot,device,operator,image,crc32,started,ended,outcome,"
                             "outcome_code,passed,failed_step,diagnosis_code,diagnosis,seconds,packets_sent,"
                             "packets_repeated\r\n");
}

QByteArray attemptsCsvRows(const QList<AttemptRow>& rows) {
    QByteArray csv;
    csv.reserve(rows.size() * 200);
    for (const AttemptRow& row : rows) {
        const AttemptStart& s = row.start;
        const std::optional<AttemptEnd>& e = row.end;
        // An attempt with no end, or one a later run closed before the
        // unfinished code was recorded, is diagnosed unfinished.
        // One still under way is running.
        const QString diagnosisCode = row.running ? QStringLiteral("running")
                                      : row.unfinished() && (!e || e->diagnosisCode.isEmpty())
                                          ? QStringLiteral("unfinished")
                                      : e ? e->diagnosisCode
                                          : QString();
        for (const QString* text : {&s.attempt, &s.station, &s.slot, &s.device, &s.operatorName, &s.image.label}) {
            appendCell(csv, *text);
            csv += ',';
        }
        csv += QByteArray::number(s.image.crc32, 16).rightJustified(8, '0');
        csv += ',';
        appendTime(csv, s.time);
        csv += ',';
        if (e)
            appendTime(csv, e->time);
        csv += ',';
        if (e)
            appendCell(csv, e->outcome);
        csv += ',';
        appendCell(csv, e ? e->outcomeCode : row.running ? QStringLiteral("running") : QStringLiteral("unfinished"));
        csv += row.passed() ? ",true," : ",false,";
        if (e)
            appendCell(csv, e->failedStep);
        csv += ',';
        appendCell(csv, diagnosisCode);
        csv += ',';
        if (e) {
            appendCell(csv, e->diagnosis);
            csv += ',';
            appendCell(csv, QString::number(e->seconds, 'f', 3));
            csv += ',';
            appendCell(csv, QString::number(e->packetsSent));
            csv += ',';
            appendCell(csv, QString::number(e->packetsRepeated));
        } else {
            csv += ",,,";
        }
        csv += "\r\n";
    }
    return csv;
}

} // namespace rqv5
