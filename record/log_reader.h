#pragma once

#include "attempt_record.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace rqv5 {

// The lines of a log file, read in large blocks and handed out one at a time
// without the newline; a last line without one is handed out too.
class LogLines {
public:
    LogLines() = default;
    ~LogLines();
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    // Opens `path`; false with `error` set when it cannot be read.
    bool open(const QString& path, QString& error);
    // The next line, valid until the next call; nullopt at the end.
    std::optional<QByteArrayView> next();
    // Where the line next() gave last begins in the file.
    qint64 lineOffset() const { return lineOffset_; }
    // The line at `offset` again, up to its newline.
    QByteArray lineAt(qint64 offset) const;
    // What was opened: a regular file (anything else reads as empty), and
    // which one, so a file named twice is known as one.
    bool isRegularFile() const { return regular_; }
    bool isDirectory() const { return directory_; }
    std::pair<quint64, quint64> fileIdentity() const { return {device_, inode_}; }

private:
    bool fill();

    int fd_ = -1;
    QByteArray buffer_;
    qsizetype begin_ = 0;
    qsizetype end_ = 0;
    qint64 bufferOffset_ = 0; // where buffer_[0] lies in the file
    qint64 lineOffset_ = 0;
    bool eof_ = false;
    bool regular_ = false;
    bool directory_ = false;
    quint64 device_ = 0;
    quint64 inode_ = 0;
};

// A line of the log as a record: valid UTF-8, a JSON object, of schema 1 or 2,
// with an event. A line torn by a crash in an older log may have a whole record
// glued to it: that record is taken, and `torn` says so. nullopt for any other
// line.
std::optional<QJsonObject> recordFromLine(QByteArrayView line, bool* torn = nullptr);

// Whether `text` is a time a report can place on a day: ISO 8601 with a
// four-digit year and a zone ("Z" or an offset), as recordTimeFrom() reads
// it, in the years 1 to 9999 once in UTC. The log writes
// "2026-12-13T04:05:06.789Z".
bool placeableTime(const QString& text);

// The key of the first of a record's times that no report can place on a
// day, or empty when every one can: its "time" (which every record has), an
// end's "started" and a too_soon's "updated" (when not null). The files'
// report skips such a record and ship keeps it in unshipped_lines: neither
// counts a record that a report by day would leave out.
QString unplaceableTimeKey(const QJsonObject& record);

// An attempt the log shows begun and never ended: the program was killed or the
// power failed while it updated the radio, which may have been left without
// working firmware.
struct UnfinishedAttempt {
    QString attempt;
    QString station;
    QString slot;
    QString device;
    QDateTime time; // when it began
    // Its run's process is gone (or it was written before runs were recorded)
    // on this host: no one will end it but a later run.
    bool closable = false;
    AttemptStart start; // the whole start record

    friend bool operator==(const UnfinishedAttempt& a, const UnfinishedAttempt& b) {
        return a.attempt == b.attempt && a.station == b.station && a.slot == b.slot && a.device == b.device &&
               a.time == b.time;
    }
};

struct LogReading {
    QList<UnfinishedAttempt> unfinished; // in the order they began
    int records = 0;                     // records read
    // Lines that hold no record: torn by a crash, not UTF-8, not JSON, or JSON
    // that is not a record of ours.
    int skippedLines = 0;
    QString error; // the log is there but could not be read
};

// Reads the log at `path` (none there: nothing unfinished) for the attempts
// with a start record and no end record, of every station or, when `station`
// is given, of that one only. Streams the file and keeps only the attempts
// still open, so a year of records costs little time and memory.
LogReading readUnfinishedAttempts(const QString& path, const QString& station = {});

} // namespace rqv5
