#include "csv_writer.h"

#include <QStringList>

namespace rqv5 {

namespace {

// A cell a spreadsheet would take for a formula (=, +, - or @ first, or a
// tab or a carriage return that some of them skip before one) is written with
// a single quote before it, as the advice on CSV injection has it: an
// operator's name or a slot from the logs is shown as typed, never run.
QString guarded(const QString& text) {
    static const QString starts = QStringLiteral("=+-@\t\r");
    return !text.isEmpty() && starts.contains(text.front()) ? QLatin1Char('\'') + text : text;
}

QString csvField(const QString& field) {
    const QString text = guarded(field);
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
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
    QString csv;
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
        const QStringList fields{s.attempt,
                                 s.station,
                                 s.slot,
                                 s.device,
                                 s.operatorName,
                                 s.image.label,
                                 crc32Text(s.image.crc32),
                                 recordTimeText(s.time),
                                 e ? recordTimeText(e->time) : QString(),
                                 e ? e->outcome : QString(),
                                 e             ? e->outcomeCode
                                 : row.running ? QStringLiteral("running")
                                               : QStringLiteral("unfinished"),
                                 row.passed() ? QStringLiteral("true") : QStringLiteral("false"),
                                 e ? e->failedStep : QString(),
                                 diagnosisCode,
                                 e ? e->diagnosis : QString(),
                                 e ? QString::number(e->seconds, 'f', 3) : QString(),
                                 e ? QString::number(e->packetsSent) : QString(),
                                 e ? QString::number(e->packetsRepeated) : QString()};
        QStringList quoted;
        for (const QString& field : fields)
            quoted.append(csvField(field));
        csv += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return csv.toUtf8();
}

} // namespace rqv5
