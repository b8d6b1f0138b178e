#include "log_report.h"

#include "log_reader.h"
#include "quick_record.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <numeric>

namespace rqv5 {

namespace {

QString imageKey(const QString& label, std::uint32_t crc32) {
    return label.isEmpty() ? crc32Text(crc32) : label;
}

int hexDigit(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A UUID as newAttemptId() writes it, in 16 bytes; nullopt for any other id.
// Packed in the order of its digits, so packed ids sort as their texts do.
std::optional<AttemptKey> packedId(QByteArrayView text) {
    if (text.size() != 36)
        return std::nullopt;
    AttemptKey key;
    int digits = 0;
    for (qsizetype i = 0; i < 36; ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
            continue;
        }
        const int digit = hexDigit(text[i]);
        if (digit < 0)
            return std::nullopt;
        quint64& half = digits < 16 ? key.high : key.low;
        half = half << 4 | quint64(digit);
        ++digits;
    }
    if (!key.packed())
        return std::nullopt; // all f: the mark of an id kept as text
    return key;
}

QString unpackedId(const AttemptKey& key) {
    const QString hex = QString::number(key.high, 16).rightJustified(16, QLatin1Char('0')) +
                        QString::number(key.low, 16).rightJustified(16, QLatin1Char('0'));
    return hex.first(8) + QLatin1Char('-') + hex.sliced(8, 4) + QLatin1Char('-') + hex.sliced(12, 4) +
           QLatin1Char('-') + hex.sliced(16, 4) + QLatin1Char('-') + hex.sliced(20);
}

// The attempts read so far by their id: an open hash table of places in the
// list of attempts, 4 bytes a slot, so that a year of ids costs a few
// megabytes rather than a string and a hash node each.
class AttemptIndex {
public:
    // Where the attempt with `key` is in `attempts`; when it is not there,
    // -1, and `row` is noted as its place (the caller appends it there).
    qsizetype findOrAdd(const AttemptKey& key, qsizetype row, const QList<AttemptFacts>& attempts) {
        if ((used_ + 1) * 2 > slots_.size())
            grow(attempts);
        qsizetype at = slotOf(key);
        for (; slots_[at] != 0; at = (at + 1) & (slots_.size() - 1)) {
            if (attempts[slots_[at] - 1].id == key)
                return slots_[at] - 1;
        }
        slots_[at] = quint32(row + 1);
        ++used_;
        return -1;
    }

private:
    qsizetype slotOf(const AttemptKey& key) const {
        quint64 x = key.high ^ (key.low * 0x9e3779b97f4a7c15ull);
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
        return qsizetype((x ^ (x >> 31)) & quint64(slots_.size() - 1));
    }
    void put(const AttemptKey& key, qsizetype row) {
        qsizetype at = slotOf(key);
        while (slots_[at] != 0)
            at = (at + 1) & (slots_.size() - 1);
        slots_[at] = quint32(row + 1);
    }
    void grow(const QList<AttemptFacts>& attempts) {
        slots_ = QList<quint32>(std::max<qsizetype>(1024, slots_.size() * 2), 0);
        for (qsizetype row = 0; row < used_; ++row)
            put(attempts[row].id, row);
    }

