/*
 * Builds the JSON records of the update log and reads attempt records back. attemptStart,
 * attemptEnd and unfinishedEnd fill the attempt structs from the port, the options and the
 * update's result. startRecord, endRecord, refusedRecord, tooSoonRecord and the run records turn
 * structs into objects, with empty text written as null and the end record built on top of the
 * start record so that it stands alone. recordLine writes any record as one compact line with a
 * fixed key order. startFromRecord and endFromRecord undo the attempt records, accepting schema 1
 * and 2 and reading times through recordTimeFrom.
 */
#include "attempt_record.h"

#include "image/image_summary.h"
#include "link/link.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSysInfo>
#include <QUuid>
#include <algorithm>
#include <array>

namespace rqv5 {

// Qt writes base 16 in lower case without leading zeros, so the text is padded on the left: 0x1a2b
// becomes "00001a2b".
QString crc32Text(std::uint32_t crc) {
    return QString::number(crc, 16).rightJustified(8, QLatin1Char('0'));
}

// Converting to UTC first makes Qt end the text with "Z" rather than a local offset.
QString recordTimeText(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime recordTimeFrom(const QString& text) {
    // The shape the log writes ("2026-12-01T07:00:00.000Z") read by hand:
    // reports read two of them for each of millions of attempts. Any other
    // shape, and any field out of its range, is Qt's to read or refuse.
    static constexpr char16_t Shape[] = u"0000-00-00T00:00:00.000Z";
    // Only text of exactly 24 characters can be the written shape; anything else skips straight to
    // Qt.
    if (text.size() == 24) {
        int fields[7] = {};
        int field = 0;
        bool fits = true;
        // Each '0' in Shape takes a digit into the current field; every other character must match
        // Shape exactly and moves to the next field. "2026-12-01T07:00:00.000Z" gives fields 2026,
        // 12, 1, 7, 0, 0, 0, and the final 'Z' moves past the last field without writing to it.
        for (qsizetype i = 0; i < 24 && fits; ++i) {
            const char16_t c = text[i].unicode();
            if (Shape[i] != u'0')
                fits = c == Shape[i] && (++field, true);
            else if (c >= u'0' && c <= u'9')
                fields[field] = fields[field] * 10 + (c - u'0');
            else
                fits = false;
        }
        // QDate refuses impossible days, so "2026-02-30" falls through to Qt. Milliseconds need no
        // check, because three digits cannot pass 999.
        const QDate date(fields[0], fields[1], fields[2]);
        // The days since 1970-01-01 times 86,400,000, plus the time of day in milliseconds. For
        // "1970-01-02T00:00:01.500Z" that is 86,400,000 + 1,000 + 500 = 86,401,500. The qint64
        // keeps the product in 64 bits.
        if (fits && date.isValid() && fields[3] < 24 && fields[4] < 60 && fields[5] < 60)
            return QDateTime::fromMSecsSinceEpoch(
                (date.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * 86'400'000 +
                    ((fields[3] * 60 + fields[4]) * 60 + fields[5]) * qint64(1000) + fields[6],
                Qt::UTC);
    }
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

namespace {

// Empty text becomes JSON null, so an unknown value reads as null in the log and not as "".
QJsonValue orNull(const QString& text) {
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

// No adapter is null; a known adapter is an object whose unknown fields are each null.
QJsonValue adapterJson(const std::optional<AdapterInfo>& adapter) {
    if (!adapter)
        return QJsonValue();
    return QJsonObject{{QStringLiteral("vid_pid"), orNull(adapter->vidPid)},
                       {QStringLiteral("serial"), orNull(adapter->serial)},
                       {QStringLiteral("description"), orNull(adapter->description)}};
}

// Anything but an object, null included, means no adapter. Null fields read back as empty strings,
// so an adapter survives the round trip through adapterJson unchanged.
std::optional<AdapterInfo> adapterFrom(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    return AdapterInfo{o.value(QStringLiteral("vid_pid")).toString(),
                       o.value(QStringLiteral("serial")).toString(),
                       o.value(QStringLiteral("description")).toString()};
}

// A crc32 that is missing or not hex reads as 0. The sha256 comes back from hex, and a null label
// reads as empty.
ImageIdentity imageFrom(const QJsonObject& o) {
    bool ok = false;
    const std::uint32_t crc = o.value(QStringLiteral("crc32")).toString().toUInt(&ok, 16);
    return {o.value(QStringLiteral("source")).toString(), ok ? crc : 0,
            QByteArray::fromHex(o.value(QStringLiteral("sha256")).toString().toLatin1()),
            o.value(QStringLiteral("label")).toString()};
}

// A value as compact JSON text: QJsonDocument writes only arrays and objects,
// so the value goes in an array of one and comes out of its brackets.
QByteArray valueText(const QJsonValue& value) {
    // A string a"b goes in as ["a\"b"], and slicing off the first and last byte leaves the escaped
    // "a\"b".
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.sliced(1, text.size() - 2);
}

// The order a reader of the raw file sees the fields in; any other key follows.
constexpr std::array<const char*, 27> keyOrder{"schema",
                                               "event",
                                               "time",
                                               "run",
                                               "seq",
                                               "attempt",
                                               "station",
                                               "operator",
                                               "slot",
                                               "slot_short",
                                               "device",
                                               "adapter",
                                               "image",
                                               "boot_block",
                                               "baud",
                                               "program_version",
                                               "started",
                                               "outcome",
                                               "outcome_code",
                                               "passed",
                                               "failed_step",
                                               "diagnosis",
                                               "diagnosis_code",
                                               "seconds",
                                               "packets_sent",
                                               "packets_repeated",
                                               "attempts_repeated"};

// A linear search of the fixed key list; recordLine uses it to skip keys it has already written.
bool ordered(const QString& key) {
    return std::any_of(keyOrder.begin(), keyOrder.end(),
                       [&key](const char* k) { return key == QLatin1String(k); });
}

} // namespace

// A given label wins. Without one, the source "built-in" gets this program's version, and any
// other source is named by its file name alone: "/tmp/fw.mot" gives "fw.mot".
ImageIdentity imageIdentity(const MemoryImage& image, const QString& source, const QString& label) {
    const ImageSummary summary = summarizeImage(image);
    QString name = label;
    if (name.isEmpty())
        name = source == QLatin1String("built-in") ? QStringLiteral("built-in " RQV5_VERSION)
                                                   : QFileInfo(source).fileName();
    return {source, summary.crc, summary.sha256, name};
}

// The label is null when empty, and the digest is written as lower-case hex.
QJsonObject imageRecord(const ImageIdentity& image) {
    return {{QStringLiteral("source"), image.source},
            {QStringLiteral("label"), orNull(image.label)},
            {QStringLiteral("crc32"), crc32Text(image.crc32)},
            {QStringLiteral("sha256"), QString::fromLatin1(image.sha256.toHex())}};
}

QString newAttemptId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString stationName() {
    return QSysInfo::machineHostName();
}

// The access code itself is not stored, only whether the pin number equals Link::AccessCode. The
// device falls back to the port's name when it has no device path. slotShort stays empty here.
AttemptStart attemptStart(const RadioPort& port, const UpdateOptions& options, const ImageIdentity& image,
                          const QString& slot, const std::optional<AdapterInfo>& adapter) {
    AttemptStart start;
    start.attempt = newAttemptId();
    start.run = currentRunId();
    start.operatorName = currentOperator();
    start.time = QDateTime::currentDateTimeUtc();
    start.station = stationName();
    start.slot = slot;
    start.device = port.device.isEmpty() ? port.name : port.device;
    start.adapter = adapter;
    start.image = image;
    start.bootBlock = options.pinNumber == Link::AccessCode;
    start.baud = options.baud;
    start.programVersion = QStringLiteral(RQV5_VERSION);
    return start;
}

// Turns what the update came to into the end record's fields, repeating the start so the end can
// be read alone.
AttemptEnd attemptEnd(const AttemptStart& start, const RadioResult& result, const QString& diagnosis) {
    AttemptEnd end;
    end.start = start;
    end.time = QDateTime::currentDateTimeUtc();
    end.outcome = result.outcomeText();
    end.outcomeCode = outcomeCode(result);
    // An interrupted update never counts as passed, even when its outcome passed.
    end.passed = result.outcome.passed() && !result.interrupted;
    // A step is named only for a failure that stopped before Done; a passed attempt leaves
    // failedStep empty, which is written as null.
    if (!end.passed && result.outcome.step != UpdateStep::Done)
        end.failedStep = updateStepName(result.outcome.step);
    end.diagnosis = diagnosis;
    // The diagnosis is taken in this order: the caller's text, then the summary and advice of a
    // failure to open the port, then the outcome's own diagnosis, and the last one only for a
    // failed attempt.
    if (end.diagnosis.isEmpty() && result.openFailure)
        end.diagnosis = result.openFailure->summary().english() + QLatin1Char(' ') +
                        result.openFailure->advice().english();
    if (end.diagnosis.isEmpty() && !end.passed)
        end.diagnosis = result.outcome.diagnosis;
    // A passed attempt keeps an empty code. For a failed one, an interruption overrides whatever
    // code the result gives.
    if (!end.passed)
        end.diagnosisCode =
            diagnosisCodeName(result.interrupted ? DiagnosisCode::Interrupted : result.diagnosisCode());
    end.seconds = result.seconds;
    end.packetsSent = result.packets.sent;
    end.packetsRepeated = result.packets.repeated;
    return end;
}

// The outcome and diagnosis codes are both "unfinished", passed stays false and the packet counts
// stay 0.
AttemptEnd unfinishedEnd(const AttemptStart& start) {
    AttemptEnd end;
    end.start = start;
    end.time = QDateTime::currentDateTimeUtc();
    end.outcome = QStringLiteral("Unfinished.");
    end.outcomeCode = QStringLiteral("unfinished");
    end.diagnosisCode = QStringLiteral("unfinished");
    end.diagnosis = QStringLiteral("the program stopped before this update ended: the radio may have no "
                                   "working firmware; update it again");
    // The time from the start until now: a start at 10:00:00.000 closed at 10:00:02.500 gives 2.5
    // seconds.
    end.seconds = double(start.time.msecsTo(end.time)) / 1000.0;
    return end;
}

// Unknown fields are written as null, but run, operator and slot_short are left out entirely when
// empty.
QJsonObject startRecord(const AttemptStart& s) {
    QJsonObject record{
        {QStringLiteral("schema"), RecordSchema},
        {QStringLiteral("event"), QStringLiteral("start")},
        {QStringLiteral("time"), recordTimeText(s.time)},
        {QStringLiteral("attempt"), s.attempt},
        {QStringLiteral("station"), orNull(s.station)},
        {QStringLiteral("slot"), orNull(s.slot)},
        {QStringLiteral("device"), orNull(s.device)},
        {QStringLiteral("adapter"), adapterJson(s.adapter)},
        {QStringLiteral("image"), imageRecord(s.image)},
        {QStringLiteral("boot_block"), s.bootBlock},
        {QStringLiteral("baud"), s.baud},
        {QStringLiteral("program_version"), s.programVersion},
    };
    if (!s.run.isEmpty())
        record.insert(QStringLiteral("run"), s.run);
    if (!s.operatorName.isEmpty())
        record.insert(QStringLiteral("operator"), s.operatorName);
    if (!s.slotShort.isEmpty())
        record.insert(QStringLiteral("slot_short"), s.slotShort);
    return record;
}

QJsonObject endRecord(const AttemptEnd& e) {
    // Starts from the start record so that every start field is repeated; the inserts below
    // replace event and time.
    QJsonObject record = startRecord(e.start);
    record.insert(QStringLiteral("event"), QStringLiteral("end"));
    record.insert(QStringLiteral("time"), recordTimeText(e.time));
    record.insert(QStringLiteral("started"), recordTimeText(e.start.time));
    // An attempt closed by a later run is ended by that run, which the log
    // stamps; the run that began it is named apart.
    if (e.outcomeCode == QLatin1String("unfinished")) {
        // The log stamps the current run on the record. The run that began the attempt is kept as
        // started_run, and attemptFrom reads it back from there.
        record.remove(QStringLiteral("run"));
        if (!e.start.run.isEmpty())
            record.insert(QStringLiteral("started_run"), e.start.run);
    }
    record.insert(QStringLiteral("outcome"), e.outcome);
    record.insert(QStringLiteral("outcome_code"), e.outcomeCode);
    record.insert(QStringLiteral("passed"), e.passed);
    record.insert(QStringLiteral("failed_step"), orNull(e.failedStep));
    record.insert(QStringLiteral("diagnosis"), e.diagnosis);
    record.insert(QStringLiteral("diagnosis_code"), orNull(e.diagnosisCode));
    // Rounded to milliseconds: 2.34567 becomes qRound64(2345.67) = 2346, then 2.346.
    record.insert(QStringLiteral("seconds"), qRound64(e.seconds * 1000) / 1000.0);
    record.insert(QStringLiteral("packets_sent"), e.packetsSent);
    record.insert(QStringLiteral("packets_repeated"), e.packetsRepeated);
    return record;
}

namespace {

// Holds the fields shared by the refused and too_soon records, which carry no attempt id.
QJsonObject placeRecord(const char* event, const QDateTime& time, const QString& station, const QString& slot,
                        const QString& slotShort, const QString& device,
                        const std::optional<AdapterInfo>& adapter) {
    QJsonObject record{
        {QStringLiteral("schema"), RecordSchema},         {QStringLiteral("event"), QLatin1String(event)},
        {QStringLiteral("time"), recordTimeText(time)},   {QStringLiteral("station"), orNull(station)},
        {QStringLiteral("slot"), orNull(slot)},           {QStringLiteral("device"), orNull(device)},
        {QStringLiteral("adapter"), adapterJson(adapter)}};
    if (!slotShort.isEmpty())
        record.insert(QStringLiteral("slot_short"), slotShort);
    return record;
}

} // namespace

QJsonObject refusedRecord(const RefusedRadio& r) {
    QJsonObject record = placeRecord("refused", r.time, r.station, r.slot, r.slotShort, r.device, r.adapter);
    record.insert(QStringLiteral("outcome_code"), r.outcomeCode);
    record.insert(QStringLiteral("diagnosis"), r.diagnosis);
    record.insert(QStringLiteral("diagnosis_code"), orNull(r.diagnosisCode));
    // The bytes as space-separated hex, for example 0x52 0x45 becomes "52 45".
    record.insert(QStringLiteral("answer"), QString::fromLatin1(r.answer.toHex(' ')));
    return record;
}

QJsonObject tooSoonRecord(const TooSoon& t) {
    QJsonObject record = placeRecord("too_soon", t.time, t.station, t.slot, t.slotShort, t.device, t.adapter);
    record.insert(QStringLiteral("updated_attempt"), orNull(t.attempt));
    // An invalid time of the earlier update is written as null.
    record.insert(QStringLiteral("updated"),
                  t.updated.isValid() ? QJsonValue(recordTimeText(t.updated)) : QJsonValue());
    return record;
}

// The record's time is taken now. The process's started value goes in as decimal text, not as a
// JSON number.
QJsonObject runStartRecord(const RunStart& run, const RunProcess& process) {
    return {{QStringLiteral("schema"), RecordSchema},
            {QStringLiteral("event"), QStringLiteral("run_start")},
            {QStringLiteral("time"), recordTimeText(QDateTime::currentDateTimeUtc())},
            {QStringLiteral("station"), orNull(process.host)},
            {QStringLiteral("operator"), orNull(run.operatorName)},
            {QStringLiteral("command"), run.command},
            {QStringLiteral("process"),
             QJsonObject{{QStringLiteral("pid"), process.pid},
                         {QStringLiteral("boot_id"), orNull(process.bootId)},
                         {QStringLiteral("started"), QString::number(process.started)}}},
            {QStringLiteral("program_version"), QStringLiteral(RQV5_VERSION)},
            {QStringLiteral("image"), run.image},
            {QStringLiteral("options"), run.options},
            {QStringLiteral("cables"), QJsonArray::fromStringList(run.cables)}};
}

// A value outside the listed cases gives an empty name.
QString runEndName(RunEnd how) {
    switch (how) {
    case RunEnd::Stopped:
        return QStringLiteral("stopped");
    case RunEnd::Interrupted:
        return QStringLiteral("interrupted");
    case RunEnd::Signal:
        return QStringLiteral("signal");
    case RunEnd::Abandoned:
        return QStringLiteral("abandoned");
    case RunEnd::LogFailed:
        return QStringLiteral("log_failed");
    }
    return {};
}

// A run's last record holds only the schema, the time taken now and how the run ended.
QJsonObject runEndRecord(RunEnd how) {
    return {{QStringLiteral("schema"), RecordSchema},
            {QStringLiteral("event"), QStringLiteral("run_end")},
            {QStringLiteral("time"), recordTimeText(QDateTime::currentDateTimeUtc())},
            {QStringLiteral("how"), runEndName(how)}};
}

// Writes the keys found in keyOrder first, in that order, then every other key in QJsonObject's
// iteration order. {"zz":1,"event":"end","schema":2} becomes {"schema":2,"event":"end","zz":1} and
// a newline.
QByteArray recordLine(const QJsonObject& record) {
    QByteArray line = "{";
    const auto put = [&line, &record](const QString& key) {
        // The line holds only "{" until the first pair, so every pair but the first is preceded by
        // a comma.
        if (line.size() > 1)
            line += ',';
        // Both the key and the value go through valueText, so quotes and control characters come
        // out escaped as JSON.
        line += valueText(key) + ':' + valueText(record.value(key));
    };
    for (const char* key : keyOrder) {
        if (record.contains(QLatin1String(key)))
            put(QLatin1String(key));
    }
    for (auto it = record.begin(); it != record.end(); ++it) {
        if (!ordered(it.key()))
            put(it.key());
    }
    return line + "}\n";
}

namespace {

QDateTime timeFrom(const QJsonValue& value) {
    return recordTimeFrom(value.toString());
}

// What start and end records both tell of an attempt.
std::optional<AttemptStart> attemptFrom(const QJsonObject& r, const QString& timeKey) {
    // Reads the time from the key given: "time" for a start record, "started" for an end record. A
    // record with an unknown schema, an unreadable time or no attempt id is refused.
    const QDateTime time = timeFrom(r.value(timeKey));
    const QString attempt = r.value(QStringLiteral("attempt")).toString();
    const int schema = r.value(QStringLiteral("schema")).toInt();
    if ((schema != 1 && schema != 2) || !time.isValid() || attempt.isEmpty())
        return std::nullopt;
    AttemptStart s;
    s.attempt = attempt;
    // started_run, present only on an end written by a later run, names the run that began the
    // attempt, so it takes precedence over run.
    s.run = r.value(r.contains(QStringLiteral("started_run")) ? QStringLiteral("started_run")
                                                              : QStringLiteral("run"))
                .toString();
    s.operatorName = r.value(QStringLiteral("operator")).toString();
    s.time = time;
    s.station = r.value(QStringLiteral("station")).toString();
    s.slot = r.value(QStringLiteral("slot")).toString();
    s.slotShort = r.value(QStringLiteral("slot_short")).toString();
    s.device = r.value(QStringLiteral("device")).toString();
    s.adapter = adapterFrom(r.value(QStringLiteral("adapter")));
    s.image = imageFrom(r.value(QStringLiteral("image")).toObject());
    s.bootBlock = r.value(QStringLiteral("boot_block")).toBool();
    s.baud = r.value(QStringLiteral("baud")).toInt();
    s.programVersion = r.value(QStringLiteral("program_version")).toString();
    return s;
}

} // namespace

// Any event other than "start" gives nullopt, even one that carries all the attempt fields.
std::optional<AttemptStart> startFromRecord(const QJsonObject& r) {
    if (r.value(QStringLiteral("event")).toString() != QLatin1String("start"))
        return std::nullopt;
    return attemptFrom(r, QStringLiteral("time"));
}

// An end record needs both its own time and its started time to read. The start part is rebuilt
// from the fields the end record repeats.
std::optional<AttemptEnd> endFromRecord(const QJsonObject& r) {
    const QDateTime time = timeFrom(r.value(QStringLiteral("time")));
    if (r.value(QStringLiteral("event")).toString() != QLatin1String("end") || !time.isValid())
        return std::nullopt;
    const auto start = attemptFrom(r, QStringLiteral("started"));
    if (!start)
        return std::nullopt;
    AttemptEnd e;
    e.start = *start;
    e.time = time;
    e.outcome = r.value(QStringLiteral("outcome")).toString();
    e.outcomeCode = r.value(QStringLiteral("outcome_code")).toString();
    e.passed = r.value(QStringLiteral("passed")).toBool();
    e.failedStep = r.value(QStringLiteral("failed_step")).toString();
    e.diagnosis = r.value(QStringLiteral("diagnosis")).toString();
    e.diagnosisCode = r.value(QStringLiteral("diagnosis_code")).toString();
    e.seconds = r.value(QStringLiteral("seconds")).toDouble();
    e.packetsSent = r.value(QStringLiteral("packets_sent")).toInt();
    // Schema 1 called the repeated packets "attempts_repeated".
    e.packetsRepeated =
        r.value(r.contains(QStringLiteral("packets_repeated")) ? QStringLiteral("packets_repeated")
                                                               : QStringLiteral("attempts_repeated"))
            .toInt();
    return e;
}

} // namespace rqv5
