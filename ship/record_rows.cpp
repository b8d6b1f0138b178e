#include "record_rows.h"

#include "record/log_reader.h"
#include "ship_sql.h"
#include "words/translate.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace rqv5::ship {

namespace {

// A field as the text PostgreSQL reads a value from; null when absent or null.
QByteArray text(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString().toUtf8();
    case QJsonValue::Bool:
        return value.toBool() ? QByteArray("true") : QByteArray("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (d == static_cast<double>(static_cast<qint64>(d)))
            return QByteArray::number(static_cast<qint64>(d));
        return QByteArray::number(d, 'f', 3);
    }
    case QJsonValue::Array:
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    case QJsonValue::Object:
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    default:
        return {};
    }
}

QByteArray field(const QJsonObject& record, const char* key) {
    return text(record.value(QLatin1String(key)));
}

QByteArray nested(const QJsonObject& record, const char* object, const char* key) {
    return text(record.value(QLatin1String(object)).toObject().value(QLatin1String(key)));
}

// A JSON array of strings as a PostgreSQL array literal.
QByteArray textArray(const QJsonValue& value) {
    if (!value.isArray())
        return text(value);
    QByteArray out = "{";
    for (const QJsonValue& item : value.toArray()) {
        if (out.size() > 1)
            out += ',';
        QByteArray element = text(item);
        element.replace("\\", "\\\\").replace("\"", "\\\"");
        out += '"' + element + '"';
    }
    return out + '}';
}

QList<QByteArray> attemptColumns(const QJsonObject& r) {
    return {field(r, "attempt"),
            field(r, "schema"),
            field(r, "station"),
            field(r, "operator"),
            field(r, "slot"),
            field(r, "slot_short"),
            field(r, "device"),
            nested(r, "adapter", "vid_pid"),
            nested(r, "adapter", "serial"),
            nested(r, "adapter", "description"),
            nested(r, "image", "source"),
            nested(r, "image", "label"),
            nested(r, "image", "crc32"),
            nested(r, "image", "sha256"),
            field(r, "boot_block"),
            field(r, "baud"),
            field(r, "program_version")};
}

QList<QByteArray> radioColumns(const QJsonObject& r) {
    return {field(r, "run"),
            field(r, "seq"),
            field(r, "time"),
            field(r, "station"),
            field(r, "slot"),
            field(r, "slot_short"),
            field(r, "device"),
            nested(r, "adapter", "vid_pid"),
            nested(r, "adapter", "serial"),
            nested(r, "adapter", "description")};
}

RecordRow runStartRow(const QJsonObject& r) {
    return {"run_start",
            {field(r, "run"), field(r, "time"), field(r, "command"), field(r, "station"),
             field(r, "operator"), field(r, "program_version"), nested(r, "process", "pid"),
             nested(r, "process", "boot_id"), nested(r, "image", "source"), nested(r, "image", "label"),
             nested(r, "image", "crc32"), nested(r, "image", "sha256"), nested(r, "options", "baud"),
             nested(r, "options", "boot_block"), textArray(r.value(QLatin1String("cables"))),
             nested(r, "process", "started")}};
}

RecordRow endRow(const QJsonObject& r) {
    QList<QByteArray> p = attemptColumns(r);
    QByteArray repeated = field(r, "packets_repeated");
    if (repeated.isNull()) // the name in logs of schema 1
        repeated = field(r, "attempts_repeated");
    p << field(r, "started") << field(r, "time") << field(r, "started_run") << field(r, "run")
      << field(r, "seq") << field(r, "outcome") << field(r, "outcome_code") << field(r, "passed")
      << field(r, "failed_step") << field(r, "diagnosis") << field(r, "diagnosis_code") << field(r, "seconds")
      << field(r, "packets_sent") << repeated;
    return {"end", p};
}

// Where in `value` the first text holding U+0000 is ("operator",
// "adapter.serial", "cables[1]"; a key holding one counts too), or a null
// string when none does. libpq takes each parameter as a C string, so such a
// text would reach the database cut at its NUL.
QString nulAt(const QJsonValue& value, const QString& path) {
    const QChar nul(0);
    if (value.isString())
        return value.toString().contains(nul) ? path : QString();
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            if (QString at = nulAt(array[i], QStringLiteral("%1[%2]").arg(path).arg(i)); !at.isNull())
                return at;
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString key = path.isEmpty() ? it.key() : path + QLatin1Char('.') + it.key();
            if (it.key().contains(nul))
                return key;
            if (QString at = nulAt(it.value(), key); !at.isNull())
                return at;
        }
    }
    return {};
}

// A value as the log writes it, to name it in a reason: "never", null, 5.
QString jsonText(const QJsonValue& value) {
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.sliced(1, array.size() - 2));
}