    QList<quint32> slots_;
    qsizetype used_ = 0;
};

// A field as a part of a key: its length, then its bytes, so that no two
// lists of fields make one key. A field is written as it stands in the line
// ('r': bytes without escape, 'e': with one) or as text ('r', the same bytes
// as a text without escape); null or absent as 'n', apart from an empty text,
// as the full reading keeps them apart.
void keyPart(QByteArray& key, char form, QByteArrayView bytes) {
    const auto size = quint32(bytes.size());
    key += form;
    key.append(reinterpret_cast<const char*>(&size), sizeof size);
    key += bytes;
}

void keyPart(QByteArray& key, const QuickField& field) {
    if (field.kind != QuickField::Text)
        keyPart(key, 'n', {});
    else
        keyPart(key, field.escaped ? 'e' : 'r', field.raw);
}

void keyPart(QByteArray& key, const QString& text) {
    if (text.isNull())
        keyPart(key, 'n', {});
    else
        keyPart(key, 'r', text.toUtf8());
}

// The places (or endings) met so far by their key, the last met of them first
// looked up in a few slots by a cheap hash of the key: a bench has a few
// cables and a few ways of ending, and most lines name one met just before.
class KnownKeys {
public:
    // The index `key` has, made by `make` the first time.
    template <typename Make>
    quint32 of(const QByteArray& key, Make make) {
        Recent& recent = recent_[cheapHash(key) % recent_.size()];
        if (recent.set && recent.key == key)
            return recent.index;
        auto at = all_.constFind(key);
        if (at == all_.cend())
            at = all_.insert(key, make());
        recent = {key, *at, true};
        return *at;
    }

private:
    static quint64 cheapHash(QByteArrayView key) {
        quint64 hash = quint64(key.size());
        qsizetype i = 0;
        for (; i + 8 <= key.size(); i += 8) {
            quint64 word = 0;
            std::memcpy(&word, key.data() + i, 8);
            hash = (hash ^ word) * 0x9e3779b97f4a7c15ull;
        }
        for (; i < key.size(); ++i)
            hash = (hash ^ quint8(key[i])) * 0x100000001b3ull;
        return hash ^ (hash >> 29);
    }

    struct Recent {
        QByteArray key;
        quint32 index = 0;
        bool set = false;
    };
    std::array<Recent, 64> recent_;
    QHash<QByteArray, quint32> all_;
};

// What the reading of all files keeps while it goes: an attempt is known by
// its id wherever its records are, a refused radio by its run and its number
// in the run. The places and endings that many attempts share are made once.
struct Merge {
    LogRows& out;
    bool records = false; // keeping each attempt's records whole too
    AttemptIndex index;
    QHash<QString, quint32> otherIds;
    KnownKeys places;
    KnownKeys endings;
    QList<bool> endingUnfinished; // an ending's outcome code is "unfinished"
    QByteArray key;               // reused, so a known place costs no allocation
    QSet<QString> refused;
    QHash<QString, QString> runImages; // run -> what it wrote, as --by image names it

    explicit Merge(LogRows& rows, bool keepRecords) : out(rows), records(keepRecords) {
        out.endings.append(AttemptEnding{});
        endingUnfinished.append(false);
    }

