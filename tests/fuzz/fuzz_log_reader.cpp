// The attempt log's readers on arbitrary bytes as a log file.
//
// Every line is either a record or a skipped line, never both and never lost;
// an unfinished attempt the scan names is one whose id is in the file. The
// report's quick reading of a line takes only a whole record, and reads it as
// the full reading does; the report read quickly counts as the one that keeps
// every record whole. The writer opened on the same bytes keeps them as they
// are and starts its record on a line of its own, which reads back as a record.

#include "fuzz_support.h"
#include "record/attempt_log.h"
#include "record/quick_record.h"
#include "report/file_reader.h"
#include "report/totals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace rqv5;
using rqv5::fuzz::check;

namespace {

qsizetype lineCount(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return 0;
    return bytes.count('\n') + (bytes.endsWith('\n') ? 0 : 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // On a memory file system where there is one: the writer syncs every record.
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isDir()
                                 ? QStringLiteral("/dev/shm/rqv5-fuzz-XXXXXX")
                                 : QDir::tempPath() + "/rqv5-fuzz-XXXXXX");
    const QString path = dir.filePath(QStringLiteral("updates.jsonl"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
              "the input is written");
    }

    const LogReading reading = readUnfinishedAttempts(path);
    check(reading.error.isEmpty(), "a file that is there is read");
    check(reading.records + reading.skippedLines >= lineCount(bytes), "every line is counted");
    for (const UnfinishedAttempt& attempt : reading.unfinished)
        check(bytes.contains(attempt.attempt.toUtf8()), "an unfinished attempt is in the file");

    const LogRows rows = readAttemptRows({path});
    check(rows.skippedLines <= lineCount(bytes), "no more lines skipped than there are");
    const LogRows whole = readAttemptRows({path}, {}, {}, RowDetail::Records);
    check(whole.skippedLines == rows.skippedLines && whole.attempts.size() == rows.attempts.size(),
          "the quick reading reads the lines the full reading reads");
    const AttemptTotals quickly = attemptTotals(rows, GroupBy::None).first();
    const AttemptTotals wholly = attemptTotals(whole, GroupBy::None).first();
    check(quickly.passed == wholly.passed && quickly.unfinished == wholly.unfinished &&
              quickly.medianSeconds == wholly.medianSeconds,
          "the quick reading counts as the full reading");
    for (const QByteArray& line : bytes.split('\n')) {
        QuickAttemptLine quick;
        if (quickReadLine(line, quick) != QuickRead::Attempt)
            continue;
        bool torn = false;
        const auto record = recordFromLine(line, &torn);
        check(record && !torn, "a line read quickly is a whole record");
        const auto start =
            quick.end ? (endFromRecord(*record) ? std::optional(endFromRecord(*record)->start) : std::nullopt)
                      : startFromRecord(*record);
        check(start && start->attempt == quick.attempt.text() &&
                  start->time.toMSecsSinceEpoch() == quick.startedMs && start->slot == quick.slot.text() &&
                  start->station == quick.station.text() && start->image.crc32 == quick.crc32,
              "a line read quickly reads as in full");
    }

    AttemptLog log;
    check(log.open(path).ok(), "the log opens");
    AttemptStart start;
    start.attempt = QStringLiteral("fuzz-attempt");
    start.time = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    check(log.writeStart(start).ok(), "the start is written");
    log.close();
    QFile file(path);
    check(file.open(QIODevice::ReadOnly), "the log reads");
    const QByteArray after = file.readAll();
    check(after.startsWith(bytes), "what was there is kept");
    const QByteArray last = after.chopped(1).mid(after.chopped(1).lastIndexOf('\n') + 1);
    const auto record = recordFromLine(last);
    check(record && startFromRecord(*record) && startFromRecord(*record)->attempt == start.attempt,
          "the new record is a line of its own");
    return 0;
}