// Text the database keeps as it is: a NUL, which PostgreSQL's text cannot
// hold, written as the escape "\u0000".
QString withoutNul(QString text) {
    return text.replace(QChar(0), QLatin1String("\\u0000"));
}

} // namespace

QString recordRefusal(const QJsonObject& r) {
    // The key that holds the NUL may hold one itself: the reason is printed and stored.
    if (const QString key = nulAt(r, {}); !key.isNull())
        return withoutNul(
            translate("ship", "%1 refused: its \"%2\" holds a NUL character (U+0000), which the database "
                              "cannot store whole")
                .arg(recordName(r), key));
    if (const QString key = unplaceableTimeKey(r); !key.isEmpty())
        return translate("ship", "%1 refused: its \"%2\" is %3, no time a report can place on a "
                                 "day (ISO 8601 with a four-digit year and a zone, as the log "
                                 "writes 2026-12-13T04:05:06.789Z)")
            .arg(recordName(r), key, jsonText(r.value(key)));
    return {};
}

const QList<Statement>& recordStatements() {
    static const QList<Statement> list = [] {
        QList<Statement> statements;
        for (const char* name :
             {"run_start", "run_end", "start", "end", "refused", "too_soon", "unshipped", "stations"})
            statements.append({name, shipSql(name)});
        return statements;
    }();
    return list;
}

std::optional<RecordRow> rowForRecord(const QJsonObject& r, QString& why) {
    const QString event = r.value(QLatin1String("event")).toString();
    if (event == QLatin1String("start")) {
        QList<QByteArray> p = attemptColumns(r);
        p << field(r, "time") << field(r, "run") << field(r, "seq");
        return RecordRow{"start", p};
    }
    if (event == QLatin1String("end"))
        return endRow(r);
    if (event == QLatin1String("run_start"))
        return runStartRow(r);
    if (event == QLatin1String("run_end"))
        return RecordRow{"run_end", {field(r, "run"), field(r, "time"), field(r, "how")}};
    if (event == QLatin1String("refused"))
        return RecordRow{"refused", radioColumns(r) << field(r, "outcome_code") << field(r, "diagnosis")
                                                    << field(r, "diagnosis_code") << field(r, "answer")
                                                    << field(r, "operator")};
    if (event == QLatin1String("too_soon"))
        return RecordRow{"too_soon", radioColumns(r) << field(r, "updated_attempt") << field(r, "updated")
                                                     << field(r, "operator")};
    why = translate("ship", "an event this program does not know: '%1'").arg(event);
    return std::nullopt;
}

RecordRow unshippedRow(const QString& file, qint64 offset, QByteArrayView line, const QString& reason) {
    // Kept in a form the database always takes, so that keeping a line can
    // never fail as its record did: bytes that are not UTF-8 as U+FFFD, and a
    // NUL byte (a torn line's tail of zeros), which PostgreSQL's text cannot
    // hold, as the four characters \x00. A JSON line writes a NUL in a text as
    // \u0000, so the two are told apart. Its hash is of the bytes as read.
    QString readable = QString::fromUtf8(line);
    readable.replace(QChar(0), QLatin1String("\\x00"));
    return {"unshipped",
            {QCryptographicHash::hash(line, QCryptographicHash::Sha256).toHex(), withoutNul(file).toUtf8(),
             QByteArray::number(offset), readable.toUtf8(), withoutNul(reason).toUtf8()}};
}

std::optional<std::pair<QString, QByteArray>> stationSeen(const QJsonObject& r) {
    const QString station = r.value(QLatin1String("station")).toString();
    const QString event = r.value(QLatin1String("event")).toString();
    QByteArray time = field(r, event == QLatin1String("end") ? "started" : "time");
    if (time.isNull())
        time = field(r, "time");
    if (station.isEmpty() || time.isNull() || event == QLatin1String("run_end"))
        return std::nullopt;
    return std::make_pair(station, time);
}

RecordRow stationsRow(const QString& station, const QList<QByteArray>& times) {
    QByteArray array = "{";
    for (const QByteArray& t : times) {
        if (array.size() > 1)
            array += ',';
        array += '"' + QByteArray(t).replace("\\", "\\\\").replace("\"", "\\\"") + '"';
    }
    return {"stations", {station.toUtf8(), array + '}'}};
}

QString recordName(const QJsonObject& r) {
    const QString event = r.value(QLatin1String("event")).toString();
    const QString attempt = r.value(QLatin1String("attempt")).toString();
    if (!attempt.isEmpty())
        return translate("ship", "attempt %1 (%2)").arg(attempt, event);
    return translate("ship", "run %1 seq %2 (%3)")
        .arg(r.value(QLatin1String("run")).toString(), QString::fromUtf8(field(r, "seq")), event);
}

} // namespace rqv5::ship