    void add(const QJsonObject& record);
    void add(const QuickAttemptLine& line);
    void addRefused(const QJsonObject& record);

private:
    AttemptKey idOf(QByteArrayView utf8);
    quint32 placeOf(const AttemptPlace& place);
    quint32 endingOf(const AttemptEnding& ending);
    void addStart(const AttemptFacts& facts, const AttemptStart* start);
    void addEnd(const AttemptFacts& facts, const AttemptEnd* end);
};

AttemptKey Merge::idOf(QByteArrayView utf8) {
    if (const auto packed = packedId(utf8))
        return *packed;
    const QString text = QString::fromUtf8(utf8);
    auto at = otherIds.constFind(text);
    if (at == otherIds.cend()) {
        at = otherIds.insert(text, quint32(out.otherIds.size()));
        out.otherIds.append(text);
    }
    return {AttemptKey::Other, *at};
}

quint32 Merge::placeOf(const AttemptPlace& place) {
    out.places.append(place);
    return quint32(out.places.size() - 1);
}

quint32 Merge::endingOf(const AttemptEnding& ending) {
    out.endings.append(ending);
    endingUnfinished.append(ending.outcomeCode == QLatin1String("unfinished"));
    return quint32(out.endings.size() - 1);
}

void Merge::add(const QuickAttemptLine& line) {
    AttemptFacts facts;
    facts.id = line.attempt.escaped ? idOf(line.attempt.text().toUtf8()) : idOf(line.attempt.raw);
    facts.startedMs = line.startedMs;
    key.resize(0);
    for (const QuickField* field : {&line.station, &line.slot, &line.operatorName, &line.imageLabel})
        keyPart(key, *field);
    key.append(reinterpret_cast<const char*>(&line.crc32), sizeof line.crc32);
    facts.place = places.of(key, [&] {
        return placeOf({line.station.text(), line.slot.text(), line.operatorName.text(),
                        line.imageLabel.text(), line.crc32});
    });
    if (!line.end) {
        addStart(facts, nullptr);
        return;
    }
    key.resize(0);
    for (const QuickField* field : {&line.outcomeCode, &line.failedStep, &line.diagnosisCode})
        keyPart(key, *field);
    key += line.passed ? 'p' : 'f';
    facts.ending = endings.of(key, [&] {
        return endingOf(
            {true, line.passed, line.outcomeCode.text(), line.failedStep.text(), line.diagnosisCode.text()});
    });
    facts.seconds = line.seconds;
    addEnd(facts, nullptr);
}

void Merge::add(const QJsonObject& record) {
    const QString event = record.value(QStringLiteral("event")).toString();
    const auto factsOf = [this](const AttemptStart& start) {
        AttemptFacts facts;
        facts.id = idOf(start.attempt.toUtf8());
        facts.startedMs = start.time.toMSecsSinceEpoch();
        key.resize(0);
        for (const QString* field : {&start.station, &start.slot, &start.operatorName, &start.image.label})
            keyPart(key, *field);
        key.append(reinterpret_cast<const char*>(&start.image.crc32), sizeof start.image.crc32);
        facts.place = places.of(key, [&] {
            return placeOf(
                {start.station, start.slot, start.operatorName, start.image.label, start.image.crc32});
        });
        return facts;
    };
    if (event == QLatin1String("start")) {
        if (const auto start = startFromRecord(record))
            addStart(factsOf(*start), &*start);
    } else if (event == QLatin1String("end")) {
        if (const auto end = endFromRecord(record)) {
            AttemptFacts facts = factsOf(end->start);
            key.resize(0);
            for (const QString* field : {&end->outcomeCode, &end->failedStep, &end->diagnosisCode})
                keyPart(key, *field);
            key += end->passed ? 'p' : 'f';
            facts.ending = endings.of(key, [&] {
                return endingOf({true, end->passed, end->outcomeCode, end->failedStep, end->diagnosisCode});
            });
            facts.seconds = end->seconds;
            addEnd(facts, &*end);
        }
    } else if (event == QLatin1String("refused")) {
        addRefused(record);
    } else if (event == QLatin1String("run_start")) {
        const QJsonObject image = record.value(QStringLiteral("image")).toObject();
        runImages.insert(record.value(QStringLiteral("run")).toString(),
                         imageKey(image.value(QStringLiteral("label")).toString(),
                                  image.value(QStringLiteral("crc32")).toString().toUInt(nullptr, 16)));
    }
}

// The first start of an attempt counts; one read again (a copy of the file)
// changes nothing.
void Merge::addStart(const AttemptFacts& facts, const AttemptStart* start) {
    if (index.findOrAdd(facts.id, out.attempts.size(), out.attempts) >= 0)
        return;
    out.attempts.append(facts);
    if (records)
        out.records.append({*start, std::nullopt});
}

// The end of an attempt, in whichever file it is: the start may be in a file
// rotated away (the end repeats it), or read later. An attempt a later run
// closed as unfinished that has its own end elsewhere (a copy of the log
// taken before the close) keeps its own end.
void Merge::addEnd(const AttemptFacts& facts, const AttemptEnd* end) {
    const qsizetype at = index.findOrAdd(facts.id, out.attempts.size(), out.attempts);
    if (at < 0) {
        out.attempts.append(facts);
        if (records)
            out.records.append({end->start, *end});
        return;
    }
    AttemptFacts& row = out.attempts[at];
    if (row.ending == 0 || (endingUnfinished[row.ending] && !endingUnfinished[facts.ending])) {
        row.ending = facts.ending;
        row.seconds = facts.seconds;
        if (records)
            out.records[at].end = *end;
    }
}

void Merge::addRefused(const QJsonObject& record) {
    RefusedRow row;
    row.time = recordTimeFrom(record.value(QStringLiteral("time")).toString());
    if (!row.time.isValid())
        return;
    const QString run = record.value(QStringLiteral("run")).toString();
    row.station = record.value(QStringLiteral("station")).toString();
    row.slot = record.value(QStringLiteral("slot")).toString();
    // A record outside any run is known by when and where it happened.
    const QString identity =
        run.isEmpty()
            ? QStringLiteral("%1|%2|%3")
                  .arg(record.value(QStringLiteral("time")).toString(), row.station, row.slot)
            : run + QLatin1Char('|') + QString::number(record.value(QStringLiteral("seq")).toInteger());
    if (refused.contains(identity))
        return;
    refused.insert(identity);
    row.operatorName = record.value(QStringLiteral("operator")).toString();
    row.run = run;
    row.outcomeCode = record.value(QStringLiteral("outcome_code")).toString();
    row.diagnosisCode = record.value(QStringLiteral("diagnosis_code")).toString();
    out.refused.append(row);
}

// Reads one file into the merge; its reading says how it went.
void readOne(LogFileReading& file, Merge& merge) {
    LogLines lines;
    if (!lines.open(file.path, file.error)) {
        file.errorShown = file.error; // the system's own words
        return;
    }
    if (lines.isDirectory()) {
        file.error = QStringLiteral("%1 is a directory, not a log").arg(file.path);
        file.errorShown =
            QCoreApplication::translate("log_report", "%1 is a directory, not a log").arg(file.path);
        return;
    }
    if (!lines.isRegularFile()) {
        file.error = QStringLiteral("%1 is not a file").arg(file.path);
        file.errorShown = QCoreApplication::translate("log_report", "%1 is not a file").arg(file.path);
        return;
    }
    while (const auto line = lines.next()) {
        // Most lines are read quickly; the reading of whole records is kept
        // for the lines that need it and for a reading that keeps records.
        if (!merge.records) {
            QuickAttemptLine quick;
            const QuickRead read = quickReadLine(*line, quick);
            if (read != QuickRead::Full) {
                ++file.records;
                if (read == QuickRead::Attempt)
                    merge.add(quick);
                continue;
            }
        }
        bool torn = false;
        const auto record = recordFromLine(*line, &torn);
        file.skippedLines += !record || torn;
        if (record) {
            ++file.records;
            merge.add(*record);
        }
    }
    if (file.records == 0 && file.skippedLines == 0)
        file.empty = true;
    else if (file.records == 0) {
        file.error = QStringLiteral("%1 holds no record of the log: %2 %3 read, none a record")
                         .arg(file.path)
                         .arg(file.skippedLines)
                         .arg(file.skippedLines == 1 ? QStringLiteral("line") : QStringLiteral("lines"));
        file.errorShown =
            (file.skippedLines == 1
                 ? QCoreApplication::translate("log_report",
                                               "%1 holds no record of the log: %2 line read, none a record")
                 : QCoreApplication::translate("log_report",
                                               "%1 holds no record of the log: %2 lines read, none a record"))
                .arg(file.path)
                .arg(file.skippedLines);
    }
}

bool within(const QDateTime& time, const QDateTime& since, const QDateTime& until) {
    return (!since.isValid() || time >= since) && (!until.isValid() || time < until);
}

bool within(qint64 ms, const QDateTime& since, const QDateTime& until) {
    return (!since.isValid() || ms >= since.toMSecsSinceEpoch()) &&
           (!until.isValid() || ms < until.toMSecsSinceEpoch());
}

QString dayOf(const QDateTime& time, bool utc) {
    return (utc ? time.toUTC() : time.toLocalTime()).toString(QStringLiteral("yyyy-MM-dd"));
}

// The day of a time, remembered with its bounds: attempts come in the order
// they began, so most are on the day of the one before.
class Days {
public:
    explicit Days(bool utc) : spec_(utc ? Qt::UTC : Qt::LocalTime) {}

