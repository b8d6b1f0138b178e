#include "file_reader.h"

#include "attempt_index.h"
#include "record/log_reader.h"
#include "record/quick_record.h"
#include "record/run_info.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <numeric>

namespace rqv5 {

namespace {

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
    QHash<QString, RunProcess> runs;   // run -> its process, from its run_start
    QSet<QString> endedRuns;           // the runs whose run_end was read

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
    for (const QuickField* field :
         {&line.station, &line.slot, &line.operatorName, &line.imageLabel, &line.run})
        keyPart(key, *field);
    key.append(reinterpret_cast<const char*>(&line.crc32), sizeof line.crc32);
    facts.place = places.of(key, [&] {
        return placeOf({line.station.text(), line.slot.text(), line.operatorName.text(),
                        line.imageLabel.text(), line.crc32, line.run.text()});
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
        for (const QString* field :
             {&start.station, &start.slot, &start.operatorName, &start.image.label, &start.run})
            keyPart(key, *field);
        key.append(reinterpret_cast<const char*>(&start.image.crc32), sizeof start.image.crc32);
        facts.place = places.of(key, [&] {
            return placeOf({start.station, start.slot, start.operatorName, start.image.label,
                            start.image.crc32, start.run});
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
        const QString run = record.value(QStringLiteral("run")).toString();
        const QJsonObject image = record.value(QStringLiteral("image")).toObject();
        runImages.insert(run, imageKey(image.value(QStringLiteral("label")).toString(),
                                       image.value(QStringLiteral("crc32")).toString().toUInt(nullptr, 16)));
        runs.insert(run, runProcessFrom(record));
    } else if (event == QLatin1String("run_end")) {
        endedRuns.insert(record.value(QStringLiteral("run")).toString());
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

bool isRunEnd(QByteArrayView line) {
    return line.contains(QByteArrayView("\"event\":\"run_end\""));
}

// Reads one file into the merge; its reading says how it went.
void readOne(LogFileReading& file, Merge& merge) {
    LogLines lines;
    if (QString systemWords; !lines.open(file.path, systemWords)) {
        file.error = Said::plain(systemWords);
        return;
    }
    if (lines.isDirectory()) {
        file.error = Said("log_report", QT_TRANSLATE_NOOP("log_report", "%1 is a directory, not a log"))
                         .arg(file.path);
        return;
    }
    if (!lines.isRegularFile()) {
        file.error = Said("log_report", QT_TRANSLATE_NOOP("log_report", "%1 is not a file")).arg(file.path);
        return;
    }
    while (const auto line = lines.next()) {
        // Most lines are read quickly; the reading of whole records is kept
        // for the lines that need it and for a reading that keeps records.
        if (!merge.records) {
            QuickAttemptLine quick;
            const QuickRead read = quickReadLine(*line, quick);
            // A run's end tells whether its open attempts are still
            // going on; the quick reading passes it over with the other
            // records it does not count.
            if (read != QuickRead::Full && !(read == QuickRead::Other && isRunEnd(*line))) {
                ++file.records;
                if (read == QuickRead::Attempt)
                    merge.add(quick);
                continue;
            }
        }
        bool torn = false;
        auto record = recordFromLine(*line, &torn);
        // A record whose time no day holds is skipped, as a line that holds
        // none is: counted, it would be in the totals and in no day.
        if (record && !unplaceableTimeKey(*record).isEmpty())
            record.reset();
        file.skippedLines += !record || torn;
        if (record) {
            ++file.records;
            merge.add(*record);
        }
    }
    if (file.records == 0 && file.skippedLines == 0)
        file.empty = true;
    else if (file.records == 0) {
        // The arguments go in at once: a path is never read as a pattern.
        file.error =
            Said("log_report",
                 file.skippedLines == 1
                     ? QT_TRANSLATE_NOOP("log_report",
                                         "%1 holds no record of the log: %2 line read, none a record")
                     : QT_TRANSLATE_NOOP("log_report",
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

// The attempts with no end whose run is still under way: its run_end not
// read and, on this host, its process still running (the same boot, the same
// process); on another host, whose processes cannot be asked, begun within
// RunningWindowMs. They are being updated as the report is made.
void markRunning(LogRows& all, const Merge& merge) {
    const QString host = stationName();
    const qint64 recent = QDateTime::currentMSecsSinceEpoch() - RunningWindowMs;
    QHash<QString, bool> alive; // run -> its process still runs
    quint32 running = 0;
    for (qsizetype i = 0; i < all.attempts.size(); ++i) {
        AttemptFacts& a = all.attempts[i];
        const QString& run = all.places[a.place].run;
        if (a.ending != 0 || run.isEmpty() || merge.endedRuns.contains(run))
            continue;
        const auto process = merge.runs.constFind(run);
        if (process == merge.runs.cend())
            continue;
        auto known = alive.constFind(run);
        if (process->host == host && known == alive.cend())
            known = alive.insert(run, runAlive(*process));
        if (process->host == host ? !*known : a.startedMs < recent)
            continue;
        if (running == 0) {
            running = quint32(all.endings.size());
            AttemptEnding ending;
            ending.running = true;
            all.endings.append(ending);
        }
        a.ending = running;
        if (!all.records.isEmpty())
            all.records[i].running = true;
    }
}

} // namespace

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
            all.errors.append(file.error.english());
        all.files.append(file);
    }
    merge.index = {};
    markRunning(all, merge);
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

} // namespace rqv5