    // Whether `ms` is on the day the last call gave; the day is key().
    bool same(qint64 ms) const { return ms >= from_ && ms < to_; }
    const QString& dayOf(qint64 ms) {
        if (same(ms))
            return key_;
        const QDate day = QDateTime::fromMSecsSinceEpoch(ms, spec_).date();
        key_ = day.toString(QStringLiteral("yyyy-MM-dd"));
        from_ = day.startOfDay(spec_).toMSecsSinceEpoch();
        to_ = day.addDays(1).startOfDay(spec_).toMSecsSinceEpoch();
        if (!same(ms))
            from_ = to_ = 0; // a day the zone's rules make odd: none remembered
        return key_;
    }

private:
    Qt::TimeSpec spec_;
    QString key_;
    qint64 from_ = 0;
    qint64 to_ = 0;
};

QString keyOf(const AttemptPlace& place, GroupBy by) {
    switch (by) {
    case GroupBy::Cable:
        return place.slot;
    case GroupBy::Image:
        return imageKey(place.imageLabel, place.crc32);
    case GroupBy::Operator:
        return place.operatorName;
    case GroupBy::Station:
        return place.station;
    case GroupBy::None:
    case GroupBy::Day:
    case GroupBy::Diagnosis:
        break;
    }
    return {};
}

QString keyOf(const AttemptEnding& ending) {
    if (ending.ended && ending.passed)
        return QStringLiteral("none");
    if (ending.unfinished())
        return QStringLiteral("unfinished");
    return ending.diagnosisCode.isEmpty() ? QStringLiteral("unknown") : ending.diagnosisCode;
}

QString keyOf(const RefusedRow& row, GroupBy by, bool utc) {
    switch (by) {
    case GroupBy::None:
        return {};
    case GroupBy::Day:
        return dayOf(row.time, utc);
    case GroupBy::Cable:
        return row.slot;
    case GroupBy::Image:
        return row.image.isEmpty() ? QStringLiteral("unknown") : row.image;
    case GroupBy::Diagnosis:
        return row.diagnosisCode.isEmpty() ? QStringLiteral("unknown") : row.diagnosisCode;
    case GroupBy::Operator:
        return row.operatorName;
    case GroupBy::Station:
        return row.station;
    }
    return {};
}

// A group's attempts and refused radios as they are counted.
struct Group {
    AttemptTotals totals;
    QList<double> seconds; // of the attempts that ended

    void add(const AttemptFacts& attempt, const AttemptEnding& ending) {
        ++totals.attempts;
        const bool passed = ending.ended && ending.passed;
        const bool unfinished = ending.unfinished();
        totals.passed += passed;
        totals.unfinished += unfinished;
        totals.failed += !passed && !unfinished;
        if (!unfinished)
            seconds.append(attempt.seconds);
    }
    void add(const RefusedRow& row) {
        ++(row.otherRegion() ? totals.refusedOtherRegion : totals.refusedNotARadio);
    }
};

AttemptTotals totalsOf(const QString& key, Group& group) {
    AttemptTotals t = group.totals;
    t.key = key;
    QList<double>& seconds = group.seconds;
    std::sort(seconds.begin(), seconds.end());
    const qsizetype n = seconds.size();
    if (n > 0)
        t.medianSeconds = n % 2 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
    return t;
}

// A cable stands out when at least three of its attempts failed and its
// failure rate is more than twice that of all other cables together (and
// more than a tenth). The station flags a cable as it happens, on three
// failures in a row while other cables complete (cable_history.h): that asks
// the technician at the bench to look now. A report spans days or weeks, in
// which a run of three is met once in a while on every cable; what it asks is
// which cable fails more often than the others over the period, so it
// compares rates.
void flagCables(QList<AttemptTotals>& groups) {
    int attempts = 0;
    int notPassed = 0;
    for (const AttemptTotals& g : std::as_const(groups)) {
        attempts += g.attempts;
        notPassed += g.attempts - g.passed;
    }
    for (AttemptTotals& g : groups) {
        if (g.attempts == 0)
            continue;
        const int others = attempts - g.attempts;
        const int othersFailed = notPassed - (g.attempts - g.passed);
        const double rate = double(g.attempts - g.passed) / g.attempts;
        const double otherRate = others ? double(othersFailed) / others : 0;
        g.flagged = others > 0 && g.attempts - g.passed >= 3 && rate > 0.1 && rate > 2 * otherRate;
    }
}

QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QList<AttemptTotals> totalsOfGroups(std::map<QString, Group>& groups, GroupBy by) {
    QList<AttemptTotals> totals;
    for (auto& [key, members] : groups)
        totals.append(totalsOf(key, members));
    if (by == GroupBy::None && totals.isEmpty())
        totals.append(AttemptTotals{});
    if (by == GroupBy::Cable)
        flagCables(totals);
    return totals;
}

} // namespace

bool LogRows::anyRead() const {
    return std::any_of(files.cbegin(), files.cend(), [](const LogFileReading& f) { return f.records > 0; });
}

QString LogRows::idOf(const AttemptFacts& a) const {
    return a.id.packed() ? unpackedId(a.id) : otherIds.value(qsizetype(a.id.low));
}

LogRows readAttemptRows(const QStringList& paths, const QDateTime& since, const QDateTime& until,
                        RowDetail detail) {
    LogRows all;
    Merge merge(all, detail == RowDetail::Records);
    QSet<std::pair<quint64, quint64>> seen;
    for (const QString& path : paths) {
        LogFileReading file;
        file.path = path;
        {
            // The same file under two names (or twice) is read once.
            LogLines probe;
            QString ignored;
            if (probe.open(path, ignored) && probe.isRegularFile()) {
                const auto identity = probe.fileIdentity();
                file.duplicate = seen.contains(identity);
                seen.insert(identity);
            }
        }
        if (!file.duplicate)
            readOne(file, merge);
        all.skippedLines += file.skippedLines;
        if (!file.error.isEmpty())
            all.errors.append(file.error);
        all.files.append(file);
    }
    merge.index = {};
    // A run's first record may be in a file read after its refusals.
    for (RefusedRow& row : all.refused)
        row.image = merge.runImages.value(row.run);
    // Whatever order the files came in, the same rows in the same order: by
    // when they began, then by id.
    const auto earlier = [&all](const AttemptFacts& a, const AttemptFacts& b) {
        if (a.startedMs != b.startedMs)
            return a.startedMs < b.startedMs;
        if (a.id.packed() && b.id.packed())
            return a.id.high != b.id.high ? a.id.high < b.id.high : a.id.low < b.id.low;
        return all.idOf(a) < all.idOf(b);
    };
    const auto outside = [&](const AttemptFacts& a) { return !within(a.startedMs, since, until); };
    if (all.records.isEmpty()) {
        std::sort(all.attempts.begin(), all.attempts.end(), earlier);
        all.attempts.removeIf(outside);
    } else {
        QList<qsizetype> order(all.attempts.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&](qsizetype a, qsizetype b) { return earlier(all.attempts[a], all.attempts[b]); });
        QList<AttemptFacts> attempts;
        QList<AttemptRow> records;
        for (const qsizetype at : std::as_const(order)) {
            if (outside(all.attempts[at]))
                continue;
            attempts.append(all.attempts[at]);
            records.append(std::move(all.records[at]));
        }
        all.attempts = std::move(attempts);
        all.records = std::move(records);
    }
    std::sort(all.refused.begin(), all.refused.end(), [](const RefusedRow& a, const RefusedRow& b) {
        return a.time != b.time ? a.time < b.time : a.slot < b.slot;
    });
    all.refused.removeIf([&](const RefusedRow& row) { return !within(row.time, since, until); });
    return all;
}

std::optional<GroupBy> groupByFromName(const QString& name) {
    static const std::map<QString, GroupBy> names{
        {QStringLiteral("day"), GroupBy::Day},           {QStringLiteral("cable"), GroupBy::Cable},
        {QStringLiteral("image"), GroupBy::Image},       {QStringLiteral("diagnosis"), GroupBy::Diagnosis},
        {QStringLiteral("operator"), GroupBy::Operator}, {QStringLiteral("station"), GroupBy::Station}};
    const auto it = names.find(name);
    return it == names.end() ? std::nullopt : std::optional(it->second);
}

QList<AttemptTotals> attemptTotals(const LogRows& rows, GroupBy by, bool utc) {
    std::map<QString, Group> groups;
    // The group of each place and each ending, found once for all the
    // attempts that share it; the group of each day, once a day.
    QList<Group*> ofPlace(rows.places.size(), nullptr);
    QList<Group*> ofEnding(rows.endings.size(), nullptr);
    Days days(utc);
    Group* ofDay = nullptr;
    for (const AttemptFacts& a : rows.attempts) {
        Group* group = nullptr;
        if (by == GroupBy::Day) {
            if (!ofDay || !days.same(a.startedMs))
                ofDay = &groups[days.dayOf(a.startedMs)];
            group = ofDay;
        } else if (by == GroupBy::Diagnosis) {
            Group*& known = ofEnding[a.ending];
            if (!known)
                known = &groups[keyOf(rows.endingOf(a))];
            group = known;
        } else {
            Group*& known = ofPlace[a.place];
            if (!known)
                known = &groups[keyOf(rows.placeOf(a), by)];
            group = known;
        }
        group->add(a, rows.endingOf(a));
    }
    for (const RefusedRow& row : rows.refused)
        groups[keyOf(row, by, utc)].add(row);
    return totalsOfGroups(groups, by);
}

std::optional<QDateTime> reportTime(const QString& text, bool utc) {
    if (text.isEmpty())
        return QDateTime();
    const Qt::TimeSpec zone = utc ? Qt::UTC : Qt::LocalTime;
    // A day alone first: the ISO reading would take it as a local midnight.
    if (const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd")); day.isValid())
        return day.startOfDay(zone);
    QDateTime time = recordTimeFrom(text);
    if (!time.isValid())
        return std::nullopt;
    if (time.timeSpec() == Qt::LocalTime)
        time = QDateTime(time.date(), time.time(), zone);
    return time;
}

QList<FailureCause> failureCauses(const LogRows& rows) {
    QList<int> ofEnding(rows.endings.size(), 0);
    for (const AttemptFacts& a : rows.attempts)
        ++ofEnding[a.ending];
    std::map<std::pair<QString, QString>, int> counts;
    for (qsizetype i = 0; i < rows.endings.size(); ++i) {
        const AttemptEnding& ending = rows.endings[i];
        if (ofEnding[i] == 0 || (ending.ended && ending.passed))
            continue;
        if (ending.unfinished())
            counts[{QStringLiteral("unfinished"), QString()}] += ofEnding[i];
        else
            counts[{ending.diagnosisCode.isEmpty() ? QStringLiteral("unknown") : ending.diagnosisCode,
                    ending.failedStep}] += ofEnding[i];
    }
    QList<FailureCause> causes;
    for (const auto& [key, count] : counts)
        causes.append({key.first, key.second, count});
    std::stable_sort(causes.begin(), causes.end(),
                     [](const FailureCause& a, const FailureCause& b) { return a.count > b.count; });
    return causes;
}

QByteArray attemptsCsv(const QList<AttemptRow>& rows) {
    QString csv =
        QStringLiteral("attempt,station,slot,device,operator,image,crc32,started,ended,outcome,"
                       "outcome_code,passed,failed_step,diagnosis_code,diagnosis,seconds,packets_sent,"
                       "packets_repeated\r\n");
    for (const AttemptRow& row : rows) {
        const AttemptStart& s = row.start;
        const std::optional<AttemptEnd>& e = row.end;
        // An attempt with no end, or one a later run closed before the
        // unfinished code was recorded, is diagnosed unfinished.
        const QString diagnosisCode = row.unfinished() && (!e || e->diagnosisCode.isEmpty())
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
                                 e ? e->outcomeCode : QStringLiteral("unfinished"),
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
